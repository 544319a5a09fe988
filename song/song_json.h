#pragma once
// Plain-record JSON of the song records: keys are the field names in declaration order, enumerations
// their integer values, floats the shortest text that reads back the same 32-bit value.
//
// Shared records and lists (shared_ptr) are written as their content; an absent one is written as the
// default record or an empty list. On reading, a present value makes a new record or list; a missing or
// null member leaves the pointer absent. The song's speed table reads an empty array as absent.

#include <memory>

#include "engine/json.h"
#include "song/song_data_model.h"

ORVANE_JSON_RECORD(NoteData, timeAppear, nodeID, duration, durationInTick, tickAppear, volume)

void OrvaneJsonWrite(Engine::Json::Value& json, const std::shared_ptr<NoteList>& notes);
bool OrvaneJsonRead(const Engine::Json::Value& json, std::shared_ptr<NoteList>& notes,
                    Engine::Json::Detail::ReadContext& context);

namespace Kesto::Orvane {

// Written by hand rather than with ORVANE_JSON_RECORD because the speed table is a shared, nullable list.
void OrvaneJsonWrite(Engine::Json::Value& json, const SongDataModel& song);
bool OrvaneJsonRead(const Engine::Json::Value& json, SongDataModel& song, Engine::Json::Detail::ReadContext& context);

void OrvaneJsonWrite(Engine::Json::Value& json, const std::shared_ptr<SongDataModel>& song);
bool OrvaneJsonRead(const Engine::Json::Value& json, std::shared_ptr<SongDataModel>& song,
                    Engine::Json::Detail::ReadContext& context);
void OrvaneJsonWrite(Engine::Json::Value& json, const std::shared_ptr<TileList>& tiles);
bool OrvaneJsonRead(const Engine::Json::Value& json, std::shared_ptr<TileList>& tiles,
                    Engine::Json::Detail::ReadContext& context);

ORVANE_JSON_RECORD(TileData, notes, type, subType, soundDelay, startTime, startTimeInTicks, durationInTicks, duration,
                   score)
ORVANE_JSON_RECORD(SongTileData, songDataModel, titledata, BPM, tickPerQuarterNote, denominator)
ORVANE_JSON_RECORD(LevelDataModel, songData, playbackData, noteData, BPM, tickPerQuarterNote, denominator)

}  // namespace Kesto::Orvane
