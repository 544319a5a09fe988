#include "tools/songbook/tile_check.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

namespace Kesto::Orvane::Songbook {

TileSetCheck CheckTileSet(const Song& song, std::string_view tileSetJson) {
    TileSetCheck check;
    auto problem = [&](std::string text) { check.problems.push_back(std::move(text)); };
    const nlohmann::json doc = nlohmann::json::parse(tileSetJson.begin(), tileSetJson.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        problem("the tile set is not a JSON object");
        return check;
    }
    try {
        const SongHeader& h = song.header;
        int exponent = 0;
        while ((1 << exponent) < h.metreUnit) ++exponent;
        if (doc.at("BPM").get<double>() != h.tempo)
            problem("BPM is " + doc.at("BPM").dump() + ", the source says " + std::to_string(h.tempo));
        if (doc.at("tickPerQuarterNote").get<int>() != h.ticksPerQuarter)
            problem("tickPerQuarterNote differs from the source");
        if (doc.at("denominator").get<int>() != exponent) problem("denominator differs from the source's metre");
        const auto& model = doc.at("songDataModel");
        if (model.at("storeID").get<std::string>() != h.storeId) problem("storeID differs from the source's id");
        if (model.at("version").get<int>() != h.version) problem("version differs from the source");
        if (model.at("tickPerTile").get<int>() != h.tickPerTile) problem("tickPerTile differs from the source's tile");
        if (model.at("name").get<std::string>() != h.title) problem("name differs from the source's title");
        if (model.at("author").get<std::string>() != h.composer) problem("author differs from the source's composer");

        const TilePlan plan = PlanTiles(song);
        const auto& tiles = doc.at("titledata");
        if (tiles.size() != plan.tiles.size()) {
            problem("the tile set has " + std::to_string(tiles.size()) + " tiles, the source makes " +
                    std::to_string(plan.tiles.size()));
        }
        std::map<std::pair<int64_t, int>, int> notes;
        for (const SoundNote& n : song.sound) ++notes[{n.tick, n.pitch}];
        double songEnd = 0;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const auto& t = tiles[i];
            TileTiming timing{t.at("startTime").get<double>(), t.at("duration").get<double>(), t.at("type").get<int>(),
                              t.at("subType").get<int>()};
            check.tiles.push_back(timing);
            if (i < plan.tiles.size()) {
                const PlannedTile& p = plan.tiles[i];
                if (t.at("startTimeInTicks").get<double>() != static_cast<double>(p.tick) ||
                    t.at("durationInTicks").get<int64_t>() != p.length || timing.type != p.type ||
                    timing.subType != p.subType) {
                    problem("tile " + std::to_string(i) + " (" + song.Where(p.tick) +
                            ") is not the tile the source makes");
                }
            }
            for (const auto& n : t.at("notes")) {
                auto key = std::make_pair(n.at("tickAppear").get<int64_t>(), n.at("nodeID").get<int>());
                songEnd = std::max(songEnd, n.at("timeAppear").get<double>() + n.at("duration").get<double>());
                if (--notes[key] < 0) {
                    problem("tile " + std::to_string(i) + " sounds pitch " + std::to_string(key.second) + " at " +
                            song.Where(key.first) + ", which the source plays only " +
                            std::to_string(notes[key] + 1 > 0 ? notes[key] + 1 : 0) + " time(s) there");
                }
            }
        }
        for (const auto& [key, left] : notes) {
            if (left > 0)
                problem("pitch " + std::to_string(key.second) + " at " + song.Where(key.first) +
                        " is played by no tile");
        }
        check.songEnd = songEnd;
    } catch (const nlohmann::json::exception& e) {
        problem(std::string("the tile set lacks a member or has one of the wrong type: ") + e.what());
    }
    return check;
}

}  // namespace Kesto::Orvane::Songbook
