// The audio manager on the desktop's real plug-in: the packaged piano loads in the background while
// frames run, and a played tile's notes reach the audio device.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "audio/audio_manager.h"
#include "audio/midi_player.h"
#include "platform/audio/native_audio_plugin.h"
#include "tests/support/world_fixture.h"

namespace {

using Kesto::Utils::AudioManager;
using Kesto::Utils::MidiPlayer;

class RealAudioWorld : public Testing::WorldFixture {
protected:
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }
    RealAudioWorld() { world.Services().Register<Kesto::Utils::IAudioPlugin>(&plugin); }
    ~RealAudioWorld() override { world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&plugin); }

    // Steps frames, pausing between them as a running game does, until `done` or `seconds` pass.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    Orvane::Audio::NativeAudioPlugin plugin;
};

TEST_F(RealAudioWorld, StartUpWaitsForThePianoAndATilesNotesReachTheDevice) {
    ASSERT_TRUE(plugin.HasDevice());
    std::atomic<int> loudBuffers{0};
    plugin.SetOutputObserver([&](const float* stereo, int frames) {
        for (int i = 0; i < frames * 2; ++i)
            if (std::fabs(stereo[i]) > 1e-3f) {
                ++loudBuffers;
                return;
            }
    });
    AudioManager& audio = AudioManager::Instance();
    audio.Initialize();
    ASSERT_TRUE(RunUntil([&] { return audio.Initialized(); }, 10.0));
    EXPECT_TRUE(plugin.synth_isLoaded());
    audio.FinishLoading();
    EXPECT_EQ(loudBuffers.load(), 0);

    NoteList tile(2);
    tile[0].timeAppear = 0.0f, tile[0].nodeID = 64, tile[0].volume = 0.8f;
    tile[1].timeAppear = 0.25f, tile[1].nodeID = 67, tile[1].volume = 0.8f;
    MidiPlayer::Instance().PlayPianoNotes(tile, 1.0f, true, 0.0f);
    EXPECT_TRUE(RunUntil([&] { return loudBuffers.load() > 4; },
                         10.0));  // generous: a loaded machine or a sanitizer build renders slowly
    // The second note starts 0.25 s after the first and each is released 1.5 s after it starts,
    // however few frames the device took to turn loud.
    StepFrames(150);
    EXPECT_TRUE(audio.notes.empty());
    world.RequestQuit();
    EXPECT_FALSE(plugin.synth_isLoaded());
}

}  // namespace
