#include "song/tile_set_writer.h"

#include <type_traits>

#include "engine/json.h"

namespace Kesto::Orvane {
namespace {

using Engine::Json::TextWriter;

template <typename E>
long long Underlying(E value) {
    return static_cast<long long>(static_cast<std::underlying_type_t<E>>(value));
}

void WriteSong(TextWriter& out, const SongDataModel& song) {
    out.BeginObject();
    out.Key("ID").Integer(song.ID);
    out.Key("name").String(song.name);
    out.Key("author").String(song.author);
    out.Key("songURL").String(song.songURL);
    out.Key("storeID").String(song.storeID);
    out.Key("version").Integer(song.version);
    out.Key("pricePrimary").Integer(song.pricePrimary);
    out.Key("starsToUnlock").Integer(song.starsToUnlock);
    out.Key("maxBPM").Float(song.maxBPM);
    out.Key("tickPerTile").Integer(song.tickPerTile);
    out.Key("speedModifier").Float(song.speedModifier);
    out.Key("speedPerStar").BeginArray();
    if (song.speedPerStar)
        for (const float speed : *song.speedPerStar) out.Float(speed);
    out.EndArray();
    out.Key("type").Integer(Underlying(song.type));
    out.EndObject();
}

void WriteNote(TextWriter& out, const NoteData& note) {
    out.BeginObject();
    out.Key("timeAppear").Float(note.timeAppear);
    out.Key("nodeID").Integer(note.nodeID);
    out.Key("duration").Float(note.duration);
    out.Key("durationInTick").Integer(note.durationInTick);
    out.Key("tickAppear").Integer(note.tickAppear);
    out.Key("volume").Float(note.volume);
    out.EndObject();
}

void WriteTile(TextWriter& out, const TileData& tile) {
    out.BeginObject();
    out.Key("notes").BeginArray();
    for (const NoteData& note : tile.notes) WriteNote(out, note);
    out.EndArray();
    out.Key("type").Integer(Underlying(tile.type));
    out.Key("subType").Integer(Underlying(tile.subType));
    out.Key("soundDelay").Float(tile.soundDelay);
    out.Key("startTime").Float(tile.startTime);
    out.Key("startTimeInTicks").Float(tile.startTimeInTicks);
    out.Key("durationInTicks").Integer(tile.durationInTicks);
    out.Key("duration").Float(tile.duration);
    out.Key("score").Integer(tile.score);
    out.EndObject();
}

}  // namespace

std::string WriteTileSet(const SongTileData& tiles) {
    std::string text;
    // About 200 bytes a tile with one note: one allocation for most songs.
    text.reserve(512 + (tiles.titledata ? tiles.titledata->size() * 256 : 0));
    TextWriter out(text);
    out.BeginObject();
    out.Key("songDataModel");
    WriteSong(out, tiles.songDataModel ? *tiles.songDataModel : SongDataModel{});
    out.Key("titledata").BeginArray();
    if (tiles.titledata)
        for (const TileData& tile : *tiles.titledata) WriteTile(out, tile);
    out.EndArray();
    out.Key("BPM").Float(tiles.BPM);
    out.Key("tickPerQuarterNote").Integer(tiles.tickPerQuarterNote);
    out.Key("denominator").Integer(tiles.denominator);
    out.EndObject();
    return text;
}

}  // namespace Kesto::Orvane
