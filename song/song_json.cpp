#include "song/song_json.h"

#include <vector>

namespace {

using Engine::Json::Value;
using Engine::Json::Detail::ReadContext;

template <typename T>
void WriteShared(Value& json, const std::shared_ptr<T>& shared) {
    if (shared)
        Engine::Json::Detail::WriteField(json, *shared);
    else
        Engine::Json::Detail::WriteField(json, T{});
}

template <typename T>
bool ReadShared(const Value& json, std::shared_ptr<T>& shared, ReadContext& context) {
    auto value = std::make_shared<T>();
    if (!Engine::Json::Detail::ReadField(json, *value, context)) return false;
    shared = std::move(value);
    return true;
}

}  // namespace

void OrvaneJsonWrite(Value& json, const std::shared_ptr<NoteList>& notes) { WriteShared(json, notes); }
bool OrvaneJsonRead(const Value& json, std::shared_ptr<NoteList>& notes, ReadContext& context) {
    return ReadShared(json, notes, context);
}

namespace Kesto::Orvane {

void OrvaneJsonWrite(Value& json, const SongDataModel& song) {
    using Engine::Json::Detail::WriteField;
    json = Value::object();
    WriteField(json["ID"], song.ID);
    WriteField(json["name"], song.name);
    WriteField(json["author"], song.author);
    WriteField(json["songURL"], song.songURL);
    WriteField(json["storeID"], song.storeID);
    WriteField(json["version"], song.version);
    WriteField(json["pricePrimary"], song.pricePrimary);
    WriteField(json["starsToUnlock"], song.starsToUnlock);
    WriteField(json["maxBPM"], song.maxBPM);
    WriteField(json["tickPerTile"], song.tickPerTile);
    WriteField(json["speedModifier"], song.speedModifier);
    WriteField(json["speedPerStar"], song.speedPerStar ? *song.speedPerStar : std::vector<float>{});
    WriteField(json["type"], song.type);
}

bool OrvaneJsonRead(const Value& json, SongDataModel& song, ReadContext& context) {
    using Engine::Json::Detail::ReadNamedField;
    if (!json.is_object()) return context.Fail("expected an object");
    std::vector<float> speedPerStar;
    bool hasSpeedPerStar = false;
    if (auto it = json.find("speedPerStar"); it != json.end() && !it->is_null()) {
        if (!ReadNamedField(json, "speedPerStar", speedPerStar, context)) return false;
        hasSpeedPerStar = true;
    }
    if (!ReadNamedField(json, "ID", song.ID, context) || !ReadNamedField(json, "name", song.name, context) ||
        !ReadNamedField(json, "author", song.author, context) ||
        !ReadNamedField(json, "songURL", song.songURL, context) ||
        !ReadNamedField(json, "storeID", song.storeID, context) ||
        !ReadNamedField(json, "version", song.version, context) ||
        !ReadNamedField(json, "pricePrimary", song.pricePrimary, context) ||
        !ReadNamedField(json, "starsToUnlock", song.starsToUnlock, context) ||
        !ReadNamedField(json, "maxBPM", song.maxBPM, context) ||
        !ReadNamedField(json, "tickPerTile", song.tickPerTile, context) ||
        !ReadNamedField(json, "speedModifier", song.speedModifier, context) ||
        !ReadNamedField(json, "type", song.type, context))
        return false;
    if (hasSpeedPerStar) {
        song.speedPerStar =
            speedPerStar.empty() ? nullptr : std::make_shared<std::vector<float>>(std::move(speedPerStar));
    }
    return true;
}

void OrvaneJsonWrite(Value& json, const std::shared_ptr<SongDataModel>& song) { WriteShared(json, song); }
bool OrvaneJsonRead(const Value& json, std::shared_ptr<SongDataModel>& song, ReadContext& context) {
    return ReadShared(json, song, context);
}
void OrvaneJsonWrite(Value& json, const std::shared_ptr<TileList>& tiles) { WriteShared(json, tiles); }
bool OrvaneJsonRead(const Value& json, std::shared_ptr<TileList>& tiles, ReadContext& context) {
    return ReadShared(json, tiles, context);
}

}  // namespace Kesto::Orvane
