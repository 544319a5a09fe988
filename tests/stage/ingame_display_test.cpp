// The play screen's displays: record marks, record fades, the countdown ring, the diamond fly-out and
// the particle pools.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "economy/theme_manager.h"
#include "gameplay/backgrounds.h"
#include "gameplay/ingame_display.h"
#include "gameplay/particles.h"
#include "tests/support/alloc_counter.h"
#include "platform/headless/headless_graphics.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace Kesto::Orvane;

// Counts the textures made through the graphics.
class TextureCounter final : public Engine::IGraphics {
public:
    Engine::TextureInfo LoadTexture(const std::filesystem::path& file) override { return inner.LoadTexture(file); }
    Engine::TextureInfo CreateTexture(int w, int h, const std::uint8_t* rgba) override {
        ++made;
        return inner.CreateTexture(w, h, rgba);
    }
    Engine::FontId LoadFont(const std::filesystem::path& file, int face) override { return inner.LoadFont(file, face); }
    void SetDefaultFont(Engine::FontId font) override { inner.SetDefaultFont(font); }
    Engine::Vec2 MeasureText(Engine::FontId f, float s, std::string_view t, float w) override {
        return inner.MeasureText(f, s, t, w);
    }
    void Render(const Engine::DrawList& list) override { inner.Render(list); }
    int made = 0;
    Headless::Graphics inner;
};

class ArtLoaderTest : public ::testing::Test {
protected:
    ArtLoaderTest() : world(Options(graphics)) { world.MakeCurrent(); }
    static Engine::WorldOptions Options(TextureCounter& g) {
        Engine::WorldOptions options;
        options.graphics = &g;
        return options;
    }
    static int TexturesOfTheArt() {
        TextureCounter counter;
        Engine::World own(Options(counter));
        own.MakeCurrent();
        PlayScreenArt::Instance();
        return counter.made;
    }
    void Step() { world.Step(1.0f / 60.0f); }
    bool LoaderGone() { return world.PersistentRoot().Find("PlayScreenArtLoader") == nullptr; }

    TextureCounter graphics;
    Engine::World world;
};

TEST_F(ArtLoaderTest, MakesTheArtAPieceAFrameThenHandsItOver) {
    const int textures = TexturesOfTheArt();
    world.MakeCurrent();
    ASSERT_GT(textures, 3);
    PlayScreenArtLoader::Instance();
    int frames = 0;
    for (; !PlayScreenArt::TryInstance() && frames < 100; ++frames) {
        const int before = graphics.made;
        Step();
        EXPECT_LE(graphics.made, before + 1) << "one piece a frame, at frame " << frames;
    }
    EXPECT_EQ(frames, PlayScreenArtPieces::PIECES + 1) << "nothing in the first frame, then a piece a frame";
    EXPECT_EQ(graphics.made, textures) << "every piece made once";
    const PlayScreenArt& art = PlayScreenArt::Instance();
    EXPECT_NE(art.star.id, 0u);
    EXPECT_NE(art.musicNote.id, 0u);
    Step();
    EXPECT_TRUE(LoaderGone());
}

TEST_F(ArtLoaderTest, ArtNeededEarlyKeepsThePiecesMadeAndMakesTheRest) {
    const int textures = TexturesOfTheArt();
    world.MakeCurrent();
    PlayScreenArtLoader& loader = PlayScreenArtLoader::Instance();
    for (int frame = 0; frame < 3; ++frame) Step();
    const Engine::TextureId star = loader.pieces.star.id;
    ASSERT_NE(star, 0u);
    const PlayScreenArt& art = PlayScreenArt::Instance();
    EXPECT_EQ(art.star.id, star);
    EXPECT_NE(art.musicNote.id, 0u);
    EXPECT_EQ(graphics.made, textures) << "no piece made twice";
    Step();
    EXPECT_TRUE(LoaderGone());
    EXPECT_EQ(graphics.made, textures);
}

class DisplayTest : public Testing::WorldFixture {
protected:
    // "1" for a mark shown and on, "0" shown and off, "-" hidden.
    std::string Marks(const RecordView& view) {
        std::string out;
        for (const Engine::NodeId id : view.recordItem) {
            const Engine::Node* node = world.Find(id);
            out += !node->IsActiveSelf() ? '-' : node->GetComponent<RecordMark>()->isOn ? '1' : '0';
        }
        return out;
    }
    int Seconds(float s) { return static_cast<int>(std::lround(s * 60.0f)); }
};

TEST_F(DisplayTest, RecordMarksFollowTheNumberShown) {
    RecordView& view = AddNode("Crowns").AddComponent<RecordView>();
    view.Build(3, true);
    struct Case {
        int num;
        bool hideInactive;
        const char* marks;
    };
    const Case cases[] = {
        {2, false, "110"}, {2, true, "11-"},  {3, true, "111"}, {0, false, "000"},
        {0, true, "---"},  {-2, true, "---"}, {1, true, "1--"}, {4, false, "1--"},  // more than the view has: unchanged
    };
    for (const Case& c : cases) {
        view.ShowNumRecord(c.num, c.hideInactive);
        EXPECT_EQ(Marks(view), c.marks) << c.num << " " << c.hideInactive;
    }
    // The shown marks are centred on the view after the layout of the next frame.
    view.ShowNumRecord(2, true);
    StepFrames(2);
    const Engine::Node* first = world.Find(view.recordItem[0]);
    const Engine::Node* second = world.Find(view.recordItem[1]);
    EXPECT_NEAR(first->WorldPosition().x + second->WorldPosition().x, 2.0f * view.GetNode().WorldPosition().x, 0.5f);
}

TEST_F(DisplayTest, RecordViewFadesThenHides) {
    RecordView& view = AddNode("Stars").AddComponent<RecordView>();
    view.Build(3, false);
    view.SetVisible(false, 0.0f);
    EXPECT_FALSE(view.IsShown());
    EXPECT_EQ(view.GetNode().alpha, 0.0f);

    view.SetVisible(true, 0.25f);
    EXPECT_TRUE(view.IsShown());
    StepFrames(Seconds(0.125f));
    EXPECT_GT(view.GetNode().alpha, 0.3f);
    EXPECT_LT(view.GetNode().alpha, 0.7f);
    StepFrames(Seconds(0.15f));
    EXPECT_FLOAT_EQ(view.GetNode().alpha, 1.0f);

    view.SetVisible(false, 0.25f);
    StepFrames(Seconds(0.1f));
    EXPECT_TRUE(view.IsShown()) << "stays up while fading";
    view.SetVisible(true, 0.0f);  // an instant show stops the running fade
    StepFrames(Seconds(0.3f));
    EXPECT_TRUE(view.IsShown());
    EXPECT_FLOAT_EQ(view.GetNode().alpha, 1.0f);
}

TEST_F(DisplayTest, CountdownDrainsTheRingAndCompletesOnce) {
    CountdownView& countdown = AddNode("Countdown").AddComponent<CountdownView>();
    int completed = 0;
    countdown.DoCountdown(10.0f, 1.0f, [&] { ++completed; });
    EXPECT_EQ(countdown.lbCountdown->Text(), "10");
    StepFrames(1);
    EXPECT_GT(countdown.spriteCountdown->FillAmount(), 0.98f) << "the ring starts full";
    StepFrames(Seconds(5.0f));
    EXPECT_NEAR(countdown.spriteCountdown->FillAmount(), 0.5f, 0.03f);
    EXPECT_EQ(countdown.lbCountdown->Text(), "5");
    StepFrames(Seconds(5.1f));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(countdown.IsRunning());
    EXPECT_NEAR(countdown.spriteCountdown->FillAmount(), 0.0f, 0.01f);
    countdown.StopCountdown();  // already finished: nothing
    StepFrames(Seconds(1.0f));
    EXPECT_EQ(completed, 1);
}

TEST_F(DisplayTest, StoppedOrRestartedCountdownNeverCompletesTheOldOne) {
    CountdownView& countdown = AddNode("Countdown").AddComponent<CountdownView>();
    int first = 0, second = 0;
    countdown.DoCountdown(2.0f, 1.0f, [&] { ++first; });
    StepFrames(Seconds(1.0f));
    countdown.StopCountdown();
    StepFrames(Seconds(2.0f));
    EXPECT_EQ(first, 0);

    countdown.DoCountdown(2.0f, 1.0f, [&] { ++first; });
    StepFrames(Seconds(1.0f));
    countdown.DoCountdown(1.5f, 0.5f, [&] { ++second; });  // replaces the running one
    EXPECT_EQ(countdown.lbCountdown->Text(), "2");
    StepFrames(Seconds(1.6f));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(DisplayTest, TheCounterShowsThePlayersDiamondsAndAPickWhenItArrives) {
    int owned = 120;
    DiamondEffectController& effect = AddNode("Diamonds").AddComponent<DiamondEffectController>();
    effect.playerDiamonds = [&owned] { return owned; };
    StepFrames(1);
    EXPECT_EQ(effect.Count(), 120) << "the player's diamonds, not the run's";

    ++owned;  // a diamond picked: in the profile at once, on the counter when its image lands
    effect.PlayEffect({});
    StepFrames(Seconds(0.4f));
    EXPECT_EQ(effect.Count(), 120);
    StepFrames(Seconds(0.45f));
    EXPECT_EQ(effect.Count(), 121);

    owned -= 20;  // a paid continue
    StepFrames(1);
    EXPECT_EQ(effect.Count(), 101);

    // A pick that the profile does not keep (a practice run) flies without raising the counter.
    effect.PlayEffect({});
    StepFrames(Seconds(0.85f));
    EXPECT_EQ(effect.InFlight(), 0);
    EXPECT_EQ(effect.Count(), 101);
}

TEST_F(DisplayTest, DiamondsFlyOnePerImageAndReturnToRest) {
    Engine::Node& node = AddNode("Diamonds");
    node.transform.position = {540.0f, 900.0f};
    DiamondEffectController& effect = node.AddComponent<DiamondEffectController>();
    EXPECT_EQ(DiamondEffectController::Instance(), &effect);
    for (int i = 0; i < DiamondEffectController::IMAGES + 2; ++i) effect.PlayEffect({100.0f, 100.0f});
    EXPECT_EQ(effect.InFlight(), DiamondEffectController::IMAGES) << "with every image in flight, no fly-out";
    const Engine::Node* image = world.Find(effect.listDiamondIMG[0]);
    EXPECT_EQ(image->transform.position, effect.restPoint) << "the picked point does not move the image";
    StepFrames(Seconds(0.4f));
    const Engine::Vec2 counter = world.Find(effect.tagetTranform)->WorldPosition();
    const float halfway = (image->WorldPosition() - counter).Length();
    EXPECT_LT(halfway, (node.LocalToWorld(effect.restPoint) - counter).Length());
    StepFrames(Seconds(0.45f));
    EXPECT_EQ(effect.InFlight(), 0);
    EXPECT_EQ(effect.Count(), DiamondEffectController::IMAGES);
    EXPECT_EQ(image->transform.position, effect.restPoint);
    effect.PlayEffect({});
    EXPECT_EQ(effect.InFlight(), 1);
}

TEST_F(DisplayTest, BackgroundCrossFadesAndShowsTheThemesDecoration) {
    ThemeManager::Instance();
    PlayBackground& background = AddNode("Background").AddComponent<PlayBackground>();
    struct Case {
        int theme;
        ThemeDecoration decoration;
    };
    const Case cases[] = {{0, ThemeDecoration::Notes},
                          {3, ThemeDecoration::None},
                          {4, ThemeDecoration::Space},
                          {6, ThemeDecoration::Snow},
                          {1, ThemeDecoration::Cat}};
    for (const Case& c : cases) {
        ThemeManager::Instance().GetResourceTheme(c.theme);
        StepFrames(60);
        EXPECT_EQ(background.DecorationShown(), c.decoration) << "theme " << c.theme;
    }
    background.SetBackground(4);
    background.SetBackground(9);  // not a picture: ignored
    EXPECT_EQ(background.CurrentBackground(), 4);

    // A shown background is a view of the theme: a change applies; once it is hidden, none does.
    ThemeManager& themes = ThemeManager::Instance();
    themes.ChangeTheme(4);
    EXPECT_EQ(themes.decoration, ThemeDecoration::Space);
    background.GetNode().SetActive(false);
    themes.ChangeTheme(6);
    EXPECT_EQ(themes.decoration, ThemeDecoration::Space);
}

TEST_F(DisplayTest, ParticlesStayInTheirPoolAndFrameStepsAllocateNothing) {
    ParticleField& bubbles = AddNode("Bubbles").AddComponent<ParticleField>();
    bubbles.kind = ParticleKind::Bubble;
    bubbles.spawnPerSecond = 200.0f;
    ParticleField& snow = AddNode("Snow").AddComponent<ParticleField>();
    snow.kind = ParticleKind::Snow;
    snow.spawnPerSecond = 200.0f;
    StepFrames(2);
    EXPECT_EQ(bubbles.LiveCount(), 0) << "off until switched on";
    bubbles.SetEmitting(true, 10);
    snow.SetEmitting(true);
    StepFrames(30);
    EXPECT_EQ(bubbles.LiveCount(), 10);
    EXPECT_EQ(snow.LiveCount(), ParticleField::CAPACITY);

    Testing::AllocCounter::Begin();
    StepFrames(60);
    EXPECT_EQ(Testing::AllocCounter::End(), 0u);

    bubbles.SetEmitting(false);
    StepFrames(Seconds(25.0f));
    EXPECT_EQ(bubbles.LiveCount(), 0) << "bubbles out when switched off rise away";
    snow.Clear();
    EXPECT_EQ(snow.LiveCount(), 0);
}

}  // namespace
