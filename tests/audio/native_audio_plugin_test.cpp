#include "platform/audio/native_audio_plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/resources.h"
#include "platform/audio/click_voice.h"
#include "platform/audio/piano_key_pack.h"
#include "platform/audio/sample_mixer.h"
#include "platform/audio/synth_engine.h"
#include "tests/audio/pitch_analysis.h"

namespace {

using namespace Orvane::Audio;
using AudioTest::KeyFrequency;
using AudioTest::Rms;
using AudioTest::Semitones;
using AudioTest::StrongestFrequency;

const std::string SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

std::filesystem::path AssetsFolder() { return Engine::FindAssetsRoot(""); }

// Audio runs without a sound card, on the timer-driven dummy device, unless the caller chose a driver.
const bool dummyAudio = [] { return ::setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitFor(const std::function<bool()>& done, double seconds = 10.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The left channel of `seconds` rendered in device-sized blocks.
std::vector<float> RenderMono(SynthEngine& synth, double seconds) {
    std::vector<float> block(256 * 2), mono;
    const int total = static_cast<int>(seconds * synth.SampleRate());
    for (int done = 0; done < total; done += 256) {
        synth.Render(block.data(), 256);
        for (int f = 0; f < 256; ++f) mono.push_back(block[2 * f]);
    }
    return mono;
}

TEST(SynthEngine, ARenderedNoteSoundsAtTheKeysPitch) {
    std::string error;
    auto synth = SynthEngine::Create(SOUND_FONT, SynthOptions{}, error);
    ASSERT_TRUE(synth) << error;
    for (const int key : {57, 60, 69, 76, 84, 96}) {
        synth->NoteOn(0, key, 100);
        const std::vector<float> mono = RenderMono(*synth, 0.4);
        synth->NoteOff(0, key);
        RenderMono(*synth, 1.0);  // let the release and the reverb die away
        EXPECT_GT(Rms(mono), 0.01) << "key " << key;
        const double peak = StrongestFrequency(mono, 48000.0, 40.0, 4000.0);
        EXPECT_NEAR(Semitones(peak, KeyFrequency(key)), 0.0, 0.3) << "key " << key << " peaked at " << peak << " Hz";
    }
}

TEST(SynthEngine, LouderVelocityGivesALouderNoteAndSilenceWithoutNotes) {
    std::string error;
    auto synth = SynthEngine::Create(SOUND_FONT, SynthOptions{}, error);
    ASSERT_TRUE(synth) << error;
    EXPECT_LT(Rms(RenderMono(*synth, 0.1)), 1e-6);
    synth->NoteOn(1, 60, 40);
    const double soft = Rms(RenderMono(*synth, 0.2));
    synth->NoteOff(1, 60);
    RenderMono(*synth, 1.5);
    synth->NoteOn(1, 60, 120);
    const double loud = Rms(RenderMono(*synth, 0.2));
    EXPECT_GT(loud, soft * 1.5);
}

TEST(SynthEngine, EveryNoteChannelHoldsThePianoAtOnce) {
    std::string error;
    auto synth = SynthEngine::Create(SOUND_FONT, SynthOptions{}, error);
    ASSERT_TRUE(synth) << error;
    for (int channel = 0; channel < SynthEngine::NOTE_CHANNELS; ++channel) synth->NoteOn(channel, 60 + channel, 100);
    RenderMono(*synth, 0.05);
    EXPECT_GE(synth->ActiveVoices(), SynthEngine::NOTE_CHANNELS);
    for (int channel = 0; channel < SynthEngine::NOTE_CHANNELS; ++channel) synth->NoteOff(channel, 60 + channel);
    RenderMono(*synth, 3.0);
    EXPECT_EQ(synth->ActiveVoices(), 0);
}

TEST(SynthEngine, TheDrumChannelPlaysTheDrumKitNotThePiano) {
    std::string error;
    auto synth = SynthEngine::Create(SOUND_FONT, SynthOptions{}, error);
    ASSERT_TRUE(synth) << error;
    // A closed hi-hat is over within a second while the piano's key 42 still rings.
    synth->NoteOn(SynthEngine::DRUM_CHANNEL, 42, 110);
    const double hit = Rms(RenderMono(*synth, 0.1));
    EXPECT_GT(hit, 1e-4);
    RenderMono(*synth, 0.9);
    const double drumAfter = Rms(RenderMono(*synth, 0.1));
    synth->NoteOff(SynthEngine::DRUM_CHANNEL, 42);
    RenderMono(*synth, 2.0);
    synth->NoteOn(0, 42, 110);
    RenderMono(*synth, 1.0);
    const double pianoAfter = Rms(RenderMono(*synth, 0.1));
    EXPECT_LT(drumAfter, hit * 0.05);
    EXPECT_GT(pianoAfter, drumAfter * 10.0);
}

TEST(SynthEngine, RejectsFilesThatAreNoSoundFont) {
    const auto folder = std::filesystem::temp_directory_path() / ("orvane_synth_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "fake.sf2") << "RIFF....not a sound font";
    for (const std::string& path : {SOUND_FONT + ".missing", (folder / "fake.sf2").string(), std::string()}) {
        std::string error;
        EXPECT_FALSE(SynthEngine::Create(path, SynthOptions{}, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    std::filesystem::remove_all(folder);
}

TEST(NativeAudioPlugin, LoadsInTheBackgroundAndSoundsNotesOnTheDevice) {
    NativeAudioPlugin plugin;
    ASSERT_TRUE(plugin.HasDevice());
    EXPECT_EQ(plugin.android_nativeSampleRate(), 48000);
    EXPECT_LE(plugin.BufferFrames(), 256);

    std::atomic<int> loudBuffers{0};
    plugin.SetOutputObserver([&](const float* stereo, int frames) {
        for (int i = 0; i < frames * 2; ++i)
            if (std::fabs(stereo[i]) > 1e-3f) {
                ++loudBuffers;
                return;
            }
    });
    plugin.synth_setGain(1.6f);
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()),
                      static_cast<std::int32_t>(SOUND_FONT.size()), true);
    plugin.synth_start();
    ASSERT_TRUE(WaitFor([&] { return plugin.synth_isLoaded(); }));
    EXPECT_FALSE(plugin.synth_hasFailed());
    EXPECT_EQ(loudBuffers.load(), 0);

    plugin.synth_noteOn(7, 64, 100);
    EXPECT_TRUE(WaitFor([&] { return loudBuffers.load() > 2; }, 2.0));
    plugin.synth_noteOff(7, 64);

    plugin.synth_pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int whilePaused = loudBuffers.load();
    plugin.synth_noteOn(0, 64, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(loudBuffers.load(), whilePaused);
    plugin.synth_resume();
    EXPECT_TRUE(WaitFor([&] { return loudBuffers.load() > whilePaused; }, 2.0));
    plugin.synth_stop();
    EXPECT_FALSE(plugin.synth_isLoaded());
}

TEST(NativeAudioPlugin, AMissingInstrumentFailsLoudlyAndStaysSilent) {
    Engine::LogCapture log;
    NativeAudioPlugin plugin;
    const std::string missing = "/nonexistent/GrandPiano.sf2";
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(missing.data()), static_cast<std::int32_t>(missing.size()),
                      true);
    plugin.synth_start();
    ASSERT_TRUE(WaitFor([&] { return plugin.synth_hasFailed(); }));
    EXPECT_FALSE(plugin.synth_isLoaded());
    plugin.synth_noteOn(0, 60, 100);  // no instrument: nothing to do, and no crash
    plugin.synth_noteOff(0, 60);
    plugin.synth_stop();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Cannot load the piano instrument"));
}

TEST(NativeAudioPlugin, NotesOutsideTheChannelsAndKeysAreIgnored) {
    NativeAudioPlugin plugin({48000, 256, false, SynthOptions{}});
    plugin.synth_load(reinterpret_cast<const std::uint8_t*>(SOUND_FONT.data()),
                      static_cast<std::int32_t>(SOUND_FONT.size()), false);
    ASSERT_TRUE(plugin.synth_isLoaded());
    for (const auto& [channel, key] :
         std::vector<std::pair<int, int>>{{-1, 60}, {8, 60}, {0, -5}, {0, 128}, {99999, 99999}}) {
        plugin.synth_noteOn(channel, key, 100);
        plugin.synth_noteOff(channel, key);
    }
    plugin.synth_noteOn(0, 60, 1000);  // velocity beyond 127 plays at 127
}

// ---- key sample packs and the pool ----

std::vector<float> Sine(double frequency, double rate, double seconds, float amplitude = 0.5f) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude *
                 static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return out;
}

TEST(PianoKeyPack, RoundTripKeepsKeysLengthsAndPitch) {
    std::string error;
    const auto bytes =
        EncodePianoKeyPack(44100, {{57, Sine(220.0, 44100, 0.5)}, {69, Sine(440.0, 44100, 0.25)}}, 0.3f, error);
    ASSERT_FALSE(bytes.empty()) << error;
    PianoKeyPack pack;
    ASSERT_TRUE(DecodePianoKeyPack(bytes, pack, error)) << error;
    EXPECT_EQ(pack.sampleRate, 44100u);
    ASSERT_EQ(pack.keys.size(), 2u);
    EXPECT_NEAR(static_cast<double>(pack.keys.at(57).pcm.size()), 0.5 * 44100, 10.0);
    EXPECT_NEAR(static_cast<double>(pack.keys.at(69).pcm.size()), 0.25 * 44100, 10.0);
    std::vector<float> decoded;
    for (auto s : pack.keys.at(69).pcm) decoded.push_back(s / 32768.0f);
    EXPECT_NEAR(Semitones(StrongestFrequency(decoded, 44100, 100, 2000), 440.0), 0.0, 0.1);
}

TEST(PianoKeyPack, MalformedPacksAreRejected) {
    std::string error;
    const auto good = EncodePianoKeyPack(48000, {{60, Sine(261.6, 48000, 0.2)}}, 0.0f, error);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"absurd sample rate", [](auto& b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }},
        {"key table cut off", [](auto& b) { b.resize(16); }},
        {"more keys than the table holds",
         [](auto& b) {
             b[8] = 0xFF;
             b[9] = 0xFF;
         }},
        {"offset past the end", [](auto& b) { b[16] = b[17] = b[18] = 0xFF; }},
        {"size past the end", [](auto& b) { b[20] = b[21] = b[22] = 0x7F; }},
        {"recording cut short",
         [](auto& b) {
             b[20] = 40;
             b[21] = b[22] = b[23] = 0;
         }},
        {"recording corrupt",
         [](auto& b) {
             for (std::size_t i = 24; i < 80; ++i) b[i] ^= 0x5A;
         }},
        {"note number above 127", [](auto& b) { b[12] = 200; }},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        PianoKeyPack pack;
        pack.sampleRate = 1;
        EXPECT_FALSE(DecodePianoKeyPack(bytes, pack, error)) << c.name;
        EXPECT_TRUE(pack.keys.empty()) << c.name;
        EXPECT_EQ(pack.sampleRate, 0u) << c.name;
    }
}

TEST(PianoKeyPack, ThePackagedPacksHoldEveryPianoKeyAtTheirRate) {
    for (const std::uint32_t rate : {44100u, 48000u}) {
        const auto file = AssetsFolder() / "Audio" / ("PianoKeysMp3_" + std::to_string(rate) + "Hz.bytes");
        const auto bytes = ReadFile(file);
        PianoKeyPack pack;
        std::string error;
        ASSERT_TRUE(DecodePianoKeyPack(bytes, pack, error)) << file << ": " << error;
        EXPECT_EQ(pack.sampleRate, rate);
        ASSERT_EQ(pack.keys.size(), 88u) << file;
        EXPECT_EQ(pack.keys.begin()->first, 21);
        EXPECT_EQ(pack.keys.rbegin()->first, 108);
        for (const auto& [key, sample] : pack.keys) EXPECT_GE(sample.pcm.size(), rate * 19 / 10) << "key " << key;
        std::vector<float> c5;
        for (std::size_t i = 0; i < rate / 5; ++i) c5.push_back(pack.keys.at(72).pcm[i] / 32768.0f);
        EXPECT_NEAR(Semitones(StrongestFrequency(c5, rate, 40.0, 4000.0), KeyFrequency(72)), 0.0, 0.3) << file;
    }
}

TEST(SampleMixer, PlaysKeysAtTheirVolumeResamplesAndLimitsVoices) {
    auto pack = std::make_shared<PianoKeyPack>();
    pack->sampleRate = 24000;
    pack->keys[60].pcm.assign(2400, 16384);  // 0.1 s of a constant half-scale level
    SampleMixer mixer(pack, 48000);
    EXPECT_FALSE(mixer.Play(61, 1.0f));
    ASSERT_TRUE(mixer.Play(60, 0.5f));
    std::vector<float> out(2 * 8000, 0.0f);
    mixer.MixInto(out.data(), 8000);
    EXPECT_NEAR(out[0], 0.25f, 1e-4);
    EXPECT_NEAR(out[1], 0.25f, 1e-4);
    // 2,400 frames at half the output rate last about 4,800 output frames.
    EXPECT_NEAR(out[2 * 4790], 0.25f, 1e-4);
    EXPECT_EQ(out[2 * 4810], 0.0f);
    EXPECT_EQ(mixer.ActiveVoices(), 0);

    for (int i = 0; i < SampleMixer::MAX_VOICES + 6; ++i) mixer.Play(60, 1.0f);
    EXPECT_EQ(mixer.ActiveVoices(), SampleMixer::MAX_VOICES);
}

TEST(NativeAudioPlugin, ThePackagedPoolPlaysAKeyAtItsPitchOnTheDevice) {
    NativeAudioPlugin plugin;
    const int rate = plugin.android_nativeSampleRate();
    const auto file =
        AssetsFolder() / "Audio" / (rate == 48000 ? "PianoKeysMp3_48000Hz.bytes" : "PianoKeysMp3_44100Hz.bytes");
    const auto bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    plugin.pool_loadMp3s(bytes.data(), static_cast<std::int32_t>(bytes.size()), true);
    ASSERT_TRUE(WaitFor([&] { return plugin.pool_isLoaded(); }));

    std::mutex mutex;
    std::vector<float> recorded;
    plugin.SetOutputObserver([&](const float* stereo, int frames) {
        std::lock_guard lock(mutex);
        for (int f = 0; f < frames; ++f) recorded.push_back(stereo[2 * f]);
    });
    EXPECT_FALSE(plugin.pool_play(10, 1.0f));  // below the keyboard
    EXPECT_TRUE(plugin.pool_play(69, 1.0f));
    ASSERT_TRUE(WaitFor(
        [&] {
            std::lock_guard lock(mutex);
            return recorded.size() > 48000u * 3 / 10;
        },
        3.0));
    plugin.SetOutputObserver(nullptr);
    std::vector<float> note;
    for (float s : recorded)
        if (!note.empty() || std::fabs(s) > 1e-3f) note.push_back(s);
    note.resize(std::min<std::size_t>(note.size(), 9600));
    ASSERT_GT(Rms(note), 0.01);
    EXPECT_NEAR(Semitones(StrongestFrequency(note, rate, 40.0, 4000.0), 440.0), 0.0, 0.3);

    EXPECT_TRUE(plugin.pool_pause());
    EXPECT_TRUE(plugin.pool_resume());
}

TEST(NativeAudioPlugin, ABrokenPackFailsLoudlyAndThePoolStaysSilent) {
    Engine::LogCapture log;
    NativeAudioPlugin plugin({48000, 256, false, SynthOptions{}});
    const std::vector<std::uint8_t> junk(64, 0x42);
    plugin.pool_loadMp3s(junk.data(), static_cast<std::int32_t>(junk.size()), true);
    ASSERT_TRUE(WaitFor([&] { return plugin.pool_hasFailed(); }));
    EXPECT_FALSE(plugin.pool_isLoaded());
    EXPECT_FALSE(plugin.pool_play(60, 1.0f));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Cannot load sound pool data"));
}

}  // namespace

namespace {

TEST(ClickVoice, AShortSoftTickWithoutLowEndThatSpansBuffers) {
    ClickVoice click(48000.0);
    const std::vector<float>& shape = click.Shape();
    EXPECT_EQ(shape.size(), 1440u);  // 30 ms
    float peak = 0.0f;
    for (float v : shape) peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(peak, 1.0f);
    EXPECT_LT(std::fabs(shape.back()), 0.01f) << "it has died away at its end";
    EXPECT_GT(StrongestFrequency(shape, 48000.0, 50.0, 8000.0), 1000.0) << "a tick, not a thump";

    // Started at frame 100 of a 128-frame buffer at half volume: it sounds from there on, both sides
    // alike, goes on in the next buffers and then is silent.
    std::vector<float> first(256, 0.0f);
    click.Start(0.5f, 100);
    click.MixInto(first.data(), 128);
    for (int f = 0; f < 100; ++f) ASSERT_EQ(first[2 * f], 0.0f) << f;
    float loudest = 0.0f;
    for (int i = 0; i < 256; ++i) loudest = std::max(loudest, std::fabs(first[i]));
    EXPECT_GT(loudest, 0.0f);
    EXPECT_EQ(first[2 * 120], first[2 * 120 + 1]);
    int buffers = 1;
    while (click.IsSounding() && buffers < 100) {
        std::vector<float> next(256, 0.0f);
        click.MixInto(next.data(), 128);
        for (float v : next) loudest = std::max(loudest, std::fabs(v));
        ++buffers;
    }
    EXPECT_EQ(buffers, 1 + (1440 - 28 + 127) / 128);
    EXPECT_NEAR(loudest, 0.5f, 0.01f);
}

TEST(NativeAudioPlugin, TheMenuClickReachesTheDeviceShortAndSoft) {
    NativeAudioPlugin plugin;
    ASSERT_TRUE(plugin.HasDevice());
    std::mutex lock;
    std::vector<float> heard;
    plugin.SetOutputObserver([&](const float* stereo, int frames) {
        std::lock_guard guard(lock);
        heard.insert(heard.end(), stereo, stereo + 2 * frames);
    });
    plugin.synth_start();  // the device runs while the game's sound is on
    plugin.ui_click(0.5f);
    const auto loudFrames = [&] {
        std::lock_guard guard(lock);
        int n = 0;
        for (std::size_t i = 0; i + 1 < heard.size(); i += 2) n += std::fabs(heard[i]) > 1e-3f;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return loudFrames() > 0; }, 2.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    plugin.SetOutputObserver(nullptr);
    float peak = 0.0f;
    for (float v : heard) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.5f);
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(loudFrames(), static_cast<int>(ClickVoice::SECONDS * 48000.0)) << "a tick, not a tone";
    plugin.synth_stop();
}

}  // namespace
