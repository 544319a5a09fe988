// The play options popup: offsets step, clamp and persist; a column key is rebound by pressing it,
// duplicates swap and the bindings outlive the world; the calibration's clicks are exact and its taps
// give the suggestion that Apply stores.

#include "comfort/play_options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audio/audio_manager.h"
#include "audio/capturing_audio_plugin.h"
#include "audio/play_offsets.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "ui/button.h"
#include "ui/label.h"

namespace {

using Kesto::Orvane::PlayOptionsPopUp;
using Kesto::Utils::PlayOffsets;

constexpr int SEMICOLON = 51;

class PlayOptionsTest : public ::testing::Test {
protected:
    PlayOptionsTest() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Boot();
    }
    ~PlayOptionsTest() override {
        ShutDown();
        std::filesystem::remove_all(folder);
    }

    void Boot() {
        Engine::WorldOptions options;
        options.dataFolder = folder;
        world = std::make_unique<Engine::World>(options);
        plugin.clock = [this] { return world->GetTime().RealtimeSinceStartup(); };
        world->Services().Register<Kesto::Utils::IAudioPlugin>(&plugin);
        world->RegisterScene("Home", [](Engine::Node&) {});
        world->LoadScene("Home");
        world->ApplyStructureChanges();
        Kesto::Orvane::OpenPlayOptions(*world);
        Step(3);
        Engine::Node* root = world->SceneRoot(PlayOptionsPopUp::SCENE_NAME);
        ASSERT_NE(root, nullptr);
        popup = root->GetComponent<PlayOptionsPopUp>();
        ASSERT_NE(popup, nullptr);
    }
    void ShutDown() {
        if (!world) return;
        world->Services().Unregister<Kesto::Utils::IAudioPlugin>(&plugin);
        world.reset();
        popup = nullptr;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step();
    }
    double Now() const { return world->GetTime().RealtimeSinceStartup(); }
    std::string Caption(int column) const {
        return popup->columnButtons[static_cast<std::size_t>(column)]
            ->GetNode()
            .GetComponentInChildren<Ui::Label>()
            ->Text();
    }
    void Press(int scancode) {
        world->GetInput().QueueScancode(scancode, true, Now());
        Step();
        world->GetInput().QueueScancode(scancode, false, Now());
        Step();
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane-play-options-" + std::to_string(::getpid()));
    Kesto::Utils::CapturingAudioPlugin plugin;
    std::unique_ptr<Engine::World> world;
    PlayOptionsPopUp* popup = nullptr;
};

TEST_F(PlayOptionsTest, OffsetsStepByFiveMillisecondsStayInRangeAndAreStoredAsWholeMilliseconds) {
    for (int i = 0; i < 3; ++i) popup->StepAudioOffset(1);
    for (int i = 0; i < 70; ++i) popup->StepVisualOffset(-1);
    EXPECT_EQ(popup->audioValue->Text(), "+15 ms");
    EXPECT_EQ(popup->visualValue->Text(), "-300 ms");

    const Engine::StoredSettings stored(folder);  // what a later start reads
    EXPECT_EQ(stored.GetInt(PlayOffsets::AUDIO_OFFSET_SETTING, 99), 15);
    EXPECT_EQ(stored.GetInt(PlayOffsets::VISUAL_OFFSET_SETTING, 99), -300);
}

TEST_F(PlayOptionsTest, AHandEditedOffsetOutOfRangeIsBroughtBack) {
    world->Settings().SetInt(PlayOffsets::AUDIO_OFFSET_SETTING, 5000);
    world->Settings().SetInt(PlayOffsets::VISUAL_OFFSET_SETTING, -301);
    const PlayOffsets offsets = PlayOffsets::Load(world->Settings());
    EXPECT_EQ(offsets.audioMs, 300);
    EXPECT_EQ(offsets.visualMs, -300);
}

TEST_F(PlayOptionsTest, ARebindingTakesTheNextKeySwapsDuplicatesAndSurvivesARestart) {
    EXPECT_EQ(Caption(0), "D");
    popup->StartRebinding(0);
    EXPECT_EQ(popup->RebindingColumn(), 0);
    Press(41);  // Escape is the back key: it gives up waiting and binds nothing
    EXPECT_EQ(popup->RebindingColumn(), -1);
    EXPECT_EQ(Caption(0), "D");
    EXPECT_TRUE(world->SceneRoot(PlayOptionsPopUp::SCENE_NAME) != nullptr);  // the popup stays open
    popup->StartRebinding(0);
    Press(SEMICOLON);
    EXPECT_EQ(popup->RebindingColumn(), -1);
    EXPECT_EQ(Caption(0), ";");

    popup->StartRebinding(2);
    Press(SEMICOLON);  // the first column's key: the two columns swap
    EXPECT_EQ(world->GetInput().ColumnBindings(), (Engine::ColumnScancodes{13, 9, SEMICOLON, 14}));
    EXPECT_EQ(Caption(0), "J");

    popup->StartRebinding(1);
    popup->OnKeyBack();  // gives up waiting
    Press(7);
    EXPECT_EQ(world->GetInput().ColumnBindings()[1], 9);

    ShutDown();
    Engine::StoredSettings stored(folder);
    EXPECT_EQ(Engine::LoadColumnScancodes(stored), (Engine::ColumnScancodes{13, 9, SEMICOLON, 14}));
}

TEST(ColumnBindings, StoredBindingsThatAreNotFourDifferentKeysFallBackToTheDefaults) {
    const auto folder = std::filesystem::temp_directory_path() / ("orvane-bindings-bad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Engine::StoredSettings settings(folder);
    settings.SetInt("columnKey1", 9);  // the same key as the second column
    EXPECT_EQ(Engine::LoadColumnScancodes(settings), Engine::DEFAULT_COLUMN_SCANCODES);
    settings.SetInt("columnKey1", 4000);
    EXPECT_EQ(Engine::LoadColumnScancodes(settings), Engine::DEFAULT_COLUMN_SCANCODES);
    settings.SetInt("columnKey1", 51);
    EXPECT_EQ(Engine::LoadColumnScancodes(settings), (Engine::ColumnScancodes{51, 9, 13, 14}));
    std::filesystem::remove_all(folder);
}

TEST_F(PlayOptionsTest, CalibrationClicksAreExactAndSteadyTapsGiveTheSuggestionApplyStores) {
    popup->OpenCalibration();
    const double first = Now() + PlayOptionsPopUp::FIRST_CLICK_DELAY;
    EXPECT_FALSE(popup->applyButton->IsInteractable());

    // The player taps 35 ms after each click, and once touches the pad by mistake between two clicks.
    int taps = 0;
    bool strayDone = false;
    while (taps < static_cast<int>(PlayOptionsPopUp::TAPS_WANTED) && Now() < first + 20.0) {
        const double tapAt = first + PlayOptionsPopUp::CLICK_PERIOD * taps + 0.035;
        const double strayAt = first + PlayOptionsPopUp::CLICK_PERIOD * 4 + 0.3;
        const double frameEnd = Now() + 1.0 / 60.0;
        if (!strayDone && taps == 4 && strayAt <= frameEnd) {
            world->GetInput().QueueKey(Engine::Key::Space, true, strayAt);
            strayDone = true;
        } else if (tapAt <= frameEnd && (taps != 4 || strayDone)) {
            world->GetInput().QueueKey(Engine::Key::Space, true, tapAt);
            ++taps;
        }
        Step();
        world->GetInput().QueueKey(Engine::Key::Space, false, Now());
    }
    Step();
    ASSERT_TRUE(strayDone);
    EXPECT_EQ(popup->TapErrorsMs().size(), PlayOptionsPopUp::TAPS_WANTED);
    const auto& result = popup->Result();
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(result.ignored, 1);
    EXPECT_EQ(result.suggestedMs, -35);

    const auto clicks = plugin.Named("synth_noteOn");
    ASSERT_GE(clicks.size(), 10u);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_EQ(clicks[i].key, PlayOptionsPopUp::CLICK_NOTE);
        EXPECT_NEAR(clicks[i].due, first + PlayOptionsPopUp::CLICK_PERIOD * static_cast<double>(i), 1e-6) << i;
        EXPECT_LE(clicks[i].at, clicks[i].due);
    }

    EXPECT_TRUE(popup->applyButton->IsInteractable());
    popup->ApplyCalibration();
    EXPECT_EQ(popup->CurrentPage(), PlayOptionsPopUp::Page::Main);
    EXPECT_EQ(popup->audioValue->Text(), "-35 ms");
    EXPECT_EQ(PlayOffsets::Load(Engine::StoredSettings(folder)).audioMs, -35);

    popup->OpenCalibration();
    popup->ResetAudioOffset();
    EXPECT_EQ(PlayOffsets::Load(world->Settings()).audioMs, 0);
}

TEST_F(PlayOptionsTest, TheKeyTestListsEveryKeyHeldTogether) {
    popup->OpenKeyTest();
    Step();
    world->GetInput().QueueScancode(7, true, Now());
    world->GetInput().QueueScancode(225, true, Now());  // left shift
    world->GetInput().QueueScancode(SEMICOLON, true, Now());
    Step();
    EXPECT_EQ(popup->heldKeys->Text(), "D  +  Left Shift  +  ;");
    world->GetInput().QueueScancode(225, false, Now());
    Step();
    EXPECT_EQ(popup->heldKeys->Text(), "D  +  ;");
}

}  // namespace
