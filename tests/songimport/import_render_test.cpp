// The import popup drawn by the desktop renderer: the review of a several-part file with its rows, the
// tile length and the import button, in the game's own look. Set ORVANE_IMPORT_FRAMES to a folder to
// keep the frames as pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/files.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "services/adverts_panel_style.h"
#include "songimport/import_screen.h"
#include "tests/songimport/midi_writer.h"
#include "tests/support/render_frame.h"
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

TEST(ImportRender, TheReviewShowsEachPartOnItsOwnRowAboveTheImportButton) {
    std::string error;
    std::unique_ptr<Sdl::Platform> platform = Testing::MakeOffscreenPlatform(error);
    ASSERT_NE(platform, nullptr) << error;
    std::unique_ptr<Engine::World> world = Testing::MakeDrawingWorld(*platform);
    world->PersistentRoot().AddChild("ScreenManager").AddComponent<Ui::ScreenManager>().popupFadeSeconds = 0.0f;
    RegisterSongImportScenes(*world);
    const std::optional<std::string> table = world->GetResources().LoadText("Localization");
    ASSERT_TRUE(table);
    Ui::Localization::Instance().LoadCsv(*table);
    world->Step();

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
    EXPECT_TRUE(Near(Testing::AtReference(frame, 540.0f, 960.0f - 650.0f), Kesto::Utils::PanelStyle::CARD));
    int rows = 0;
    for (const Ui::Button* row : screen->partButtons) rows += row->GetNode().IsActiveSelf() ? 1 : 0;
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(Near(Testing::AtReference(frame, 540.0f - 150.0f, 960.0f + 760.0f), Kesto::Utils::PanelStyle::PINK));
    // The preselected melody (the flute, second row) wears the pink face; the bass row does not.
    EXPECT_TRUE(Near(Testing::AtReference(frame, 102.0f, 960.0f - 260.0f), Kesto::Utils::PanelStyle::PINK));
    EXPECT_TRUE(Near(Testing::AtReference(frame, 102.0f, 960.0f - 360.0f), Kesto::Utils::PanelStyle::MUTED));
}

} // namespace
