#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_loaders.h"
#include "audio/midi_player.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "audio/capturing_audio_plugin.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/world_fixture.h"

namespace {

using Kesto::Utils::AudioManager;
using Kesto::Utils::CapturingAudioPlugin;
using Kesto::Utils::MidiPlayer;
using Kesto::Utils::PluginCall;

constexpr double FRAME = 1.0 / 60.0;

NoteData Note(float timeAppear, int id, float volume = 1.0f) {
    NoteData note;
    note.timeAppear = timeAppear;
    note.nodeID = id;
    note.volume = volume;
    return note;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AudioWorld : public Testing::WorldFixture {
protected:
    AudioWorld() {
        plugin.clock = [this] { return world.GetTime().RealtimeSinceStartup(); };
        world.Services().Register<Kesto::Utils::IAudioPlugin>(&plugin);
    }
    ~AudioWorld() override { world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&plugin); }

    AudioManager& Audio() { return AudioManager::Instance(); }
    MidiPlayer& Player() { return MidiPlayer::Instance(); }
    // Seconds after `start` at which each synthesizer note is to sound.
    std::vector<double> NoteOnTimes(double start) const {
        std::vector<double> times;
        for (const auto& call : plugin.Named("synth_noteOn")) times.push_back(call.due - start);
        return times;
    }
    double Now() { return world.GetTime().RealtimeSinceStartup(); }

    CapturingAudioPlugin plugin;
};

TEST_F(AudioWorld, InitializeLoadsThePianoInstrumentByItsSoundFontPath) {
    AudioManager& audio = Audio();
    audio.Initialize();
    ASSERT_EQ(plugin.calls.size(), 3u);
    EXPECT_EQ(plugin.calls[0], (PluginCall{"synth_setGain", -1, -1, -1, 1.6f}));
    EXPECT_EQ(plugin.calls[1].name, "synth_load");
    EXPECT_EQ(plugin.calls[2].name, "synth_start");
    EXPECT_EQ(std::string(plugin.loadedBytes.begin(), plugin.loadedBytes.end()),
              "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    EXPECT_EQ(audio.soundName, "GrandPiano");

    EXPECT_FALSE(audio.Initialized());
    plugin.loaded = true;
    EXPECT_TRUE(audio.Initialized());
    audio.FinishLoading();
    EXPECT_TRUE(Kesto::Utils::Synthesizer::data.empty());
}

TEST_F(AudioWorld, APluginThatFailedToLoadStillLetsStartUpFinish) {
    AudioManager& audio = Audio();
    audio.Initialize();
    EXPECT_FALSE(audio.Initialized());
    plugin.failed = true;
    EXPECT_TRUE(audio.Initialized());
}

TEST_F(AudioWorld, ReleasesEachSynthesizerNoteAfterOneAndAHalfSeconds) {
    AudioManager& audio = Audio();
    StepFrames(1);
    const double start = Now();
    audio.PlaySound(60, 0.5f);
    EXPECT_EQ(plugin.Named("synth_noteOn"), (std::vector<PluginCall>{{"synth_noteOn", 0, 60, 63, 0.0f, start}}));
    StepFrames(88);  // 1.467 s
    EXPECT_TRUE(plugin.Named("synth_noteOff").empty());
    StepFrames(3);
    const auto offs = plugin.Named("synth_noteOff");
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].key, 60);
    EXPECT_NEAR(offs[0].at - start, 1.5, FRAME + 1e-6);
    EXPECT_TRUE(audio.notes.empty());
}

TEST_F(AudioWorld, TileNotesKeepTheirRhythmScaledBySpeed) {
    struct Case {
        const char* name;
        NoteList notes;
        float ratio;
        float delay;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"three notes at ratio 1.25", {Note(8.0f, 60), Note(8.25f, 64), Note(8.5f, 67)}, 1.25f, 0.0f, {0.0, 0.2, 0.4}},
        {"dual tile's delayed note", {Note(3.0f, 72)}, 1.5f, 0.3f, {0.2}},
        {"chord sounds at once", {Note(1.0f, 60), Note(1.0f, 64), Note(1.01f, 67)}, 1.0f, 0.0f, {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        plugin.calls.clear();
        StepFrames(1);
        const double start = Now();
        Player().PlayPianoNotes(c.notes, c.ratio, true, c.delay);
        StepFrames(60);
        const auto times = NoteOnTimes(start);
        ASSERT_EQ(times.size(), c.expected.size()) << c.name;
        // Each note is placed at its own moment, not at the frame after it.
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.expected[i], 1e-5) << c.name << " note " << i;
        // ... and reaches the plug-in ahead of that moment, by less than the look-ahead and a frame.
        const auto calls = plugin.Named("synth_noteOn");
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_LE(calls[i].at, calls[i].due + 1e-6) << c.name << " note " << i;
            EXPECT_GE(calls[i].at, calls[i].due - MidiPlayer::LOOKAHEAD_SECONDS - FRAME - 1e-6)
                << c.name << " note " << i;
        }
        StepFrames(120);
    }
}

TEST_F(AudioWorld, SteadyTilePlayAllocatesNothing) {
    plugin.calls.reserve(4000);  // the recording itself must not count
    const NoteList tile = {Note(2.0f, 60), Note(2.1f, 64), Note(2.3f, 67), Note(2.3f, 72)};
    const auto playFor = [&](int tiles) {
        for (int i = 0; i < tiles; ++i) {
            Player().PlayPianoNotes(tile, 1.25f, true, 0.0f, Now());
            StepFrames(15);  // four tiles a second
        }
    };
    playFor(40);  // every list has found its room
    ::Testing::AllocCounter::Begin();
    playFor(40);
    const std::size_t allocations = ::Testing::AllocCounter::End();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(plugin.Named("synth_noteOn").size(), 80u * 4u);
}

TEST_F(AudioWorld, AbsentOrEmptyNoteListsSoundNothing) {
    Player().PlayPianoNotes(nullptr, 1.0f, true, 0.0f);
    Player().PlayPianoNotes(NoteList{}, 1.0f, true, 0.3f);
    StepFrames(30);
    EXPECT_TRUE(plugin.calls.empty());
}

TEST_F(AudioWorld, CancellingATileWithdrawsOnlyItsOwnWaitingNotes) {
    const Engine::NodeId held{1, 1}, next{2, 1};
    Player().PlayPianoNotes(NoteList{Note(0.0f, 60), Note(0.3f, 62), Note(0.6f, 64)}, 1.0f, true, 0.0f, std::nullopt,
                            held);
    Player().PlayPianoNotes(NoteList{Note(0.0f, 72), Note(0.4f, 74)}, 1.0f, true, 0.0f, std::nullopt, next);
    StepFrames(2);
    Player().CancelNotes(held);        // the finger left the long tile early
    Player().PlayPianoNote(36, 1.0f);  // and a later sound of the run still sounds
    StepFrames(60);
    std::vector<std::int16_t> keys;
    for (const PluginCall& call : plugin.Named("synth_noteOn")) keys.push_back(call.key);
    EXPECT_EQ(keys, (std::vector<std::int16_t>{60, 72, 36, 74}));
    EXPECT_EQ(Player().WaitingNotes(), 0u);
}

// A two-track MIDI file: track 0 holds the tempo, track 1 the chords {60, 64}, {62}, {65, 69, 72}.
std::shared_ptr<const std::vector<std::uint8_t>> ThreeChordSong() {
    std::vector<std::uint8_t> track1 = {0x00, 0x90, 60,   100,  0x00, 0x90, 64,   100,  0x83, 0x60, 0x80,
                                        60,   0,    0x00, 0x80, 64,   0,    0x00, 0x90, 62,   100,  0x83,
                                        0x60, 0x80, 62,   0,    0x00, 0x90, 65,   100,  0x00, 0x90, 69,
                                        100,  0x00, 0x90, 72,   100,  0x83, 0x60, 0x80, 65,   0,    0x00,
                                        0x80, 69,   0,    0x00, 0x80, 72,   0,    0x00, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> track0 = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    for (const auto* track : {&track0, &track1}) {
        const auto size = static_cast<std::uint32_t>(track->size());
        file.insert(file.end(),
                    {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                     static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
        file.insert(file.end(), track->begin(), track->end());
    }
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(file));
}

std::vector<std::vector<int>> ChordsSounded(const CapturingAudioPlugin& plugin, std::size_t from) {
    std::vector<std::vector<int>> chords;
    double last = -1.0;
    std::size_t index = 0;
    for (const auto& call : plugin.Named("synth_noteOn")) {
        if (index++ < from) continue;
        if (chords.empty() || call.at != last) chords.emplace_back();
        chords.back().push_back(call.key);
        last = call.at;
    }
    return chords;
}

TEST_F(AudioWorld, TheBackgroundSongPlaysItsChordsInAnEndlessCycle) {
    MidiPlayer& player = Player();
    player.bgMidiFile = ThreeChordSong();
    player.LoadBgSong();
    ASSERT_EQ(player.notesData.size(), 6u);
    ASSERT_EQ(player.queueNoteData.size(), 3u);

    player.PlayNextNote();  // the audio is not ready yet
    EXPECT_TRUE(plugin.calls.empty());

    plugin.loaded = true;
    for (int i = 0; i < 5; ++i) {
        player.PlayNextNote();
        StepFrames(1);
    }
    EXPECT_EQ(ChordsSounded(plugin, 0), (std::vector<std::vector<int>>{{60, 64}, {62}, {65, 69, 72}, {60, 64}, {62}}));
    for (const auto& call : plugin.Named("synth_noteOn")) EXPECT_EQ(call.velocity, 101);  // volume 0.8
}

TEST_F(AudioWorld, MuteSfxSilencesOnlyTheMenuPiano) {
    plugin.loaded = true;
    MidiPlayer& player = Player();
    player.bgMidiFile = ThreeChordSong();
    player.LoadBgSong();
    Audio().SetMuteSFX(true);
    player.PlayNextNote();
    EXPECT_TRUE(plugin.calls.empty());
    player.PlayPianoNotes(NoteList{Note(0.0f, 70)}, 1.0f, true, 0.0f);
    player.PlayPianoNote(36, 1.0f);
    EXPECT_EQ(plugin.Named("synth_noteOn").size(), 2u);

    Audio().SetMuteSFX(false);
    player.PlayNextNote();
    EXPECT_EQ(plugin.Named("synth_noteOn").back().key, 64);  // the first chord, not a later one
}

TEST_F(AudioWorld, ABackgroundSongThatIsNoMidiFileLeavesTheQueueEmpty) {
    Engine::LogCapture log;
    MidiPlayer& player = Player();
    player.bgMidiFile =
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'});
    player.LoadBgSong();
    EXPECT_TRUE(player.queueNoteData.empty());
    plugin.loaded = true;
    player.PlayNextNote();
    EXPECT_TRUE(plugin.calls.empty());
}

TEST_F(AudioWorld, PauseResumeAndQuitReachTheBackEndInUse) {
    AudioManager& audio = Audio();
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    audio.mode = AudioManager::Mode::SOUND_POOL;
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    audio.mode = AudioManager::Mode::SOUND_FONT;
    plugin.throwOnStop = true;
    Engine::LogCapture log;
    world.RequestQuit();
    std::vector<std::string> names;
    for (const auto& call : plugin.calls) names.push_back(call.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"synth_pause", "synth_resume", "pool_pause", "pool_resume", "synth_stop"}));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "synth_stop ex"));
}

TEST_F(AudioWorld, SoundPoolModeLoadsThePackOfTheDeviceRate) {
    const auto assets = world.GetResources().Root() / "Audio";
    struct Case {
        int rate;
        const char* pack;
    };
    for (const Case& c : {Case{48000, "PianoKeysMp3_48000Hz.bytes"}, Case{44100, "PianoKeysMp3_44100Hz.bytes"},
                          Case{96000, "PianoKeysMp3_44100Hz.bytes"}}) {
        plugin.sampleRate = c.rate;
        AudioManager& audio = Audio();
        audio.mode = AudioManager::Mode::SOUND_POOL;
        audio.Initialize();
        EXPECT_EQ(plugin.loadedBytes, ReadFile(assets / c.pack)) << c.rate;
        EXPECT_EQ(audio.soundName, "Default");
        audio.FinishLoading();
        EXPECT_TRUE(Kesto::Utils::AndroidNativeAudio::pianoData.empty());
    }
    plugin.calls.clear();
    Audio().PlaySound(72, 0.5f);
    EXPECT_EQ(plugin.calls, (std::vector<PluginCall>{{"pool_play", -1, 72, -1, 0.5f, plugin.calls[0].at}}));
}

// Without packaged audio data the game logs why, runs silent, and start-up does not wait for it.
TEST(AudioManagerWithoutData, MissingInstrumentOrPackIsReportedAndInitializedTurnsTrue) {
    const auto emptyAssets = std::filesystem::temp_directory_path() / ("orvane_no_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(emptyAssets);
    for (const auto mode : {AudioManager::Mode::SOUND_FONT, AudioManager::Mode::SOUND_POOL}) {
        Engine::WorldOptions options;
        options.assetsRoot = emptyAssets;
        Engine::World world(options);
        CapturingAudioPlugin plugin;
        world.Services().Register<Kesto::Utils::IAudioPlugin>(&plugin);
        Engine::LogCapture log;
        AudioManager& audio = AudioManager::Instance();
        audio.mode = mode;
        audio.Initialize();
        EXPECT_TRUE(audio.Initialized());
        EXPECT_TRUE(plugin.Named("synth_load").empty());
        EXPECT_TRUE(plugin.Named("pool_loadMp3s").empty());
        if (mode == AudioManager::Mode::SOUND_FONT) {
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Cannot find the piano instrument Audio/GrandPiano"));
            EXPECT_EQ(plugin.Named("synth_start").size(), 1u);
        } else {
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Cannot find sound pool data"));
        }
        audio.PlaySound(60, 1.0f);  // still accepted, and harmless
        world.Services().Unregister<Kesto::Utils::IAudioPlugin>(&plugin);
    }
    std::filesystem::remove_all(emptyAssets);
}

TEST(AudioManagerWithoutData, WithoutAPluginTheGameRunsSilent) {
    Engine::World world;
    Engine::LogCapture log;
    AudioManager& audio = AudioManager::Instance();
    audio.Initialize();
    audio.PlaySound(60, 1.0f);
    world.Step();
    EXPECT_FALSE(audio.Initialized());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "No audio plug-in"));
}

}  // namespace
