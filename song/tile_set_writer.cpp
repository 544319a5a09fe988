#include "song/tile_set_writer.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "engine/json.h"
#include "engine/number_text.h"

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

// Tiles and notes are the bulk of a document: their members are written straight into the text, with
// the names already quoted, numbers as the plain-record writer writes them (integers in full, floats in
// their shortest form with ".0" when that has no fraction or exponent, null when not finite).
void Append(std::string& out, std::string_view literal) { out.append(literal); }

void AppendInteger(std::string& out, std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    const auto result = Engine::NumberText::ToChars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

template <typename E>
std::int32_t Underlying32(E value) {
    return static_cast<std::int32_t>(static_cast<std::underlying_type_t<E>>(value));
}

void WriteNote(std::string& out, const NoteData& note) {
    Append(out, R"({"timeAppear":)");
    AppendFloat(out, note.timeAppear);
    Append(out, R"(,"nodeID":)");
    AppendInteger(out, note.nodeID);
    Append(out, R"(,"duration":)");
    AppendFloat(out, note.duration);
    Append(out, R"(,"durationInTick":)");
    AppendInteger(out, note.durationInTick);
    Append(out, R"(,"tickAppear":)");
    AppendInteger(out, note.tickAppear);
    Append(out, R"(,"volume":)");
    AppendFloat(out, note.volume);
    out += '}';
}

void WriteTile(std::string& out, const TileData& tile) {
    Append(out, R"({"notes":[)");
    bool first = true;
    for (const NoteData& note : tile.notes) {
        if (!first) out += ',';
        first = false;
        WriteNote(out, note);
    }
    Append(out, R"(],"type":)");
    AppendInteger(out, Underlying32(tile.type));
    Append(out, R"(,"subType":)");
    AppendInteger(out, Underlying32(tile.subType));
    Append(out, R"(,"soundDelay":)");
    AppendFloat(out, tile.soundDelay);
    Append(out, R"(,"startTime":)");
    AppendFloat(out, tile.startTime);
    Append(out, R"(,"startTimeInTicks":)");
    AppendFloat(out, tile.startTimeInTicks);
    Append(out, R"(,"durationInTicks":)");
    AppendInteger(out, tile.durationInTicks);
    Append(out, R"(,"duration":)");
    AppendFloat(out, tile.duration);
    Append(out, R"(,"score":)");
    AppendInteger(out, tile.score);
    out += '}';
}

}  // namespace

std::string WriteTileSet(const SongTileData& tiles) {
    std::string text;
    // About 200 bytes a tile with one note, 100 more per further note: one allocation for most songs.
    std::size_t notes = 0;
    if (tiles.titledata)
        for (const TileData& tile : *tiles.titledata) notes += tile.notes.size();
    text.reserve(1024 + (tiles.titledata ? tiles.titledata->size() * 200 : 0) + notes * 110);
    Append(text, R"({"songDataModel":)");
    {
        // The song record holds the only texts, which need escaping: the plain-record writer's own.
        TextWriter song(text);
        WriteSong(song, tiles.songDataModel ? *tiles.songDataModel : SongDataModel{});
    }
    Append(text, R"(,"titledata":[)");
    if (tiles.titledata) {
        bool first = true;
        for (const TileData& tile : *tiles.titledata) {
            if (!first) text += ',';
            first = false;
            WriteTile(text, tile);
        }
    }
    Append(text, R"(],"BPM":)");
    AppendFloat(text, tiles.BPM);
    Append(text, R"(,"tickPerQuarterNote":)");
    AppendInteger(text, tiles.tickPerQuarterNote);
    Append(text, R"(,"denominator":)");
    AppendInteger(text, tiles.denominator);
    text += '}';
    return text;
}

}  // namespace Kesto::Orvane
