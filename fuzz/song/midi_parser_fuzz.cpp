// MIDI note extraction on arbitrary bytes: never reads outside the buffer, and every note it returns is
// well formed.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/log.h"
#include "song/midi_parser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiData midi;
    std::string error;
    const std::int32_t result = Kesto::Orvane::MidiParser::ParseNotesData(std::span(data, size), midi, nullptr, &error);
    if (result != 0) {
        if (error.empty() || !midi.notesData.empty()) std::abort();
        return 0;
    }
    if (midi.deltaTickPerQuarterNote < 1.0f) std::abort();
    for (const auto& [track, notes] : midi.notesData) {
        for (const NoteData& note : notes) {
            if (note.nodeID < 0 || note.nodeID > 127 || note.durationInTick < 0 || note.duration < 0.0f ||
                !(note.volume > 0.0f && note.volume <= 1.0f) || note.timeAppear < 0.0f)
                std::abort();
        }
    }
    return 0;
}
