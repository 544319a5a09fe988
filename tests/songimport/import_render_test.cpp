// The import popup drawn by the desktop renderer: the review of a several-part file with its rows, the
// tile length and the import button, in the game's own look. Set ORVANE_IMPORT_FRAMES to a folder to
// keep the frames as pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "data/game_manager.h"
#include "engine/files.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "services/adverts_panel_style.h"
#include "songimport/import_screen.h"
#include "tests/songimport/midi_writer.h"
#include "tests/support/render_frame.h"
#include "ui/accessibility.h"
#include "ui/button.h"
#include "ui/localization.h"
#include "ui/screen_manager.h"

namespace {

using namespace Kesto::Orvane;
using Engine::Color;
using SongImportTest::MidiFile;
using SongImportTest::MidiTrack;

bool Near(Color got, Color want, float tolerance = 0.08f) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

// The popup's scenes on the desktop renderer, with the packaged texts.
class ImportRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        world->PersistentRoot().AddChild("ScreenManager").AddComponent<Ui::ScreenManager>().popupFadeSeconds = 0.0f;
        RegisterSongImportScenes(*world);
        const std::optional<std::string> table = world->GetResources().LoadText("Localization");
        ASSERT_TRUE(table);
        Ui::Localization::Instance().LoadCsv(*table);
        world->Step();
    }
};

TEST_F(ImportRender, TheReviewShowsEachPartOnItsOwnRowAboveTheImportButton) {
    MidiTrack conductor;
    conductor.Tempo(0, 500000).Program(0, 1, 33).Program(0, 2, 73);
    MidiTrack bass;
    bass.Name("Bass").Run(0, 32, 240, 200, 28, 1);
    MidiTrack drums;
    drums.Name("Kit").Run(0, 64, 120, 60, 35, 9);
    MidiTrack flute;
    flute.Name("Flute").Run(0, 16, 480, 480, 79, 2);
    const std::filesystem::path file = world->DataFolder() / "band.mid";
    ASSERT_TRUE(Engine::Files::WriteAtomic(file, MidiFile(1, {conductor, bass, drums, flute})));

    OpenSongImport();
    for (int i = 0; i < 3; ++i) world->Step();
    SongImportController* screen =
        world->SceneRoot(SongImportController::SCENE_NAME)->GetComponentInChildren<SongImportController>();
    ASSERT_NE(screen, nullptr);
    screen->OpenSource(file.string());
    ASSERT_EQ(screen->CurrentState(), SongImportController::State::Reviewing);
    const Sdl::Image frame = Testing::CaptureFrame(*platform, *world, "import_review", "ORVANE_IMPORT_FRAMES");

    // The card, three part rows (two pitched, the drums last) and the pink import button.
    EXPECT_TRUE(Near(Testing::AtReference(frame, 540.0f + 300.0f, 960.0f - 650.0f), Kesto::Utils::PanelStyle::CARD));
    int rows = 0;
    for (const Ui::Button* row : screen->partButtons) rows += row->GetNode().IsActiveSelf() ? 1 : 0;
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(Near(Testing::AtReference(frame, 540.0f + 150.0f, 960.0f + 790.0f), Kesto::Utils::PanelStyle::PINK));
    EXPECT_TRUE(Near(Testing::AtReference(frame, 540.0f - 150.0f, 960.0f + 790.0f), Kesto::Utils::PanelStyle::MUTED))
        << "Back, at the left of Next";
    // The preselected melody (the flute, second row) wears the pink face; the bass row does not.
    EXPECT_TRUE(Near(Testing::AtReference(frame, 102.0f, 960.0f - 260.0f), Kesto::Utils::PanelStyle::PINK));
    EXPECT_TRUE(Near(Testing::AtReference(frame, 102.0f, 960.0f - 360.0f), Kesto::Utils::PanelStyle::MUTED));
}

// Every label of the popup that shows text keeps it inside its own box.
void ExpectTextsFit(const Engine::Node& node, Engine::IGraphics* graphics, const std::string& where) {
    if (!node.IsActiveInHierarchy()) return;
    if (const Ui::Label* label = node.GetComponent<Ui::Label>(); label && !label->Text().empty()) {
        const Ui::Label::Layout layout = label->ComputeLayout(graphics);
        EXPECT_LE(layout.textSize.x, label->size.x + 1.0f) << where << ": " << label->Text();
        EXPECT_LE(layout.textSize.y, label->size.y + 1.0f) << where << ": " << label->Text();
    }
    for (const auto& child : node.Children()) ExpectTextsFit(*child, graphics, where);
}

TEST_F(ImportRender, TheBrowserTheReviewAndTheNameStepFitInLatinRightToLeftAndCjkAtTheLargestTextSize) {
    // A long band file in a music folder of its own.
    const std::filesystem::path music = world->DataFolder() / "Music";
    MidiTrack conductor;
    conductor.Tempo(0, 500000).TimeSignature(0, 4, 2).Program(0, 0, 0).Program(0, 1, 0).Program(0, 2, 33);
    MidiTrack right;
    right.Name("Right").Run(0, 1200, 480, 440, 76, 0);
    MidiTrack left;
    left.Name("Left").Run(0, 600, 960, 900, 52, 1);
    MidiTrack bass;
    bass.Name("Bass").Run(0, 600, 960, 900, 33, 2);
    MidiTrack drums;
    drums.Run(0, 1200, 480, 60, 36, 9);
    ASSERT_TRUE(
        Engine::Files::WriteAtomic(music / "Grand_Rag.mid", MidiFile(1, {conductor, right, left, bass, drums})));
    ASSERT_TRUE(Engine::Files::WriteAtomic(music / "Serenade.midi", MidiFile(1, {conductor, right})));
    std::filesystem::create_directories(music / "Christmas songs");

    Ui::Accessibility::SetTextScale(1.5f);
    OpenSongImport();
    for (int i = 0; i < 3; ++i) world->Step();
    SongImportController* screen =
        world->SceneRoot(SongImportController::SCENE_NAME)->GetComponentInChildren<SongImportController>();
    ASSERT_NE(screen, nullptr);
    Engine::Node* root = world->SceneRoot(SongImportController::SCENE_NAME);
    for (const std::string language : {"English", "Arabic", "Japanese"}) {
        SCOPED_TRACE(language);
        Ui::Localization::Instance().SetLanguage(language);
        GameManager::Instance().SetupGameFont(language);
        screen->BrowseTo(music);
        world->Step();
        Testing::CaptureFrame(*platform, *world, ("import_browser_" + language).c_str(), "ORVANE_IMPORT_FRAMES");
        ExpectTextsFit(*root, &platform->GetGraphics(), "browser");
        ASSERT_TRUE(screen->ChooseEntry(2));  // the way up, the folder, then the band file
        ASSERT_EQ(screen->CurrentState(), SongImportController::State::Reviewing);
        world->Step();
        const Sdl::Image review =
            Testing::CaptureFrame(*platform, *world, ("import_review_" + language).c_str(), "ORVANE_IMPORT_FRAMES");
        ExpectTextsFit(*root, &platform->GetGraphics(), "review");
        // The file's path is longer than its field: one line at the grown size, its end and the cursor.
        const Ui::Label::Layout field = screen->lbField->ComputeLayout(&platform->GetGraphics());
        EXPECT_TRUE(screen->lbField->Text().ends_with("/Grand_Rag.mid|")) << screen->lbField->Text();
        EXPECT_TRUE(screen->lbField->Text().starts_with("\u2026")) << screen->lbField->Text();
        EXPECT_NEAR(field.fontSize, screen->lbField->fontSize * 1.5f, 0.5f);
        // The first row's keyboard, at the row's end (the left end in Arabic): white keys with the right
        // hand's range marked in pink.
        const float keys = language == "Arabic" ? 540.0f - 320.0f : 540.0f + 320.0f;
        const float firstRow = screen->partButtons.front()->GetNode().transform.position.y;
        EXPECT_TRUE(Near(Testing::AtReference(review, keys - 100.0f, 960.0f + firstRow + 8.0f), Color::White()));
        // The long part lines wrap into taller rows at the grown size; every row reads at one size.
        std::vector<float> sizes;
        for (const Ui::Button* row : screen->partButtons)
            if (row->GetNode().IsActiveSelf())
                sizes.push_back(row->GetNode()
                                    .GetComponentInChildren<Ui::Label>()
                                    ->ComputeLayout(&platform->GetGraphics())
                                    .fontSize);
        ASSERT_EQ(sizes.size(), 4u);
        for (float size : sizes) EXPECT_NEAR(size, sizes.front(), 0.5f);
        // Rows of three lines at the full 150 % size shrink to two lines, still above their 100 % size.
        EXPECT_GT(sizes.front(), 88.0f * 0.42f + 4.0f);
        screen->ChooseName();
        world->Step();
        const Sdl::Image name =
            Testing::CaptureFrame(*platform, *world, ("import_name_" + language).c_str(), "ORVANE_IMPORT_FRAMES");
        // The name field has the row's width: it reaches where Open stood.
        EXPECT_TRUE(
            Near(Testing::AtReference(name, 540.0f + 400.0f, 960.0f - 590.0f), Kesto::Utils::PanelStyle::CARD_EDGE));
        ExpectTextsFit(*root, &platform->GetGraphics(), "name");
        screen->ClosePopup();
        for (int i = 0; i < 3; ++i) world->Step();
        OpenSongImport();
        for (int i = 0; i < 3; ++i) world->Step();
        // The popup opened again is a new scene: its root and controller are read anew.
        root = world->SceneRoot(SongImportController::SCENE_NAME);
        ASSERT_NE(root, nullptr);
        screen = root->GetComponentInChildren<SongImportController>();
        ASSERT_NE(screen, nullptr);
    }
    Ui::Accessibility::SetTextScale(1.0f);
}

}  // namespace
