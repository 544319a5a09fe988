// Every screen and popup of the whole game, drawn by the desktop renderer in English, Arabic and
// Japanese at 100 % and 150 % text size. Each frame is checked for what a player would see as broken:
//   - text outside its box: a label's letters wider or taller than the label, or running past the
//     button the label captions or pressed against its ends;
//   - text over text: the letters of two labels lying over each other (in a scrolling list, only the
//     part the list shows counts);
//   - elements outside the window: a card, a button or a label reaching past the screen's edges (what a
//     scrolling list clips away is not drawn and does not count).
// The screen or popup checked must be the one on top: a popup that opened by itself over it fails.
// ORVANE_SCREEN_FRAMES=<folder> also writes every frame as a PNG (<screen>_<language>_<percent>.png).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/game.h"
#include "comfort/play_options.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/resources.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/main_game_scene_controller.h"
#include "flow/pause_popup.h"
#include "flow/practice.h"
#include "flow/rating_popup.h"
#include "flow/scene_manager.h"
#include "gameplay/game_state.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/ingame_display.h"
#include "gameplay/note_simple.h"
#include "gameplay/start_tile.h"
#include "gameplay/orvane_game_play.h"
#include "achievements/achievement_list.h"
#include "economy/lucky_spin.h"
#include "menus/main_menu_controller.h"
#include "menus/own_songs_view.h"
#include "menus/practice_chooser.h"
#include "menus/settings_scene_controller.h"
#include "menus/song_item_view.h"
#include "menus/song_list_scene_controller.h"
#include "menus/welcome_panel.h"
#include "services/ad_helper.h"
#include "services/adverts.h"
#include "services/house_ads.h"
#include "services/rewarded_video.h"
#include "song/save_binary_song_data_system.h"
#include "songimport/import_screen.h"
#include "songimport/own_songs.h"
#include "tests/songimport/midi_writer.h"
#include "tests/support/render_frame.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"
#include "ui/ui_transform.h"
#include "ui/widget.h"

namespace {

using Kesto::Orvane::Scenes;

// Added to each edge in Inside and to the label's own size in Inspect. A card whose right edge
// lies at 1080.6 on the 1080 wide screen passes, one at 1081.5 is reported. The test of two labels
// lying over each other uses no slack.
constexpr float SLACK = 1.0f;        // measurement rounding, local units
// The window test in Inspect uses the rectangle from (0, 0) to these two sizes in world space,
// with y growing downwards, so widget positions must be in the same reference units and not in
// pixels of the frame.
constexpr float SCREEN_W = 1080.0f;  // the reference screen
constexpr float SCREEN_H = 1920.0f;
// The least room between a caption's letters and either end of its button (a tenth of a low button's
// height), so no word is pressed against the edge of its pill.
constexpr float CAPTION_MARGIN = 10.0f;

// Builds the path from the node upwards, putting each parent's name in front. The topmost node,
// the one without a parent, is left out, so a button under a screen under the world's root reads
// "Screen/Button". The rules test at the end compares against such paths.
std::string PathOf(const Engine::Node& node) {
    std::string path = node.Name();
    for (const Engine::Node* p = node.Parent(); p != nullptr && p->Parent() != nullptr; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

// Rectangles that merely touch give none: 0..10 and 10..20 meet with left and right both 10, and
// the test is "less or equal". A returned rectangle therefore has a width and a height above zero,
// which lets callers take "has a value" as "something is visible".
std::optional<Engine::Rect> Intersection(const Engine::Rect& a, const Engine::Rect& b) {
    const float left = std::max(a.x, b.x), right = std::min(a.x + a.w, b.x + b.w);
    const float top = std::max(a.y, b.y), bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) return std::nullopt;
    return Engine::Rect{left, top, right - left, bottom - top};
}

// Each of the four edges gets the slack by itself, so an inner rectangle may be up to two slacks
// wider than the outer one and still count as inside.
bool Inside(const Engine::Rect& inner, const Engine::Rect& outer, float slack) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
           inner.y + inner.h <= outer.y + outer.h + slack;
}

// What the clipping widgets among `node`'s ancestors (scrolling lists) let through, in world space;
// none when no ancestor clips.
struct Clip {
    // Tells "no list around it" from "scrolled wholly out of view": in both cases `visible` is
    // empty, so a reader has to look at this flag first.
    bool clipped = false;
    std::optional<Engine::Rect> visible;  // empty while clipped: nothing of the node is drawn
};
// The walk starts at the parent, so a list's own widget is not cut by its own window, and it goes
// on to the top of the tree, past the root being inspected. Nested lists narrow the result step by
// step.
Clip ClipOf(const Engine::Node& node) {
    Clip clip;
    for (const Engine::Node* p = node.Parent(); p != nullptr; p = p->Parent())
        for (const auto& component : p->Components())
            if (const auto* widget = dynamic_cast<const Ui::Widget*>(component.get()))
                if (const std::optional<Engine::Rect> r = widget->ChildClip()) {
                    // The first clipping ancestor is taken as it is and later ones are intersected
                    // with it. Once two windows have nothing in common the result stays empty;
                    // taking the next ancestor's rectangle instead would make a hidden node
                    // visible again.
                    clip.visible = clip.clipped ? (clip.visible ? Intersection(*clip.visible, *r) : std::nullopt) : r;
                    clip.clipped = true;
                }
    return clip;
}

// The render layer a node draws on: its own, else the nearest ancestor's.
int LayerOf(const Engine::Node& node) {
    // A negative renderLayer means the node sets none of its own. Zero is a real choice and ends
    // the walk, so a widget set to layer 0 under a parent on another layer still counts as part of
    // the screen.
    for (const Engine::Node* p = &node; p != nullptr; p = p->Parent())
        if (p->renderLayer >= 0) return p->renderLayer;
    return 0;
}

// The button a label captions: the nearest button on its node or an ancestor, up to `root`.
const Ui::Button* ButtonOf(const Engine::Node& node, const Engine::Node& root) {
    // A disabled or inactive button is passed over and the walk goes on to the ancestors. The root
    // is looked at before the loop stops, so a button on the root node itself is found.
    for (const Engine::Node* p = &node; p != nullptr; p = p->Parent()) {
        if (const auto* button = p->GetComponent<Ui::Button>(); button && button->IsActiveAndEnabled()) return button;
        if (p == &root) break;
    }
    return nullptr;
}

// Where a label's letters are drawn, in world space, without the empty band above and below them.
Engine::Rect InkRect(const Ui::Label& label, const Ui::Label::Layout& layout) {
    // A fifth of the font size is cut off at the top and again at the bottom: at size 40 that is 8
    // units each, so a one-line box 48 high keeps 32 for its letters. Without it, lines set
    // closely under each other would be reported as overlapping though their letters are apart.
    const float band = layout.fontSize * 0.2f;
    const float alignFactor = label.align == Engine::TextAlign::Left     ? 0.0f
                              : label.align == Engine::TextAlign::Center ? 0.5f
                                                                         : 1.0f;
    // A wrapped block fills the label's width and sets each line by the alignment; the widest line
    // decides where the letters reach.
    const float left = label.wrap ? layout.box.x + (layout.box.w - layout.textSize.x) * alignFactor : layout.box.x;
    // The rectangle is worked out in the label's local units and two opposite corners are then
    // carried into world space, so the scale and position of all ancestors are included.
    const Ui::Affine world = label.GetWorldTransform();
    const Engine::Vec2 a = world.Apply({left, layout.box.y + band});
    const Engine::Vec2 b = world.Apply({left + layout.textSize.x, layout.box.y + layout.box.h - band});
    // Minimum and absolute difference keep the width and height from turning negative when a
    // transform flips an axis.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// What a player would see as broken in the shown widgets under `roots` (nodes of one frame): the
// problems found, and the number of labels looked at.
struct Inspection {
    std::vector<std::string> problems;
    int labels = 0;
};
// Works in two passes. The first walks each root's tree with an explicit stack, tests every shown
// widget against the window and every shown label against its box and its button, and collects the
// visible part of each label's letters. The second compares those parts pair by pair. The graphics
// object is needed because a label's fitted font size and text size come out of its layout.
Inspection Inspect(const std::vector<const Engine::Node*>& roots, Engine::IGraphics* graphics) {
    Inspection found;
    struct Ink {
        const Ui::Label* label;
        Engine::Rect rect;
    };
    std::vector<Ink> inks;  // of every root: the menu bars' too
    const auto say = [&found](const std::ostringstream& text) { found.problems.push_back(text.str()); };
    for (const Engine::Node* root : roots) {
        std::vector<const Engine::Node*> stack{root};
        while (!stack.empty()) {
            const Engine::Node* node = stack.back();
            stack.pop_back();
            // The children are pushed only after this test, so an inactive or fully transparent
            // node takes its whole subtree out of the check.
            if (!node->IsActiveInHierarchy() || node->alpha <= 0.0f) continue;
            // Pushed before the layer and clip tests on purpose of order: a node skipped by those
            // tests still has its children visited, and each child is judged by its own layer and
            // its own clip.
            for (const auto& child : node->Children()) stack.push_back(child.get());
            if (LayerOf(*node) != 0) continue;  // the play field's own world, not the screen's widgets
            const Clip clip = ClipOf(*node);
            if (clip.clipped && !clip.visible) continue;  // scrolled out of its list: not drawn
            for (const auto& component : node->Components()) {
                const auto* widget = dynamic_cast<const Ui::Widget*>(component.get());
                if (!widget || !widget->IsActiveAndEnabled()) continue;
                const Engine::Rect r = widget->WorldRect();
                // A widget without any area has nothing to compare, and this also leaves out a
                // label whose box is empty in either direction.
                if (r.w <= 0.0f || r.h <= 0.0f) continue;
                const bool shield = dynamic_cast<const Ui::Shield*>(widget) != nullptr;  // covers all by design
                // Inside a list only the part within the list's window is held against the screen.
                // A strip from 340 to 1140 in a list ending at 840 counts as 340 to 840 and raises
                // nothing, although the strip itself passes 1080.
                const std::optional<Engine::Rect> shown = clip.clipped ? Intersection(r, *clip.visible) : r;
                if (!shown) continue;  // wholly outside its list's window
                // A shield is excused from the window test alone; the rest of the loop would treat
                // it like any other widget.
                if (!shield && !Inside(*shown, {0.0f, 0.0f, SCREEN_W, SCREEN_H}, SLACK)) {
                    std::ostringstream text;
                    text << PathOf(*node) << " reaches outside the window (" << shown->x << ", " << shown->y << ", "
                         << shown->w << " x " << shown->h << ")";
                    say(text);
                }
                const auto* label = dynamic_cast<const Ui::Label*>(widget);
                // Labels with no text or with a transparent colour are neither counted nor
                // compared, so a screen holding nothing but such labels ends up with a count of 0
                // and fails in the calling test.
                if (!label || label->Text().empty() || label->color.a <= 0.0f) continue;
                ++found.labels;
                const Ui::Label::Layout layout = label->ComputeLayout(graphics);
                // Compared in the label's local units, so the result does not depend on how far
                // the screen is scaled. A text too large both ways gives one report, worded
                // "wider".
                if (layout.textSize.x > label->size.x + SLACK || layout.textSize.y > label->size.y + SLACK) {
                    std::ostringstream text;
                    text << "\"" << label->Text() << "\" "
                         << (layout.textSize.x > label->size.x + SLACK ? "wider" : "taller") << " than its box at "
                         << PathOf(*node);
                    say(text);
                }
                const Engine::Rect ink = InkRect(*label, layout);
                // The root bounds the search, so a button above the inspected tree is not taken
                // for the label's own. A button of width 0 has no face to compare with and is left
                // out.
                if (const Ui::Button* button = ButtonOf(*node, *root); button && button->size.x > 0.0f) {
                    // The letters are compared whole here, not cut to the list's window, so a
                    // caption is judged the same way whether its row is fully shown or half
                    // scrolled away. Running past the button and touching its ends are the two
                    // branches of one test, so a caption gets at most one of the two reports.
                    if (const Engine::Rect face = button->WorldRect(); !Inside(ink, face, SLACK)) {
                        std::ostringstream text;
                        text << "\"" << label->Text() << "\" runs past its button " << PathOf(button->GetNode())
                             << " (letters " << ink.x << " to " << ink.x + ink.w << ", " << ink.y << " to "
                             << ink.y + ink.h << "; button " << face.x << " to " << face.x + face.w << ", " << face.y
                             << " to " << face.y + face.h << ")";
                        say(text);
                    } else if (const float margin = std::min(CAPTION_MARGIN, face.h * 0.1f);
                               ink.x < face.x + margin - SLACK || ink.x + ink.w > face.x + face.w - margin + SLACK) {
                        // The margin is a tenth of the button's height, at most 10: a button 80
                        // high asks for 8, one 150 high for 10. With the slack taken off, letters
                        // starting 7 or more from the edge of the 80 high button pass and letters
                        // starting 2 from it are reported. Height is not tested here, just the two
                        // ends.
                        std::ostringstream text;
                        text << "\"" << label->Text() << "\" touches the ends of its button "
                             << PathOf(button->GetNode()) << " (letters " << ink.x << " to " << ink.x + ink.w
                             << "; button " << face.x << " to " << face.x + face.w << ")";
                        say(text);
                    }
                }
                // Letters wholly outside the list's window are dropped, and of a half-shown row
                // just the visible part takes part in the overlap test, so a row scrolled under a
                // label below the list does not collide with it.
                if (const std::optional<Engine::Rect> seen = clip.clipped ? Intersection(ink, *clip.visible) : ink)
                    inks.push_back({label, *seen});
            }
        }
    }
    // Starting j at i + 1 looks at each pair once, so two overlapping labels give one report.
    // Labels of different roots meet here too, which finds a screen's text running under the menu
    // bar.
    for (std::size_t i = 0; i < inks.size(); ++i)
        for (std::size_t j = i + 1; j < inks.size(); ++j) {
            const Ink& a = inks[i];
            const Ink& b = inks[j];
            // Intersection answers none for rectangles that share just an edge, so labels set
            // flush against each other pass.
            if (!Intersection(a.rect, b.rect)) continue;
            // A drop shadow: the same text beside itself under the same parent.
            if (a.label->Text() == b.label->Text() && a.label->GetNode().Parent() == b.label->GetNode().Parent())
                continue;
            std::ostringstream text;
            text << "\"" << a.label->Text() << "\" lies over \"" << b.label->Text() << "\" ("
                 << PathOf(a.label->GetNode()) << ", " << PathOf(b.label->GetNode()) << ")";
            say(text);
        }
    return found;
}

// The parameter of one test instance. The derived suites further down reuse it for the fixture's
// SetUp and may then change language or text size themselves.
struct Look {
    const char* language;
    int percent;
};
// Serves as the ending of the frame names and as the name of the test instance, for example
// "Arabic_150". GoogleTest accepts only letters, digits and underscores there, so a language name
// with a space or a hyphen could not be used as it stands.
std::string TagOf(const Look& look) { return std::string(look.language) + "_" + std::to_string(look.percent); }
// GoogleTest finds this function by argument lookup and prints the tag in its messages; without it
// a Look would appear as raw bytes.
void PrintTo(const Look& look, std::ostream* out) { *out << TagOf(look); }

// Runs the whole game on an offscreen platform under a fake clock that moves forward in Steps.
// SetUp brings the game past its start-up and checks the splash on the way; Home puts it back into
// a known state; the Open and Play helpers lead to a screen from there; Check draws that screen
// and turns what Inspect finds into test failures. Helpers that lead somewhere answer null or
// false when they did not arrive, so a case can give up early.
class ScreensRenderCheck : public ::testing::TestWithParam<Look> {
public:
    // One screen or popup of the table: how the player reaches it from the home screen, and the scenes
    // drawn over each other there (the one on top first). `open` answers false when the screen could
    // not be reached (it says why); the frame is then not checked.
    struct Case {
        // Names the frame and the failure messages. ReadingOrder also looks up "song_error" by
        // this name, and when no case has that name its screen is simply not opened.
        const char* name;
        // The order matters: Check holds the first name against the topmost popup and puts the
        // overlay in the place of the first scene's root. An empty list marks an advert, for which
        // the test that nothing covers the screen is left out.
        std::vector<std::string> scenes;
        // Called right after Home, with the home screen open, no popup left over and the player's
        // lives and diamonds refilled. It has to let enough frames pass for opening movements to
        // end, since the frame is drawn soon after it returns.
        std::function<bool(ScreensRenderCheck&)> open;
        // An overlay inside the top scene (a panel the screen itself raises), or a panel of no scene
        // (an advert) when `scenes` is empty: only it is checked.
        std::function<const Engine::Node*(ScreensRenderCheck&)> overlay = nullptr;
    };
    static const std::vector<Case>& Cases();

protected:
    void SetUp() override {
        // The order of this function follows what the game needs: platform and font first, then
        // the game that draws with them, then the text size, then the splash, and the language
        // only once start-up is done.
        std::string error;
        platform = Testing::MakeOffscreenPlatform(error);
        ASSERT_NE(platform, nullptr) << error;
        if (const auto font = Sdl::Graphics::SystemFont(true); !font.empty())
            platform->GetGraphics().SetDefaultFont(platform->GetGraphics().LoadFont(font));
        // The game is handed the addresses of the clock and of the platform's graphics, so both
        // have to live longer than it does. The member order and TearDown see to that.
        game =
            std::make_unique<Orvane::Game>(Orvane::GameOptions{.clock = &clock, .graphics = &platform->GetGraphics()});
        // Set before the first frame is stepped, so the splash below is already laid out at the
        // size under test.
        Ui::Accessibility::SetTextScalePercent(GetParam().percent);
        // The splash, while the game loads, comes before any language is chosen.
        ASSERT_TRUE(StepUntil([&] { return World().SceneRoot("SplashScreen") != nullptr; }, 2.0));
        // Ten frames let the splash build itself before it is looked at; the check right after
        // makes sure that start-up did not end within those frames and leave nothing to draw.
        Steps(10);
        ASSERT_NE(World().SceneRoot("SplashScreen"), nullptr) << "the splash went before it was drawn";
        // The splash cannot be part of the table, since every case there starts from the home
        // screen. Standing here, the check also runs for each suite derived from this fixture.
        Check("splash", {"SplashScreen"}, nullptr);
        ASSERT_TRUE(StepUntil([&] { return game->StartupDone(); }, 5.0));
        Steps(60);
        // Language and font are switched together. The texts change with the first call and the
        // font that has their letters comes with the second, so one without the other would
        // measure the wrong glyphs.
        ASSERT_TRUE(Ui::Localization::Instance().SetLanguage(GetParam().language));
        Kesto::Orvane::GameManager::Instance().SetupGameFont(GetParam().language);
        // Many helpers take front() or back() of the song list without asking, which needs at
        // least one song.
        ASSERT_FALSE(Songs().empty());
    }
    // The accessibility settings are static and outlive the game, so they go back to their
    // defaults for the next test in the same process. The game is released before the platform
    // because it draws through the platform's graphics.
    void TearDown() override {
        Ui::Accessibility::SetTextScalePercent(100);
        Ui::Accessibility::SetHighContrast(false);
        Ui::Accessibility::SetReduceFlashing(false);
        game.reset();
        platform.reset();
    }

public:
    // The clock moves first and the game then steps by the same sixtieth of a second, so code
    // reading the clock and code adding up frame times agree. Nothing here waits for real time.
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(1.0 / 60.0);
            game->Step(1.0f / 60.0f);
        }
    }
    // The number of frames is cut to a whole number: 1.5 seconds are 90 frames, and anything under
    // a sixtieth of a second is none.
    void Seconds(double seconds) { Steps(static_cast<int>(seconds * 60.0)); }
    // The condition is asked before each frame and once more after the last, so one that already
    // holds costs no frame. The limit counts rounds, not time: a condition that steps the game
    // itself, as in Played, makes the wait longer than `seconds`.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            Steps(1);
        }
        return done();
    }
    Engine::World& World() { return game->GetWorld(); }
    static Kesto::Orvane::SceneManager& Nav() { return Kesto::Orvane::SceneManager::Instance(); }
    static const Kesto::Orvane::SongList& Songs() {
        return Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
    }
    // Null both when the scene is not open and when it holds no such component, so one test at the
    // caller covers the two. The pointer belongs to the scene and has to be fetched again after
    // the scene was closed and reopened.
    template <typename T>
    T* In(const char* scene) {
        Engine::Node* root = World().SceneRoot(scene);
        return root ? root->GetComponentInChildren<T>() : nullptr;
    }
    // In opening order, so the last name is the popup on top; Check relies on that.
    static std::vector<std::string> Popups() { return Ui::ScreenManager::Instance().PopupNames(); }

    // Ten rounds at most, so a popup that opens again each time cannot hang the test. Twenty
    // frames after each close give the closing popup time to leave before the list is read again.
    // One that survives all rounds is reported later by Check as covering the screen.
    void CloseEveryPopup() {
        for (int i = 0; i < 10 && !Popups().empty(); ++i) {
            Nav().CloseScene();
            Steps(20);
        }
    }
    // The player of the table: past the first run, five lives, twenty diamonds.
    void Player() {
        // The same setting that OpenRun deletes for a new player. Home calls this function each
        // time, so a case that played a first run, or used up the lives, does not change the next
        // one.
        World().Settings().SetInt(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING, 1);
        Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(5);
        Kesto::Orvane::ProfileHelper::Instance().SetCurrentDiamond(20);
    }
    // The home screen with nothing over it.
    void Home() {
        // Cases such as run_high_contrast leave these two on when they end, and this is where they
        // are switched off again.
        Ui::Accessibility::SetHighContrast(false);
        Ui::Accessibility::SetReduceFlashing(false);
        // A case may end with an advert on the screen. It cannot be closed until its own time is
        // up, so the wait allows up to 60 seconds of game time before the panel is closed.
        if (Kesto::Utils::HouseAds* house = Kesto::Utils::Advertisements::Instance().House();
            house && (house->IsInterstitialOnScreen() || house->IsVideoOnScreen())) {
            StepUntil([&] { return house->CanClosePanel(); }, 60.0);
            house->ClosePanel();
            Steps(20);
        }
        // Popups go first, then the player's state is restored, and only then is the home screen
        // opened, so that it starts out with five lives and twenty diamonds and not with what the
        // last case left.
        CloseEveryPopup();
        Player();
        Nav().OpenScene(Scenes::HomeUI);
        Seconds(3.0);
        CloseEveryPopup();  // what the home screen offers by itself (the daily reward)
    }
    // Answers true without looking whether the scene arrived, so that a case can end with this
    // call. A scene that failed to open is caught by Check, which asks for its root.
    bool OpenScreen(Scenes scene) {
        Nav().OpenScene(scene);
        Seconds(1.5);
        return true;
    }
    // Forty frames are two thirds of a second, meant for the popup's opening movement; a frame
    // drawn during it would show the card at a passing size or place. The answer is true in any
    // case, as with OpenScreen.
    bool OpenPopup(Scenes popup, Ui::SceneData data = {}) {
        Nav().OpenPopup(popup, std::move(data));
        Steps(40);
        return true;
    }
    // The play screen of the first song, ready before its start tile; how to play comes first for a new
    // player.
    Kesto::Orvane::MainGameSceneController* OpenRun(bool newPlayer = false) {
        // The level has to be in the session before the scene opens, because the play screen takes
        // its song from there. It is a fresh object each time, so nothing of an earlier run stays
        // in it.
        auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
        level->songData = Songs().front();
        Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
        // Without this setting the player counts as new and how to play is shown. Home writes it
        // again before the next case.
        if (newPlayer) World().Settings().DeleteKey(Kesto::Utils::AdHelper::WELCOME_PANEL_SETTING);
        OpenScreen(Scenes::MainGame);
        Seconds(1.5);
        auto* play = In<Kesto::Orvane::MainGameSceneController>("MainGame");
        EXPECT_NE(play, nullptr) << "no play screen";
        // For a new player the panel is left standing, since it is what those cases want to see.
        // Otherwise it is dismissed, as it would lie over the start tile.
        if (play && !newPlayer && play->IsHowToPlayShown()) play->DismissHowToPlay();
        return play;
    }
    // Null while no run exists. TouchField uses the result without a test, so callers have to make
    // sure of it first, as Played does.
    static Kesto::Orvane::InGameUIController* Field() {
        Kesto::Orvane::OrvaneGamePlay* run = Kesto::Orvane::OrvaneGamePlay::Instance();
        return run ? &run->Field() : nullptr;
    }
    // Aims at the middle of the tile's lowest row, found from its left and bottom edges plus half
    // a tile's width and half a row's height, then turned from field into screen coordinates. The
    // point is worked out once before any frame is stepped, so the note is not read again after
    // the touch, when the run may have moved it or taken it away.
    void TouchField(const Kesto::Orvane::NoteSimple& note) {
        using Kesto::Orvane::InGameUIController;
        const Engine::Vec2 at = Field()->FieldToScreen(
            {note.Left() + InGameUIController::tileWidth * 0.5f, note.Bottom() + InGameUIController::rowHeight * 0.5f});
        Engine::Input& input = World().GetInput();
        // Press and release go into separate frames, so the game sees the finger down for one
        // frame. One touch therefore costs two frames of the run, which the loop in Played feels
        // as well.
        input.QueueTouch(0, Engine::TouchPhase::Began, at, World().GetTime().RealtimeSinceStartup());
        Steps(1);
        input.QueueTouch(0, Engine::TouchPhase::Ended, at, World().GetTime().RealtimeSinceStartup());
        Steps(1);
    }
    // A run started by a touch on its start tile and played for `seconds`, every tile touched as it
    // nears the bottom.
    Kesto::Orvane::MainGameSceneController* PlayedRun(double seconds) { return Played(OpenRun(), seconds); }
    // The run of the open play screen `play`, started and played for `seconds`.
    Kesto::Orvane::MainGameSceneController* Played(Kesto::Orvane::MainGameSceneController* play, double seconds) {
        using Kesto::Orvane::GameState;
        // Needs an open play screen: without a controller, a start tile or a run there is nothing
        // to play, and the answer is null. Testing Field() here also covers the `playing`
        // condition below, which uses the run's instance directly.
        auto* start = World().Root().GetComponentInChildren<Kesto::Orvane::NoteStart>();
        if (!play || !start || !Field()) return nullptr;
        const auto playing = [] {
            return Kesto::Orvane::OrvaneGamePlay::Instance()->CurrentGameStage() == GameState::Playing;
        };
        if (!StepUntil(
                [&] {
                    // The start tile takes a touch only once it is shown, clickable and done
                    // loading, so the touch is tried again every round until the run plays. A
                    // round can take 13 frames: 2 for the touch, 10 here and 1 in StepUntil.
                    if (!playing() && start->IsClickable() && start->IsShown() && !start->IsLoading())
                        TouchField(*start);
                    Steps(10);
                    return playing();
                },
                6.0)) {
            ADD_FAILURE() << "the start tile did not start the run";
            return nullptr;
        }
        // Counts rounds rather than time. A round with a touch takes two frames and one without
        // takes a single frame, so a run lasts somewhat longer than `seconds`. The loop also ends
        // as soon as the run stops playing.
        for (int i = 0; i < static_cast<int>(seconds * 60.0) && playing(); ++i) {
            Kesto::Orvane::NoteSimple* next = Field()->GetLastNoteCanTouch();
            // Tiles are touched once their lower edge is less than 500 field units above the
            // bottom. With a bottom at -960, a tile at -400 is still left alone and one at -470 is
            // touched. Waiting keeps the touch on tiles that are well within the field.
            if (next && next->Bottom() < Field()->GetBottomPosition().y + 500.0f) {
                TouchField(*next);
            } else {
                Steps(1);
            }
        }
        // Null when the run ended before its time, so a case cannot pass with a frame of some
        // later screen.
        return playing() ? play : nullptr;
    }
    // Answers the play screen's controller, though the pause menu is the scene on top; callers
    // fetch the menu with In when they need it. Null when the pause menu did not open, so after a
    // good answer they may use the menu without another test.
    Kesto::Orvane::MainGameSceneController* PausedRun() {
        auto* play = PlayedRun(1.5);
        if (!play || !play->gamelogic) return nullptr;
        play->gamelogic->PauseGame();
        Steps(30);
        return In<Kesto::Orvane::PausePopUpController>("PausePopup") ? play : nullptr;
    }
    Kesto::Orvane::SongListSceneController* SongList() {
        OpenScreen(Scenes::SongList);
        auto* list = In<Kesto::Orvane::SongListSceneController>("SongList");
        EXPECT_NE(list, nullptr) << "no song list";
        return list;
    }
    // Null when the import screen did not open. It records no failure itself; the case answers
    // false and the test then reports it.
    Kesto::Orvane::SongImportController* Import() {
        Kesto::Orvane::OpenSongImport();
        Steps(10);
        return In<Kesto::Orvane::SongImportController>(Kesto::Orvane::SongImportController::SCENE_NAME);
    }
    // A two-part file in the data folder, for the import's review.
    std::string BandFile() {
        using SongImportTest::MidiTrack;
        // Three tracks: one that carries just the tempo, 500000 microseconds to the quarter note,
        // which is 120 beats a minute, and a program change, then two named parts with notes. Two
        // parts with notes give the review screen something to choose between. Each call writes
        // the same file name, so several cases can use it one after another.
        MidiTrack conductor;
        conductor.Tempo(0, 500000).Program(0, 1, 33);
        MidiTrack melody;
        melody.Name("Melody").Run(0, 64, 480, 440, 72, 0);
        MidiTrack bass;
        bass.Name("Bass").Run(0, 32, 960, 900, 36, 1);
        const std::filesystem::path file = World().DataFolder() / "Garden_Band.mid";
        EXPECT_TRUE(Engine::Files::WriteAtomic(file, SongImportTest::MidiFile(1, {conductor, melody, bass})));
        return file.string();
    }

    // No rewarded video can play from now on: the loaded one is used up and every further load fails.
    bool NoVideo() {
        Kesto::Utils::HouseAds* house = Kesto::Utils::Advertisements::Instance().House();
        if (!house) return false;
        // Set before the loaded video is shown, because the next load may start as soon as that
        // one is used. Nothing here clears the flag again, which is why the cases that call this
        // stand at the end of the table.
        house->script.failLoads = true;
        Kesto::Utils::Advertisements::Instance().ShowRewardedVideo({});
        Steps(6);
        house->ClosePanel();
        Seconds(1.0);
        // Asks the game itself why no video can be had, so the case goes on only when the buttons
        // really have that state to show.
        return Kesto::Utils::RewardedVideo::Unavailable() == Kesto::Utils::VideoUnavailable::NoVideo;
    }

    // One song of the player's own, made from a packaged tile set; its store id.
    std::string OwnSong() {
        // An empty id means that the tiles could not be read or the song could not be added;
        // callers test for it before they open a screen. The tile data comes through the game's
        // own resources, so no outside file is needed.
        Engine::Resources& resources = World().GetResources();
        const auto tiles = Kesto::Orvane::SaveBinarySongDataSystem::LoadTileDataFromResource(
            "twinkle", [&resources](const std::string& path) { return resources.LoadText(path); });
        if (!tiles) return {};
        const auto entry =
            Kesto::Orvane::OwnSongs::Instance().Add(*tiles, "Garden Tune", "Orvane Ensemble", "garden.mid");
        return entry ? entry->storeID : std::string();
    }

    // Draws the frame and checks the shown labels and widgets under the scenes named (only `overlay`'s
    // when one is given); `name` names the frame. Answers the number of labels checked.
    int Check(const std::string& name, const std::vector<std::string>& scenes, const Engine::Node* overlay) {
        // Draws first and inspects after, with no frame stepped between, so the picture written to
        // disk and the reported problems belong to the same state of the game.
        const std::string frame = name + "_" + TagOf(GetParam());
        Testing::CaptureFrame(*platform, World(), frame.c_str(), "ORVANE_SCREEN_FRAMES");
        // What is checked must be what the player sees: no popup above it.
        const std::vector<std::string> popups = Popups();
        // A name that is among the open popups has to be the topmost one. A name that is not is
        // taken for a screen, and then no popup may be open at all. Adverts come with no scene
        // names and skip both tests.
        const bool isPopup = !scenes.empty() && std::find(popups.begin(), popups.end(), scenes.front()) != popups.end();
        if (isPopup) {
            EXPECT_EQ(popups.back(), scenes.front()) << frame << ": another popup covers it";
        } else if (!scenes.empty() && !popups.empty()) {
            ADD_FAILURE() << frame << ": the popup " << popups.back() << " covers it";
        }

        std::vector<const Engine::Node*> roots;
        // An advert belongs to no scene, so its panel is the one root. With scene names given, the
        // overlay takes the place of the first scene's root and any further scenes would still be
        // checked whole; the table's overlay cases name one scene at most.
        if (scenes.empty() && overlay) roots.push_back(overlay);
        for (const std::string& scene : scenes) {
            const Engine::Node* root = World().SceneRoot(scene);
            EXPECT_NE(root, nullptr) << frame << ": " << scene << " is not open";
            if (root) roots.push_back(overlay && scene == scenes.front() ? overlay : root);
        }
        const Inspection found = Inspect(roots, World().Graphics());
        for (const std::string& problem : found.problems) ADD_FAILURE() << frame << ": " << problem;
        // The caller asks for more than zero, since a screen without a single visible label would
        // otherwise pass for having no faults.
        return found.labels;
    }

    // Declared before the platform and the game, so it is destroyed after them; the game keeps a
    // pointer to it.
    Engine::FakeClock clock;
    std::unique_ptr<Sdl::Platform> platform;
    std::unique_ptr<Orvane::Game> game;
};

using Fixture = ScreensRenderCheck;
using Kesto::Orvane::MainGameSceneController;

// Built once and shared by all instances of the test. The cases of one instance run in this order
// in one and the same game, with Home between them, so songs added, settings stored and the lost
// videos carry over to later cases.
const std::vector<Fixture::Case>& Fixture::Cases() {
    static const std::vector<Case> cases = {
        // The menus and their popups.
        {"home", {"HomeUI", "MainMenu"}, [](Fixture&) { return true; }},
        {"welcome",
         {"WelcomPanel"},
         [](Fixture& t) {
             t.OpenScreen(Scenes::WelcomPanel);
             auto* panel = t.In<WelcomPanel>("WelcomPanel");
             // The panel plays its intro step by step, so the frame is taken once step 8 is
             // reached and not after a fixed time; 12 seconds without it count as not reached.
             return panel && t.StepUntil([&] { return panel->IntroStep() >= 8; }, 12.0);
         }},
        {"lives", {"LivesPopup"}, [](Fixture& t) { return t.OpenPopup(Scenes::LivesPopup); }},
        {"lives_empty",
         {"LivesPopup"},
         [](Fixture& t) {
             // No life left: the panel counts down to the next one.
             Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(0);
             t.Seconds(1.0);
             return t.OpenPopup(Scenes::LivesPopup);
         }},
        {"daily_reward", {"DailyRewardPopUp"}, [](Fixture& t) { return t.OpenPopup(Scenes::DailyRewardPopUp); }},
        {"spin", {"SpinWheel"}, [](Fixture& t) { return t.OpenPopup(Scenes::SpinWheel); }},
        {"spin_reward",
         {"SpinWheel"},
         [](Fixture& t) {
             t.OpenPopup(Scenes::SpinWheel);
             auto* wheel = t.In<Kesto::Orvane::WheelManager>("SpinWheel");
             if (!wheel || !wheel->spin) return false;
             wheel->OnClickFreeSpin();
             // Steps returns nothing, so the comma operator supplies the true. The thirty frames
             // run only when the result came, and give the reward time to appear.
             return t.StepUntil([&] { return wheel->spin->resultReady; }, 15.0) && (t.Steps(30), true);
         }},
        {"spin_video",
         {"SpinWheel"},
         [](Fixture& t) {
             // The free turn spent: the wheel offers its spin by video.
             t.OpenPopup(Scenes::SpinWheel);
             auto* wheel = t.In<Kesto::Orvane::WheelManager>("SpinWheel");
             if (!wheel || !wheel->spin) return false;
             wheel->OnClickFreeSpin();
             if (!t.StepUntil([&] { return wheel->spin->resultReady; }, 15.0)) return false;
             // The reward has to be claimed before the wheel is closed and opened anew, since it
             // is the freshly opened wheel that offers the video. The old `wheel` pointer is not
             // used after that.
             wheel->OnClaimClicked();
             t.Seconds(1.0);
             t.CloseEveryPopup();
             return t.OpenPopup(Scenes::SpinWheel);
         }},
        {"no_network_notice",
         {"HomeUI", "MainMenu"},
         [](Fixture& t) {
             auto* menu = Kesto::Orvane::MainMenuController::Instance();
             if (!menu) return false;
             menu->ShowPanelErrorNet();
             t.Steps(20);
             return true;
         }},
        {"interstitial",
         {},
         [](Fixture& t) {
             Kesto::Utils::Advertisements::Instance().ShowInterstitial({});
             t.Seconds(1.0);
             return Kesto::Utils::Advertisements::Instance().House()->IsInterstitialOnScreen();
         },
         [](Fixture& t) -> const Engine::Node* {
             // Looked up after the advert has opened rather than kept from earlier, because the
             // panel exists only while it is shown.
             return t.World().Find(Kesto::Utils::Advertisements::Instance().House()->PanelNode());
         }},
        {"rewarded_video",
         {},
         [](Fixture& t) {
             Kesto::Utils::Advertisements::Instance().ShowRewardedVideo({});
             t.Seconds(1.0);
             return Kesto::Utils::Advertisements::Instance().House()->IsVideoOnScreen();
         },
         [](Fixture& t) -> const Engine::Node* {
             return t.World().Find(Kesto::Utils::Advertisements::Instance().House()->PanelNode());
         }},
        {"rating", {"RatePopUp"}, [](Fixture& t) { return t.OpenPopup(Scenes::RatePopUp); }},
        {"rating_options",
         {"RatePopUp"},
         [](Fixture& t) {
             t.OpenPopup(Scenes::RatePopUp);
             auto* popup = t.In<Kesto::Orvane::RatingPopUpController>("RatePopUp");
             if (!popup) return false;
             popup->Rating(2);
             t.Steps(40);
             return true;
         }},
        {"exit",
         {"MessageBoxPopup"},
         [](Fixture& t) {
             t.Nav().OpenExitConfirmation();
             t.Steps(40);
             return true;
         }},
        {"not_enough_diamonds",
         {"MessageBoxPopup"},
         [](Fixture& t) {
             t.Nav().OpenNotEnoughDiamonds();
             t.Steps(40);
             return true;
         }},
        {"unlocked",
         {"SongUnlockedPopup"},
         [](Fixture& t) {
             const Kesto::Orvane::SongList& songs = t.Songs();
             // Songs 2 to 4 are used, so the list must hold at least five. The size is tested
             // first and, with &&, a shorter list ends the case without being indexed.
             return songs.size() > 4 && t.OpenPopup(Scenes::SongUnlockedPopup, Ui::SceneData(Kesto::Orvane::SongList{
                                                                                   songs[2], songs[3], songs[4]}));
         }},
        {"unlocked_many",
         {"SongUnlockedPopup"},
         [](Fixture& t) {
             // More songs than the popup has rows for: its list scrolls.
             const Kesto::Orvane::SongList& songs = t.Songs();
             // Takes songs 2 to 11, ten in all, hence the twelve that must exist.
             if (songs.size() < 12) return false;
             return t.OpenPopup(Scenes::SongUnlockedPopup,
                                Ui::SceneData(Kesto::Orvane::SongList(songs.begin() + 2, songs.begin() + 12)));
         }},
        {"song_list", {"SongList", "MainMenu"}, [](Fixture& t) { return t.SongList() != nullptr; }},
        {"favourites",
         {"SongList", "MainMenu"},
         [](Fixture& t) {
             auto* list = t.SongList();
             if (!list) return false;
             list->OnClickFavoriteTab();
             t.Steps(10);
             return true;
         }},
        {"my_songs",
         {"SongList", "MainMenu"},
         [](Fixture& t) {
             auto* list = t.SongList();
             if (!list) return false;
             list->OnClickOwnTab();
             t.Steps(10);
             return true;
         }},
        {"my_songs_listed",
         {"SongList", "MainMenu"},
         [](Fixture& t) {
             // The song is added before the list is opened, so the list has it from the start.
             if (t.OwnSong().empty()) return false;
             auto* list = t.SongList();
             if (!list) return false;
             list->OnClickOwnTab();
             t.Steps(10);
             return true;
         }},
        {"own_song_rename",
         {"SongList"},
         [](Fixture& t) {
             const std::string id = t.OwnSong();
             auto* list = id.empty() ? nullptr : t.SongList();
             if (!list || !list->ownTab) return false;
             list->OnClickOwnTab();
             t.Steps(10);
             list->ownTab->OpenRename(id);
             t.Steps(10);
             return list->ownTab->IsDialogOpen();
         },
         [](Fixture& t) -> const Engine::Node* {
             auto* list = t.In<Kesto::Orvane::SongListSceneController>("SongList");
             // Finds the list anew through its scene instead of keeping a pointer from `open`, and
             // answers null when the tab is missing, which the test reports as a panel that is not
             // open.
             return list && list->ownTab ? list->ownTab->renamePanel : nullptr;
         }},
        {"own_song_delete",
         {"SongList"},
         [](Fixture& t) {
             const std::string id = t.OwnSong();
             auto* list = id.empty() ? nullptr : t.SongList();
             if (!list || !list->ownTab) return false;
             list->OnClickOwnTab();
             t.Steps(10);
             list->ownTab->OpenDelete(id);
             t.Steps(10);
             return list->ownTab->IsDialogOpen();
         },
         [](Fixture& t) -> const Engine::Node* {
             auto* list = t.In<Kesto::Orvane::SongListSceneController>("SongList");
             return list && list->ownTab ? list->ownTab->deletePanel : nullptr;
         }},
        {"share_notice",
         {"SettingUI", "MainMenu"},
         [](Fixture& t) {
             t.OpenScreen(Scenes::SettingUI);
             auto* settings = t.In<Kesto::Orvane::SettingSceneController>("SettingUI");
             if (!settings) return false;
             settings->ShareGame();  // the desktop copies the text and says so
             t.Steps(20);
             return true;
         }},
        {"own_song",
         {"SongImport"},
         [](Fixture& t) {
             const std::string id = t.OwnSong();
             if (id.empty()) return false;
             Kesto::Orvane::OpenOwnSongEditor(id);
             t.Steps(10);
             return true;
         }},
        {"practice",
         {"SongList"},
         [](Fixture& t) {
             auto* list = t.SongList();
             if (!list || !list->practice) return false;
             list->practice->Open(t.Songs().front());
             t.Steps(10);
             return true;
         },
         [](Fixture& t) -> const Engine::Node* {
             auto* list = t.In<Kesto::Orvane::SongListSceneController>("SongList");
             return list && list->practice ? &list->practice->GetNode() : nullptr;
         }},
        {"import",
         {"SongImport"},
         [](Fixture& t) {
             auto* import = t.Import();
             if (!import) return false;
             import->BrowseTo(t.World().DataFolder());
             t.Steps(5);
             return true;
         }},
        {"import_review",
         {"SongImport"},
         [](Fixture& t) {
             const std::string file = t.BandFile();
             auto* import = t.Import();
             if (!import) return false;
             import->OpenSource(file);
             t.Steps(5);
             return import->CurrentState() == Kesto::Orvane::SongImportController::State::Reviewing;
         }},
        {"import_name",
         {"SongImport"},
         [](Fixture& t) {
             const std::string file = t.BandFile();
             auto* import = t.Import();
             if (!import) return false;
             import->OpenSource(file);
             import->ChooseName();
             t.Steps(5);
             return true;
         }},
        {"import_empty_folder",
         {"SongImport"},
         [](Fixture& t) {
             const std::filesystem::path folder = t.World().DataFolder() / "Empty" / "Old songs";
             // The folder opened is "Empty", which holds one subfolder and no file. The message
             // about nothing to import has to appear beside that subfolder, so the two can be
             // checked against each other.
             std::filesystem::create_directories(folder);
             auto* import = t.Import();
             if (!import) return false;
             import->OpenSource(folder.parent_path().string());
             t.Steps(5);
             return import->lbEmpty->GetNode().IsActiveInHierarchy();
         }},
        {"import_done",
         {"SongImport"},
         [](Fixture& t) {
             const std::string file = t.BandFile();
             auto* import = t.Import();
             if (!import) return false;
             import->OpenSource(file);
             import->ChooseName();
             import->ConfirmImport();
             // The import finishes some frames after it was confirmed. The loop waits up to 120
             // frames, two seconds, and the state is asked again after it, so running out of time
             // makes the case fail.
             for (int i = 0; i < 120 && import->CurrentState() != Kesto::Orvane::SongImportController::State::Done; ++i)
                 t.Steps(1);
             t.Steps(5);
             return import->CurrentState() == Kesto::Orvane::SongImportController::State::Done;
         }},
        {"achievements",
         {"AchievementListUI", "MainMenu"},
         [](Fixture& t) { return t.OpenScreen(Scenes::AchievementListUI); }},
        {"achievement_list",
         {"AchievementListUI", "MainMenu"},
         [](Fixture& t) {
             t.OpenScreen(Scenes::AchievementListUI);
             auto* screen = t.In<Kesto::Orvane::AchievementListSceneController>("AchievementListUI");
             if (!screen || screen->tabButtons.size() < 2) return false;
             screen->tabButtons[1]->SetIsOn(true);
             t.Steps(30);
             return true;
         }},
        {"settings", {"SettingUI", "MainMenu"}, [](Fixture& t) { return t.OpenScreen(Scenes::SettingUI); }},
        {"language",
         {"ChooseLanguagePopUp"},
         [](Fixture& t) { return t.OpenScreen(Scenes::SettingUI) && t.OpenPopup(Scenes::ChooseLanguagePopUp); }},
        {"privacy", {"PrivacyPopUp"}, [](Fixture& t) { return t.OpenPopup(Scenes::PrivacyPopUp); }},
        {"terms", {"TermsPopUp"}, [](Fixture& t) { return t.OpenPopup(Scenes::TermsPopUp); }},
        {"play_options",
         {"PlayOptionsPopUp"},
         [](Fixture& t) {
             t.OpenScreen(Scenes::SettingUI);
             Kesto::Orvane::OpenPlayOptions(t.World());
             t.Steps(40);
             return true;
         }},
        {"calibration",
         {"PlayOptionsPopUp"},
         [](Fixture& t) {
             t.OpenScreen(Scenes::SettingUI);
             Kesto::Orvane::OpenPlayOptions(t.World());
             t.Steps(40);
             auto* popup = t.In<Kesto::Orvane::PlayOptionsPopUp>("PlayOptionsPopUp");
             if (!popup) return false;
             popup->OpenCalibration();
             t.Steps(10);
             return true;
         }},
        {"key_test",
         {"PlayOptionsPopUp"},
         [](Fixture& t) {
             t.OpenScreen(Scenes::SettingUI);
             Kesto::Orvane::OpenPlayOptions(t.World());
             t.Steps(40);
             auto* popup = t.In<Kesto::Orvane::PlayOptionsPopUp>("PlayOptionsPopUp");
             if (!popup) return false;
             popup->OpenKeyTest();
             t.Steps(10);
             return true;
         }},

        // A run and what comes after it.
        {"how_to_play",
         {"MainGame"},
         [](Fixture& t) {
             MainGameSceneController* play = t.OpenRun(true);
             return play && play->IsHowToPlayShown();
         }},
        {"play", {"MainGame"}, [](Fixture& t) { return t.OpenRun() != nullptr; }},
        {"themes",
         {"MainGame"},
         [](Fixture& t) {
             MainGameSceneController* play = t.OpenRun();
             if (!play) return false;
             play->OpenThemes();
             t.Seconds(1.0);
             return play->IsThemeCarouselOpen();
         },
         [](Fixture& t) -> const Engine::Node* {
             auto* play = t.In<MainGameSceneController>("MainGame");
             return play ? t.World().Find(play->themeCarousel) : nullptr;
         }},
        {"listening",
         {"MainGame"},
         [](Fixture& t) {
             if (!t.OpenRun()) return false;
             auto* listen = t.In<Kesto::Orvane::ListenButton>("MainGame");
             if (!listen) return false;
             // Fires the button's own click signal instead of a touch, so the case does not depend
             // on where the button stands. Six seconds let the listening get under way before the
             // frame is drawn.
             listen->onClick.Emit();
             t.Seconds(6.0);
             return true;
         }},
        {"run", {"MainGame"}, [](Fixture& t) { return t.PlayedRun(4.0) != nullptr; }},
        {"run_high_contrast",
         {"MainGame"},
         [](Fixture& t) {
             // The high-contrast field with calm effects, as the settings set them.
             Ui::Accessibility::SetHighContrast(true);
             // Set after Home, which switches both off, and before the run is opened, so the play
             // field is built with them.
             Ui::Accessibility::SetReduceFlashing(true);
             const bool played = t.PlayedRun(3.0) != nullptr;
             return played;
         }},
        {"pause", {"PausePopup"}, [](Fixture& t) { return t.PausedRun() != nullptr; }},
        {"pause_no_lives",
         {"LivesPopup"},
         [](Fixture& t) {
             // Restart with no life left: the lives panel opens over the pause menu.
             if (!t.PausedRun()) return false;
             // Emptied only now, since the run before it had to start with the lives Home gave.
             // Both popups are then open, and the lives panel has to be the last one for Check to
             // accept it.
             Kesto::Orvane::ProfileHelper::Instance().SetCurrentLife(0);
             Kesto::Orvane::ProfileHelper::Instance().SetCurrentDiamond(0);
             t.In<Kesto::Orvane::PausePopUpController>("PausePopup")->Restart();
             t.Steps(40);
             return true;
         }},
        {"countdown",
         {"PausePopup"},
         [](Fixture& t) {
             if (!t.PausedRun()) return false;
             t.In<Kesto::Orvane::PausePopUpController>("PausePopup")->Resume();
             // Part of the way through the countdown: the popup has to be still there. The next
             // case waits instead until it is gone.
             t.Seconds(1.2);
             return t.World().SceneRoot("PausePopup") != nullptr;
         }},
        {"tap_to_continue",
         {"MainGame"},
         [](Fixture& t) {
             MainGameSceneController* play = t.PausedRun();
             if (!play) return false;
             t.In<Kesto::Orvane::PausePopUpController>("PausePopup")->Resume();
             // The screen behind is wanted here, so the case waits until no popup is left, up to 6
             // seconds, and then gives it half a second more.
             return t.StepUntil([&] { return t.Popups().empty(); }, 6.0) && (t.Steps(30), true);
         }},
        {"continue_offer",
         {"ContinuePopup"},
         [](Fixture& t) {
             MainGameSceneController* play = t.OpenRun();
             if (!play) return false;
             // Ends the run directly without playing it, so no missed tile is needed to bring up
             // the offer.
             play->OnGameOver();
             return t.StepUntil([&] { return t.World().SceneRoot("ContinuePopup") != nullptr; }, 5.0) &&
                    (t.Seconds(1.5), true);
         }},
        {"result_quit",
         {"ResultUI"},
         [](Fixture& t) {
             if (!t.PausedRun()) return false;
             t.In<Kesto::Orvane::PausePopUpController>("PausePopup")->Quit();
             t.Seconds(4.0);
             return t.World().SceneRoot("ResultUI") != nullptr;
         }},
        {"result_best",
         {"ResultUI"},
         [](Fixture& t) {
             auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
             level->songData = t.Songs().back();
             Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
             // The result screen reads the counters, and filling them by hand saves playing a
             // whole song. They are cleared first because Count adds to what an earlier run left.
             Kesto::Orvane::Counter::Clear();
             Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyScore, 1234);
             Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyStar, 2);
             t.OpenScreen(Scenes::ResultUI);
             t.Seconds(4.5);
             // Closing comes after 4.5 seconds, when popups raised by the result have had time to
             // open. Left open, they would make Check report the result screen as covered.
             t.CloseEveryPopup();  // the songs the stars unlocked have their own case
             t.Seconds(2.0);
             return true;
         }},
        {"result_crowns",
         {"ResultUI"},
         [](Fixture& t) {
             auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
             level->songData = t.Songs()[1];
             Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
             Kesto::Orvane::Counter::Clear();
             Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyScore, 98765);
             Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyStar, 5);
             t.OpenScreen(Scenes::ResultUI);
             t.Seconds(4.5);
             t.CloseEveryPopup();
             t.Seconds(2.0);
             return true;
         }},
        {"song_error",
         {"MainGame"},
         [](Fixture& t) {
             // A served song while the server cannot be reached: the play screen says so.
             auto song = std::make_shared<Kesto::Orvane::SongDataModel>(*t.Songs().front());
             // Changes a copy of the first song, so the store's own entry keeps its id, name and
             // address for the cases that follow.
             song->storeID = "served_song";
             song->name = "Moonlight Walk";
             song->songURL = "http://127.0.0.1:9/moonlight_walk.mid";
             auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
             level->songData = song;
             Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
             t.OpenScreen(Scenes::MainGame);
             auto* play = t.In<MainGameSceneController>("MainGame");
             return play && t.StepUntil(
                                [&] {
                                    // Either error state will do: both put up the message that is
                                    // to be checked. Anything else after three seconds counts as
                                    // not reached.
                                    return play->currentState == MainGameSceneController::UIState::DownloadError ||
                                           play->currentState == MainGameSceneController::UIState::ParseError;
                                },
                                3.0);
         }},
        {"practice_run",
         {"MainGame"},
         [](Fixture& t) {
             if (!Kesto::Orvane::StartPracticeRun(t.Songs().front()->storeID, {.speedPercent = 70})) return false;
             t.Seconds(3.0);
             auto* play = t.In<MainGameSceneController>("MainGame");
             if (!play) return false;
             if (play->IsHowToPlayShown()) play->DismissHowToPlay();
             t.Steps(10);
             return true;
         }},
        {"practice_high_contrast",
         {"MainGame"},
         [](Fixture& t) {
             // The practice label and the displays at the top, over the white tiles of the high-contrast field.
             Ui::Accessibility::SetHighContrast(true);
             Ui::Accessibility::SetReduceFlashing(true);
             if (!Kesto::Orvane::StartPracticeRun(t.Songs().front()->storeID, {.speedPercent = 70})) return false;
             t.Seconds(3.0);
             auto* play = t.In<MainGameSceneController>("MainGame");
             if (play && play->IsHowToPlayShown()) play->DismissHowToPlay();
             // Plays the practice run that is already open. PlayedRun would open an ordinary run
             // in its place and the practice label would be missing.
             return t.Played(play, 3.0) != nullptr;
         }},
        {"how_to_play_high_contrast",
         {"MainGame"},
         [](Fixture& t) {
             Ui::Accessibility::SetHighContrast(true);
             MainGameSceneController* play = t.OpenRun(true);
             return play && play->IsHowToPlayShown();
         }},
        {"result_practice",
         {"ResultUI"},
         [](Fixture& t) {
             if (!Kesto::Orvane::StartPracticeRun(t.Songs().front()->storeID, {})) return false;
             t.Seconds(3.0);
             auto* play = t.In<MainGameSceneController>("MainGame");
             if (!play) return false;
             if (play->IsHowToPlayShown()) play->DismissHowToPlay();
             // Ending a practice run has to lead to the result; the last line of the case confirms
             // that this screen and not the offer to continue has come up.
             play->OnGameOver();
             t.Seconds(4.0);
             return t.World().SceneRoot("ResultUI") != nullptr;
         }},

        // With no video to play (the last cases: nothing loads again): the video buttons say so.
        {"home_no_video", {"HomeUI", "MainMenu"}, [](Fixture& t) { return t.NoVideo(); }},
        {"spin_no_video",
         {"SpinWheel"},
         [](Fixture& t) {
             // The free turn spent and no video for the next.
             t.OpenPopup(Scenes::SpinWheel);
             auto* wheel = t.In<Kesto::Orvane::WheelManager>("SpinWheel");
             if (!wheel || !wheel->spin) return false;
             wheel->OnClickFreeSpin();
             if (!t.StepUntil([&] { return wheel->spin->resultReady; }, 15.0)) return false;
             wheel->OnClaimClicked();
             t.Seconds(1.0);
             t.CloseEveryPopup();
             // The video is taken away only after the free turn is spent and the wheel closed, and
             // the wheel is opened last, so it shows its state with neither a free turn nor a
             // video.
             return t.NoVideo() && t.OpenPopup(Scenes::SpinWheel);
         }},
        {"continue_no_video",
         {"ContinuePopup"},
         [](Fixture& t) {
             if (!t.NoVideo()) return false;
             MainGameSceneController* play = t.OpenRun();
             if (!play) return false;
             play->OnGameOver();
             return t.StepUntil([&] { return t.World().SceneRoot("ContinuePopup") != nullptr; }, 5.0) &&
                    (t.Seconds(1.5), true);
         }},
        {"result_no_video",
         {"ResultUI"},
         [](Fixture& t) {
             if (!t.NoVideo()) return false;
             auto level = std::make_shared<Kesto::Orvane::LevelDataModel>();
             level->songData = t.Songs().back();  // still locked: its replay needs a video
             Kesto::Orvane::GameManager::Instance().SessionData().currentLevel = level;
             Kesto::Orvane::Counter::Clear();
             Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyScore, 321);
             Kesto::Orvane::Counter::Count(Kesto::Orvane::Counter::KeyStar, 1);
             t.OpenScreen(Scenes::ResultUI);
             t.Seconds(4.5);
             t.CloseEveryPopup();
             t.Seconds(2.0);
             return true;
         }},
    };
    return cases;
}

// One instance goes through the whole table for one language and text size. A case that fails is
// reported and the loop goes on, so one run lists the faults of all screens.
TEST_P(ScreensRenderCheck, EveryScreenAndPopup) {
    for (const Case& screen : Cases()) {
        SCOPED_TRACE(screen.name);
        Home();
        // Advert cases want the advert to stay, so they are excused from the closing below.
        const bool advert = screen.scenes.empty();
        if (!screen.open(*this)) {
            ADD_FAILURE() << screen.name << "_" << TagOf(GetParam()) << " could not be reached";
            continue;
        }
        // An interstitial advert now and then covers the screen: the player closes it first.
        if (Kesto::Utils::HouseAds* house = Kesto::Utils::Advertisements::Instance().House();
            !advert && house && house->IsInterstitialOnScreen()) {
            house->ClosePanel();
            Steps(20);
        }
        // Asked for after `open` and after any advert was closed, since the panel exists only
        // then. A case that names an overlay and gets none is skipped, as Check would otherwise
        // inspect the whole scene in its place.
        const Engine::Node* overlay = screen.overlay ? screen.overlay(*this) : nullptr;
        if (screen.overlay && !overlay) {
            ADD_FAILURE() << screen.name << ": its panel is not open";
            continue;
        }
        EXPECT_GT(Check(screen.name, screen.scenes, overlay), 0) << screen.name << " shows no text";
    }
}

// Six instances, each with its own game. The larger size needs its own run in every language
// because a text that fits at 100 % may not at 150 %.
INSTANTIATE_TEST_SUITE_P(ThreeScriptsAtBothTextSizes, ScreensRenderCheck,
                         ::testing::Values(Look{"English", 100}, Look{"English", 150}, Look{"Arabic", 100},
                                           Look{"Arabic", 150}, Look{"Japanese", 100}, Look{"Japanese", 150}),
                         [](const ::testing::TestParamInfo<Look>& look) { return TagOf(look.param); });

// The rules themselves, on a small screen made for them: each fault is found once, and what a list
// clips away raises nothing.
// In a right-to-left language the popups read from the right: each case names parts that stand in
// reading order, the first left of the second in English and right of it in Arabic; opened in English
// again every part is back where it was.
class ReadingOrder : public ScreensRenderCheck {};

// The instance starts in English and the body switches languages itself, within one game, so the
// third pass shows whether mirroring for Arabic is fully undone.
TEST_P(ReadingOrder, PopupsReadFromTheRightInArabicAndAsBeforeInEnglish) {
    struct Order {
        const char* name;
        const char* scene;
        std::function<void(ReadingOrder&)> open;
        std::vector<std::pair<const char*, const char*>> pairs;  // (first, then) in reading order
    };
    // Makes the `open` step for popups that need nothing but opening. The scene is captured by
    // value because the returned function outlives this call.
    const auto popup = [](Scenes scene) { return [scene](ReadingOrder& t) { t.OpenPopup(scene); }; };
    const std::vector<Order> orders = {
        {"rating",
         "RatePopUp",
         popup(Scenes::RatePopUp),
         {{"Card/Stars/Star1", "Card/Stars/Star2"},
          {"Card/Stars/Star4", "Card/Stars/Star5"},
          {"Card/Feedback/Option1", "Card/Feedback/Option1/Label"},
          {"Card/Feedback/Option4/Label", "Card/Feedback/Option4/Comment"},
          {"Card/Title", "Card/Close"}}},
        {"privacy",
         "PrivacyPopUp",
         popup(Scenes::PrivacyPopUp),
         {{"Frame/PrivacyPolicyTab", "Frame/TOSTab"}, {"Frame/TOSTab", "Frame/ADChoicesTab"}}},
        {"exit",
         "MessageBoxPopup",
         [](ReadingOrder& t) {
             t.Nav().OpenExitConfirmation();
             t.Steps(40);
         },
         {{"Card/Buttons/Yes", "Card/Buttons/No"}}},
        {"lives",
         "LivesPopup",
         popup(Scenes::LivesPopup),
         {{"Card/LifeBar/LifeBarEffect", "Card/LifeBar/CurrentLives"},
          {"Card/Offer1", "Card/Offer2"},
          {"Card/Offer3/Heart", "Card/Offer3/Supply"},
          {"Card/Offer3/Buy/Diamond", "Card/Offer3/Buy/Caption"},
          {"Card/Title", "Card/Close"}}},
        {"spin", "SpinWheel", popup(Scenes::SpinWheel), {{"Card/Title", "Card/Close"}}},
        {"my_songs",
         "SongList",
         [](ReadingOrder& t) {
             // An ASSERT leaves just this lambda, not the test. The loop below then goes on and
             // reports the missing parts by their paths.
             ASSERT_FALSE(t.OwnSong().empty());
             auto* list = t.SongList();
             ASSERT_NE(list, nullptr);
             list->OnClickOwnTab();
             t.Steps(10);
         },
         {{"Body/OwnTab/Table/Content/Own1/Star0", "Body/OwnTab/Table/Content/Own1/OwnControls/Best"},
          {"Body/OwnTab/Table/Content/Own1/OwnControls/Rename", "Body/OwnTab/Table/Content/Own1/OwnControls/Delete"}}},
        {"song_error",
         "MainGame",
         [](ReadingOrder& t) {
             // Reuses the table's case so that the failing song is set up in one place.
             for (const Case& screen : Cases()) {
                 if (std::string_view(screen.name) == "song_error") {
                     EXPECT_TRUE(screen.open(t));
                 }
             }
         },
         {{"LoadingPanel/Back", "LoadingPanel/Message"}}},
        {"unlocked",
         "SongUnlockedPopup",
         [](ReadingOrder& t) {
             const Kesto::Orvane::SongList& songs = t.Songs();
             t.OpenPopup(Scenes::SongUnlockedPopup,
                         Ui::SceneData(Kesto::Orvane::SongList(songs.begin(), songs.begin() + 3)));
         },
         {{"Card/Songs/Content/Row0/Disc", "Card/Songs/Content/Row0/Title"},
          {"Card/Songs/Content/Row0/Title", "Card/Songs/Content/Row0/Play"},
          {"Card/Title", "Card/Close"}}},
    };
    // Keyed by case name and path, for example "exit:Card/Buttons/Yes", because paths such as
    // "Card/Title" occur in several popups.
    std::map<std::string, float> english;  // each part's x the first time in English
    // The order is part of the test: the first pass records the places, the second checks the
    // mirrored order, the third compares with the first.
    for (const char* language : {"English", "Arabic", "English"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(Ui::Localization::Instance().SetLanguage(language));
        Kesto::Orvane::GameManager::Instance().SetupGameFont(language);
        const bool arabic = std::string_view(language) == "Arabic";
        for (const Order& order : orders) {
            SCOPED_TRACE(order.name);
            Home();
            order.open(*this);
            const Engine::Node* root = World().SceneRoot(order.scene);
            ASSERT_NE(root, nullptr);
            // A missing part records a failure and counts as 0, so the remaining pairs are still
            // looked at.
            const auto x = [&](const char* path) {
                const Engine::Node* part = root->Find(path);
                EXPECT_NE(part, nullptr) << path;
                return part ? part->WorldPosition().x : 0.0f;
            };
            for (const auto& [first, then] : order.pairs) {
                // In Arabic the first part has to stand strictly right of the second. In the
                // English passes it must not, and two parts at the same x are accepted there.
                EXPECT_EQ(x(first) > x(then), arabic) << first << " before " << then;
                for (const char* path : {first, then}) {
                    const std::string key = std::string(order.name) + ":" + path;
                    // Missing only in the first pass. In Arabic the key is there and neither
                    // branch applies; in the last pass the place is compared.
                    if (!english.contains(key)) {
                        english[key] = x(path);
                    } else if (!arabic) {
                        EXPECT_FLOAT_EQ(x(path), english[key]) << path << " back in its place";
                    }
                }
            }
            CloseEveryPopup();
        }
    }
}

// The pink cap of the new songs popup is the top of the card itself: as wide, from the same top edge and
// rounded at the same corners, so no strip of it stands above the card's rounded corners.
TEST_P(ReadingOrder, TheNewSongsPopupsCapFollowsTheCardsCorners) {
    Home();
    const Kesto::Orvane::SongList& songs = Songs();
    OpenPopup(Scenes::SongUnlockedPopup, Ui::SceneData(Kesto::Orvane::SongList(songs.begin(), songs.begin() + 3)));
    const Engine::Node* card = World().SceneRoot("SongUnlockedPopup")->Find("Card");
    ASSERT_NE(card, nullptr);
    const auto* face = card->GetComponent<Ui::Sprite>();
    const auto* cap = card->Find("Edge")->GetComponent<Ui::Sprite>();
    ASSERT_TRUE(face && cap);
    const Engine::Rect outer = face->WorldRect(), top = cap->WorldRect();
    EXPECT_FLOAT_EQ(top.y, outer.y);
    EXPECT_FLOAT_EQ(top.w, outer.w);
    // The corner has to be rounded at all: without this, a cap and a card both with square corners
    // would pass the comparison that follows.
    EXPECT_GT(cap->look.border.top, 0.0f);
    EXPECT_FLOAT_EQ(cap->look.border.top, face->look.border.top) << "the card's own corners";
    EXPECT_FLOAT_EQ(cap->look.border.bottom, 0.0f);
    // A cap no higher than the corner's border shows the rounded part and nothing of the straight
    // sides, with half a unit left for rounding.
    EXPECT_LE(top.h, cap->look.border.top + 0.5f) << "only the rounded top";
}

INSTANTIATE_TEST_SUITE_P(FromEnglish, ReadingOrder, ::testing::Values(Look{"English", 100}),
                         [](const ::testing::TestParamInfo<Look>& look) { return TagOf(look.param); });

// Song rows at the largest text size: no title nor small button's word shrinks below its size at
// 100 %, and the titles of one list keep about one size (a long one is cut rather than shrunk).
class ListTextSizes : public ScreensRenderCheck {
public:
    struct Sizes {
        float title = 0.0f, button = 0.0f;  // the Practice or Try button's words
    };
    // The shown rows of a scene by title, at the text size in force.
    std::map<std::string, Sizes> RowSizes(const char* scene) {
        // Walks the scene like Inspect, leaving out inactive subtrees. Rows are keyed by their
        // title, which lets the caller match the same song at two text sizes; two rows with one
        // title would share an entry.
        std::map<std::string, Sizes> sizes;
        Engine::Node* root = World().SceneRoot(scene);
        std::vector<Engine::Node*> stack;
        if (root) stack.push_back(root);
        while (!stack.empty()) {
            Engine::Node* node = stack.back();
            stack.pop_back();
            if (!node->IsActiveInHierarchy()) continue;
            for (const auto& child : node->Children()) stack.push_back(child.get());
            auto* row = node->GetComponent<Kesto::Orvane::SongItemView>();
            if (!row || !row->lbSongTitle || row->lbSongTitle->Text().empty()) continue;
            Sizes& size = sizes[row->lbSongTitle->Text()];
            // The size from the layout is the one the letters are drawn at after fitting, which
            // can be smaller than the label's nominal size.
            size.title = row->lbSongTitle->ComputeLayout(World().Graphics()).fontSize;
            // A locked row offers Try and an open one Practice. When that button is hidden or has
            // no label, `button` stays 0.
            const Ui::Button* small = row->IsLocked() ? row->btnTry : row->btnPractice;
            if (small && small->GetNode().IsActiveInHierarchy())
                if (const auto* words = small->GetNode().GetComponentInChildren<Ui::Label>())
                    size.button = words->ComputeLayout(World().Graphics()).fontSize;
        }
        return sizes;
    }
};

TEST_P(ListTextSizes, RowsGrowOrKeepTheirSizeAndTitlesShareOne) {
    struct List {
        const char* scene;
        std::function<void(ListTextSizes&)> open;
    };
    const List lists[] = {
        {"SongList", [](ListTextSizes& t) { t.SongList(); }},
        {"HomeUI", [](ListTextSizes&) {}},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.scene);
        std::map<std::string, Sizes> at[2];
        for (int i = 0; i < 2; ++i) {
            // Set before Home, so the screens are opened at this size. Index 0 holds the sizes at
            // 100 %, index 1 those at 150 %.
            Ui::Accessibility::SetTextScalePercent(i == 0 ? 100 : 150);
            Home();
            list.open(*this);
            at[i] = RowSizes(list.scene);
        }
        int compared = 0;
        float smallest = 1e9f, largest = 0.0f;
        for (const auto& [title, normal] : at[0]) {
            const auto large = at[1].find(title);
            // Larger rows leave room for fewer of them, so a song shown at 100 % may be missing at
            // 150 %. Only titles found both times are compared.
            if (large == at[1].end()) continue;
            ++compared;
            EXPECT_GE(large->second.title, normal.title - 0.5f) << title;
            EXPECT_GE(large->second.button, normal.button - 0.5f) << title << ": its button's words";
            smallest = std::min(smallest, large->second.title);
            largest = std::max(largest, large->second.title);
        }
        // Stops here when nearly nothing was compared, before the starting values of `smallest`
        // and `largest` could be taken for measured sizes.
        ASSERT_GE(compared, 3) << "too few rows shown at both sizes";
        // With the largest title at 50, the smallest may go down to 42. The titles may differ a
        // little, but a clearly shrunk one fails.
        EXPECT_GE(smallest, largest * 0.84f) << "titles of one list in two sizes";
    }
}

INSTANTIATE_TEST_SUITE_P(TwoScripts, ListTextSizes, ::testing::Values(Look{"English", 100}, Look{"Japanese", 100}),
                         [](const ::testing::TestParamInfo<Look>& look) { return TagOf(look.param); });

// How to play: its three rules share one size, the one the longest fits at, at both text sizes and
// however the text size changes while it shows; at 150 % they are no smaller than at 100 %.
class HowToPlaySizes : public ScreensRenderCheck {};

// The 100 % pass comes first because its size is the measure for the 150 % pass.
TEST_P(HowToPlaySizes, TheRulesShareOneSizeThatGrowsWithTheText) {
    float normal = 0.0f;
    for (const int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        Ui::Accessibility::SetTextScalePercent(percent);
        Home();
        Kesto::Orvane::MainGameSceneController* play = OpenRun(true);
        ASSERT_NE(play, nullptr);
        ASSERT_TRUE(play->IsHowToPlayShown());
        // Two more frames give the three rules time to agree on their common size before it is
        // measured.
        Steps(2);
        ASSERT_EQ(play->howToSteps.size(), 3u);
        float smallest = 1e9f, largest = 0.0f;
        for (const Ui::Label* rule : play->howToSteps) {
            const float size = rule->ComputeLayout(World().Graphics()).fontSize;
            smallest = std::min(smallest, size);
            largest = std::max(largest, size);
        }
        EXPECT_NEAR(smallest, largest, 0.5f) << "the rules in two sizes";
        if (percent == 100)
            normal = smallest;
        else
            EXPECT_GE(smallest, normal - 0.5f) << "smaller at 150 % than at 100 %";
    }
}

INSTANTIATE_TEST_SUITE_P(LongestLines, HowToPlaySizes, ::testing::Values(Look{"Arabic", 100}, Look{"English", 100}),
                         [](const ::testing::TestParamInfo<Look>& look) { return TagOf(look.param); });

// Tests Inspect on a world built by hand, without starting the game, so that each fault is known
// beforehand and its report can be checked word for word.
class RenderCheckRules : public Testing::RenderTest {
protected:
    static Ui::Label& AddLabel(Engine::Node& parent, std::string name, Engine::Vec2 at, Engine::Vec2 size,
                               std::string text) {
        Engine::Node& node = parent.AddChild(std::move(name));
        node.transform.position = at;
        Ui::Label& label = node.AddComponent<Ui::Label>();
        label.size = size;
        label.fontSize = 40.0f;
        label.SetText(std::move(text));
        return label;
    }
    static void AddCard(Engine::Node& parent, std::string name, Engine::Vec2 at, Engine::Vec2 size) {
        Engine::Node& node = parent.AddChild(std::move(name));
        node.transform.position = at;
        node.AddComponent<Ui::Sprite>().size = size;
    }
};

// The parts are spaced so that each fault stands alone and no label meets another by accident;
// moving one may add a report and break the count at the end.
TEST_F(RenderCheckRules, EachFaultIsFoundOnceAndAClippedListRaisesNone) {
    Engine::Node& screen = world->Root().AddChild("Screen");
    Engine::Node& button = screen.AddChild("Button");
    // With a width of 160 the button reaches from 460 to 620. The caption's own box is 600 wide,
    // so the box rule stays silent and the button rule has to find the fault.
    button.transform.position = {540.0f, 200.0f};
    button.AddComponent<Ui::Button>().size = {160.0f, 80.0f};
    AddLabel(button, "Caption", {}, {600.0f, 80.0f}, "A caption far too long");  // its box fits, its button not
    AddLabel(screen, "First", {400.0f, 500.0f}, {300.0f, 80.0f}, "First line");
    AddLabel(screen, "Second", {480.0f, 520.0f}, {300.0f, 80.0f}, "Second line");
    // Centred at 1060 and 200 wide, the card reaches from 960 to 1160, 80 past the right edge of
    // the screen.
    AddCard(screen, "Card", {1060.0f, 900.0f}, {200.0f, 200.0f});
    AddLabel(screen, "Narrow", {540.0f, 1100.0f}, {60.0f, 80.0f}, "Much too long for its box");
    // A caption inside its button, yet pressed against both its ends (2 to spare at each).
    Engine::Node& snug = screen.AddChild("Snug");
    snug.transform.position = {540.0f, 320.0f};
    Ui::Button& snugButton = snug.AddComponent<Ui::Button>();
    const Ui::Label& snugCaption = AddLabel(snug, "Caption", {}, {600.0f, 80.0f}, "Snug");
    // Sized from the measured caption, so the case holds with any font. The button is 80 high,
    // which asks for a margin of 8, or 7 after the slack; the 2 units left at each end are too
    // few, yet the letters are still inside.
    snugButton.size = {snugCaption.ComputeLayout(world->Graphics()).textSize.x + 4.0f, 80.0f};

    // A list showing 240..840 x 1400..1600: a row inside, one half shown, one scrolled below its window
    // (where a label outside the list lies), and a strip running past the screen's right edge.
    Engine::Node& list = screen.AddChild("List");
    list.transform.position = {540.0f, 1500.0f};
    Ui::ScrollView& view = list.AddComponent<Ui::ScrollView>();
    view.size = {600.0f, 200.0f};
    Engine::Node& content = list.AddChild("Content");
    view.SetContent(content);  // its origin at the list's top-left corner
    AddLabel(content, "Shown", {300.0f, 60.0f}, {300.0f, 60.0f}, "A row");
    // The content starts at (240, 1400), so this row reaches from 1560 to 1620 and its upper 40
    // units are shown.
    AddLabel(content, "HalfShown", {300.0f, 190.0f}, {300.0f, 60.0f}, "A half row");
    // Reaches from 1630 to 1690, the same place as the label "Below". If the list's window were
    // not taken into account, the two would be reported as lying over each other.
    AddLabel(content, "Hidden", {300.0f, 260.0f}, {300.0f, 60.0f}, "A hidden row");
    // Reaches from 340 to 1140 in world space. Cut at the list's right edge, 840, it stays within
    // the screen.
    AddCard(content, "Strip", {500.0f, 100.0f}, {800.0f, 20.0f});
    AddLabel(screen, "Below", {540.0f, 1660.0f}, {300.0f, 60.0f}, "Below the list");
    world->Step();

    const Inspection found = Inspect({&screen}, world->Graphics());
    // Each problem by the words its report holds.
    const std::vector<std::vector<std::string>> expected = {
        {"\"A caption far too long\" runs past its button Screen/Button"},
        {"lies over", "\"First line\"", "\"Second line\""},
        {"Screen/Card reaches outside the window"},
        {"\"Much too long for its box\" wider than its box at Screen/Narrow"},
        {"\"Snug\" touches the ends of its button Screen/Snug"},
    };
    // Exactly one report must hold all the words of an entry, so a fault reported twice fails here
    // just like one that was missed.
    for (const auto& words : expected)
        EXPECT_EQ(std::count_if(found.problems.begin(), found.problems.end(),
                                [&](const std::string& problem) {
                                    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
                                        return problem.find(word) != std::string::npos;
                                    });
                                }),
                  1)
            << words.front();
    // With each expected fault found once, an equal total means that nothing else was reported,
    // neither for the list nor for the parts that are in order.
    EXPECT_EQ(found.problems.size(), expected.size()) << ::testing::PrintToString(found.problems);
    // Caption, First, Second, Narrow, the snug caption, Shown, HalfShown and Below make eight.
    EXPECT_EQ(found.labels, 8);  // every label shown; the scrolled-away row is not drawn
}

}  // namespace
