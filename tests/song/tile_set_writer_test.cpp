#include "song/tile_set_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/json.h"
#include "song/song_json.h"
#include "song/tile_set_reader.h"

namespace Kesto::Orvane {
namespace {

// The writer must give the plain-record writer's bytes for every record, edge values included.
TEST(TileSetWriterTest, WritesTheSameBytesAsThePlainRecordWriter) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    const auto song = [](std::shared_ptr<std::vector<float>> speeds) {
        auto model = std::make_shared<SongDataModel>();
        model->ID = -2147483647 - 1;
        model->name =
            "F\xC3\xBCr \"Elise\"\\\n\t\x01 \xE2\x82\xAC \xF0\x9F\x8E\xB9";  // quotes, controls, 2-4 byte letters
        model->author = "bad \xC3 utf-8 \xFF";
        model->songURL = "/Songs/a b.mid";
        model->storeID = "fur_elise";
        model->version = 2147483647;
        model->maxBPM = 228.0f;
        model->tickPerTile = 240;
        model->speedModifier = 0.1f;
        model->speedPerStar = std::move(speeds);
        model->type = SongItemType::New;
        return model;
    };
    SongTileData full;
    full.songDataModel =
        song(std::make_shared<std::vector<float>>(std::vector<float>{1.0f, 1.05f, NaN, -INF, 3.4028235e38f}));
    full.titledata = std::make_shared<TileList>();
    TileData tile;
    tile.notes = {{0.1f, 60, 0.5f, 96, 96, 0.75f}, {-0.0f, 127, 1e-45f, -1, 0, 1.0f / 3.0f}};
    tile.type = TileType::LongNote;
    tile.subType = TileType::Dual;
    tile.soundDelay = 0.25f;
    tile.startTime = 12345.678f;
    tile.startTimeInTicks = 1e20f;
    tile.durationInTicks = 480;
    tile.duration = INF;
    tile.score = 3;
    full.titledata->push_back(tile);
    full.titledata->push_back(TileData{});
    full.BPM = 120.5f;
    full.tickPerQuarterNote = 480;
    full.denominator = 2;

    SongTileData noSpeeds = full;
    noSpeeds.songDataModel = song(nullptr);
    SongTileData emptySpeeds = full;
    emptySpeeds.songDataModel = song(std::make_shared<std::vector<float>>());
    SongTileData noTiles = full;
    noTiles.titledata = std::make_shared<TileList>();

    const SongTileData cases[] = {full, noSpeeds, emptySpeeds, noTiles, SongTileData{}};
    for (const SongTileData& set : cases) EXPECT_EQ(WriteTileSet(set), Engine::Json::WriteRecord(set));
}

TEST(TileSetWriterTest, ALargeSetReadsBackAsWritten) {
    SongTileData set;
    set.songDataModel = std::make_shared<SongDataModel>();
    set.titledata = std::make_shared<TileList>(20000);
    for (std::size_t i = 0; i < set.titledata->size(); ++i) {
        TileData& tile = (*set.titledata)[i];
        tile.type = i % 7 == 0 ? TileType::LongNote : TileType::Normal;
        tile.startTime = static_cast<float>(i) * 0.25f;
        tile.notes = {{tile.startTime, static_cast<std::int32_t>(40 + i % 50), 0.25f, 120,
                       static_cast<std::int32_t>(i * 120), 0.8f}};
    }
    const std::string text = WriteTileSet(set);
    ASSERT_EQ(text, Engine::Json::WriteRecord(set));
    const std::optional<SongTileData> read = ReadTileSet(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->titledata, *set.titledata);
}

}  // namespace
}  // namespace Kesto::Orvane
