#include "audio/note_output.h"

#include <gtest/gtest.h>

#include "audio/capturing_audio_plugin.h"

namespace {

using Kesto::Utils::AudioMode;
using Kesto::Utils::CapturingAudioPlugin;
using Kesto::Utils::NoteOutput;
using Kesto::Utils::PluginCall;

TEST(NoteOutput, NotesRotateOverEightChannelsAndAreHeldForTheirRelease) {
    CapturingAudioPlugin plugin;
    NoteOutput output(plugin);
    for (int i = 0; i < 9; ++i) output.PlaySound(60 + i, 1.0f, 10.0 + i * 0.1);

    const auto ons = plugin.Named("synth_noteOn");
    ASSERT_EQ(ons.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ons[i].channel, i % 8) << "note " << i;
        EXPECT_EQ(ons[i].key, 60 + i);
    }
    EXPECT_EQ(output.channel, 1);
    ASSERT_EQ(output.notes.size(), 9u);
    EXPECT_EQ(output.notes[8].channel, 0);
    EXPECT_FLOAT_EQ(output.notes[0].time, 11.5f);
}

TEST(NoteOutput, VelocityIsVolumeTimes127Truncated) {
    struct Case {
        float volume;
        int velocity;
    };
    const Case cases[] = {{0.5f, 63}, {1.0f, 127}, {0.0f, 0}, {0.999f, 126}, {0.8f, 101}, {1.5f, 127}, {-0.2f, 0}};
    for (const Case& c : cases) {
        CapturingAudioPlugin plugin;
        NoteOutput output(plugin);
        output.PlaySound(48, c.volume, 0.0);
        ASSERT_EQ(plugin.calls.size(), 1u);
        EXPECT_EQ(plugin.calls[0].velocity, c.velocity) << "volume " << c.volume;
    }
}

TEST(NoteOutput, ReleasesEachNoteOneAndAHalfSecondsAfterItStarted) {
    CapturingAudioPlugin plugin;
    NoteOutput output(plugin);
    output.PlaySound(60, 1.0f, 0.0);
    output.PlaySound(62, 1.0f, 1.0);
    output.PlaySound(64, 1.0f, 0.25);

    output.ReleaseDueNotes(1.49);
    EXPECT_TRUE(plugin.Named("synth_noteOff").empty());

    output.ReleaseDueNotes(1.75);
    EXPECT_EQ(plugin.Named("synth_noteOff"),
              (std::vector<PluginCall>{{"synth_noteOff", 0, 60}, {"synth_noteOff", 2, 64}}));
    ASSERT_EQ(output.notes.size(), 1u);
    EXPECT_EQ(output.notes[0].key, 62);

    output.ReleaseDueNotes(2.5);
    EXPECT_EQ(plugin.Named("synth_noteOff").back(), (PluginCall{"synth_noteOff", 1, 62}));
    EXPECT_TRUE(output.notes.empty());
}

TEST(NoteOutput, SamplePoolPlaysTheKeyAndKeepsNoReleaseList) {
    CapturingAudioPlugin plugin;
    NoteOutput output(plugin);
    output.mode = AudioMode::SOUND_POOL;
    output.PlaySound(72, 0.5f, 0.0);
    output.ReleaseDueNotes(5.0);
    EXPECT_EQ(plugin.calls, (std::vector<PluginCall>{{"pool_play", -1, 72, -1, 0.5f}}));
    EXPECT_TRUE(output.notes.empty());
    EXPECT_EQ(output.channel, 0);
}

TEST(NoteOutput, DrumNotesSoundOnTheDrumChannelWithTheSynthesizerOnly) {
    CapturingAudioPlugin plugin;
    NoteOutput output(plugin);
    output.PlaySound(60, 1.0f, 0.0);
    output.PlaySound(DRUM_NOTE_BASE + 38, 1.0f, 0.0);  // a snare between two piano notes
    output.PlaySound(62, 1.0f, 0.0);
    const auto ons = plugin.Named("synth_noteOn");
    ASSERT_EQ(ons.size(), 3u);
    EXPECT_EQ(ons[1].channel, NoteOutput::DRUM_CHANNEL);
    EXPECT_EQ(ons[1].key, 38);
    EXPECT_EQ(ons[2].channel, 1);  // the piano's rotation skips no channel for the drum
    output.ReleaseDueNotes(5.0);
    const auto offs = plugin.Named("synth_noteOff");
    ASSERT_EQ(offs.size(), 3u);
    EXPECT_EQ(offs[1].channel, NoteOutput::DRUM_CHANNEL);
    EXPECT_EQ(offs[1].key, 38);

    // The piano samples have no drums; a key past the kit is no note at all.
    CapturingAudioPlugin pool;
    NoteOutput samples(pool);
    samples.mode = AudioMode::SOUND_POOL;
    samples.PlaySound(DRUM_NOTE_BASE + 38, 1.0f, 0.0);
    output.PlaySound(DRUM_NOTE_BASE + 128, 1.0f, 6.0);
    EXPECT_TRUE(pool.calls.empty());
    EXPECT_EQ(plugin.Named("synth_noteOn").size(), 3u);
}

}  // namespace
