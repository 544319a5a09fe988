// Hot paths of the note audio: one device buffer of the synthesizer with 32 notes sounding, and the
// main-thread cost of sounding and releasing notes.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/note_output.h"
#include "audio/note_schedule.h"
#include "platform/audio/note_placement.h"
#include "platform/audio/synth_engine.h"

namespace {

void SynthBuffer32Notes(benchmark::State& state) {
    std::string error;
    auto synth = Orvane::Audio::SynthEngine::Create("/usr/share/sounds/sf2/FluidR3_GM.sf2", {}, error);
    if (!synth) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int frames = static_cast<int>(state.range(0));
    for (int n = 0; n < 32; ++n) synth->NoteOn(n % 8, 36 + (n * 7) % 60, 100);
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    for (auto _ : state) {
        synth->Render(stereo.data(), frames);
        benchmark::DoNotOptimize(stereo.data());
    }
    state.counters["voices"] = synth->ActiveVoices();
    state.counters["core_fraction"] =
        benchmark::Counter(static_cast<double>(frames) / synth->SampleRate(),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SynthBuffer32Notes)->Arg(128)->Arg(256);

void PlayAndReleaseTileNotes(benchmark::State& state) {
    Kesto::Utils::SilentAudioPlugin plugin;
    Kesto::Utils::NoteOutput output(plugin);
    NoteList tile(4);
    for (int i = 0; i < 4; ++i) tile[static_cast<std::size_t>(i)] = {0.1f * i, 60 + i, 0.0f, 0, 0, 0.8f};
    double now = 0.0;
    for (auto _ : state) {
        for (const auto& note : Kesto::Utils::ScheduleTileNotes(tile, 1.25f, true, 0.0f))
            if (note.immediate) output.PlaySound(note.id, note.volume, now);
        now += 1.0 / 60.0;
        output.ReleaseDueNotes(now);
    }
}
BENCHMARK(PlayAndReleaseTileNotes);

// The audio thread's share of placing notes: a 128-frame buffer with `range(0)` notes arriving for it
// and as many still waiting for later buffers, rendered in pieces around them (the rendering itself left out).
void PlaceNotesInABuffer(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Orvane::Audio::NoteEventRing<1024> ring;
    Orvane::Audio::NotePlacement placement;
    constexpr std::int64_t PERIOD = 2'666'667;
    std::int64_t bufferStart = 1'000'000'000;
    std::uint32_t sequence = 0;
    int pieces = 0;
    for (auto _ : state) {
        for (int n = 0; n < notes; ++n) {
            Orvane::Audio::NoteEvent event;
            event.key = static_cast<std::int16_t>(60 + n);
            event.queuedNs = bufferStart;
            // Half land in this buffer, half a buffer later.
            event.dueNs = bufferStart - PERIOD + (n % 2 == 0 ? PERIOD * n / (2 * notes) : PERIOD);
            event.sequence = sequence++;
            ring.Push(event);
        }
        placement.Run(
            ring, bufferStart, 128, 48000.0, PERIOD, [&](int, int) { ++pieces; }, [](const auto&, int) {});
        bufferStart += PERIOD;
    }
    benchmark::DoNotOptimize(pieces);
    state.counters["waiting"] = static_cast<double>(placement.Waiting());
}
BENCHMARK(PlaceNotesInABuffer)->Arg(2)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
