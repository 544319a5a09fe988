// How loud the game's music is where a player hears it: the first start's welcome music and a run's
// tiles played by the touch bot. The notes the game asks the plug-in for are recorded by the headless
// game, rendered through the game's own synthesizer (its piano, gain and reverb, 48 kHz) and measured as
// RMS over a few seconds; the two must be level with each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/game.h"
#include "audio/capturing_audio_plugin.h"
#include "engine/clock.h"
#include "platform/audio/synth_engine.h"
#include "platform/headless/runner.h"
#include "ui/screen_manager.h"

namespace {

using Kesto::Utils::CapturingAudioPlugin;
using Kesto::Utils::PluginCall;

constexpr double SAMPLE_RATE = 48000.0;
constexpr double MEASURED_SECONDS = 6.0;

std::string SoundFontPath() {
    std::ifstream link(std::filesystem::path(ORVANE_TEST_SOURCE_DIR) / "assets/Audio/GrandPiano.link");
    std::string path;
    std::getline(link, path);
    return path;
}

// The notes of `seconds` of a headless game, from start-up on.
struct Session {
    explicit Session(const std::filesystem::path& folder, std::string playStoreID = {}) {
        auto capture = std::make_unique<CapturingAudioPlugin>();
        capture->loaded = true;
        capture->clock = [this] { return clock.Realtime(); };
        plugin = capture.get();
        game = std::make_unique<Orvane::Game>(Orvane::GameOptions{.clock = &clock,
                                                                  .graphics = &graphics,
                                                                  .dataFolder = folder,
                                                                  .playStoreID = std::move(playStoreID),
                                                                  .bot = true,
                                                                  .audio = std::move(capture)});
        runner = std::make_unique<Headless::Runner>(game->GetWorld(), clock, graphics);
    }
    ~Session() {
        runner.reset();
        game.reset();
    }
    Engine::FakeClock clock{1772528400};
    Headless::Graphics graphics;
    CapturingAudioPlugin* plugin = nullptr;
    std::unique_ptr<Orvane::Game> game;
    std::unique_ptr<Headless::Runner> runner;
};

// Renders the synthesizer calls from the first note on, for `seconds`, and returns its RMS in dB of
// full scale.
double RenderedLevel(const std::vector<PluginCall>& calls, double seconds) {
    std::string error;
    auto synth = Orvane::Audio::SynthEngine::Create(SoundFontPath(), Orvane::Audio::SynthOptions{}, error);
    if (!synth) {
        ADD_FAILURE() << error;
        return -200.0;
    }
    double start = -1.0;
    for (const PluginCall& call : calls)
        if (call.name == "synth_noteOn") {
            start = call.due;
            break;
        }
    if (start < 0.0) {
        ADD_FAILURE() << "no note was played";
        return -200.0;
    }
    struct Event {
        double at;
        const PluginCall* call;
    };
    std::vector<Event> events;
    for (const PluginCall& call : calls) {
        if (call.name == "synth_setGain") synth->SetGain(call.value);
        if (call.name == "synth_noteOn") events.push_back({call.due, &call});
        if (call.name == "synth_noteOff") events.push_back({call.at, &call});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    const auto total = static_cast<std::int64_t>(seconds * SAMPLE_RATE);
    constexpr int BLOCK = 64;
    std::vector<float> block(2 * BLOCK);
    double sum = 0.0;
    std::size_t next = 0;
    while (next < events.size() && events[next].at < start) ++next;
    for (std::int64_t frame = 0; frame < total; frame += BLOCK) {
        const double until = start + static_cast<double>(frame + BLOCK) / SAMPLE_RATE;
        for (; next < events.size() && events[next].at < until; ++next) {
            const PluginCall& call = *events[next].call;
            if (call.name == "synth_noteOn")
                synth->NoteOn(call.channel, call.key, call.velocity);
            else
                synth->NoteOff(call.channel, call.key);
        }
        synth->Render(block.data(), BLOCK);
        for (float v : block) sum += static_cast<double>(v) * v;
    }
    const double meanSquare = sum / static_cast<double>(2 * total);
    return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) : -200.0;
}

class MusicLevel : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvane_music_level_" + std::to_string(std::random_device{}()));
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(MusicLevel, TheFirstStartsMusicIsLevelWithTheGameplay) {
    double welcome = 0.0, gameplay = 0.0;
    {
        Session first(folder / "first");
        ASSERT_TRUE(first.runner->RunUntil([&] { return first.game->StartupDone(); }, 5.0));
        ASSERT_TRUE(
            first.runner->RunUntil([] { return Ui::ScreenManager::Instance().CurrentScreen() == "WelcomPanel"; }, 3.0));
        first.runner->RunSeconds(MEASURED_SECONDS + 6.0);  // the intro, then the music
        welcome = RenderedLevel(first.plugin->calls, MEASURED_SECONDS);
    }
    {
        Session run(folder / "run", "ode_to_joy");  // the welcome panel's first song
        run.runner->RunSeconds(MEASURED_SECONDS + 6.0);
        gameplay = RenderedLevel(run.plugin->calls, MEASURED_SECONDS);
    }
    std::printf("RMS over %.0f s: welcome music %.1f dBFS, gameplay %.1f dBFS, difference %+.1f dB\n", MEASURED_SECONDS,
                welcome, gameplay, welcome - gameplay);
    EXPECT_GT(gameplay, -40.0) << "the run sounded";
    EXPECT_NEAR(welcome, gameplay, 1.0) << "the welcome music stands out from the game's own";
}

}  // namespace
