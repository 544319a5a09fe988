// The content server folder shipped for trying the remote features by hand (content/server) must hold
// documents the game reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/cross_promotion.h"
#include "data/link_constants.h"
#include "engine/json.h"
#include "song/midi_parser.h"

namespace {

std::filesystem::path ServerFolder() {
    const char* source = std::getenv("ORVANE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "content/server/Tavik/Lyrastep";
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoContentServer, LinkConstantsAndPromotionListParse) {
    Kesto::Orvane::Constants constants;
    ASSERT_TRUE(Kesto::Orvane::UpdateLinks(ReadAll(ServerFolder() / "GameConfig.xml"), constants));
    EXPECT_FLOAT_EQ(constants.AdsInterval, 45.0f);
    EXPECT_EQ(constants.RateUsActive, "true");

    auto list = Engine::Json::ReadRecord<Kesto::Orvane::GameData>(ReadAll(ServerFolder() / "AndroidData.json"));
    ASSERT_TRUE(list);
    ASSERT_FALSE(list->allRoundData.empty());
    for (const auto& round : list->allRoundData) {
        EXPECT_TRUE(Kesto::Orvane::IsWebLink(round.URLPlaystore)) << round.URLPlaystore;
        EXPECT_TRUE(Kesto::Orvane::IsWebLink(round.URLImage)) << round.URLImage;
    }
}

TEST(DemoContentServer, SongFilesHoldTapAndSoundTracks) {
    int songs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ServerFolder() / "Songs")) {
        const std::string bytes = ReadAll(entry.path());
        MidiData data;
        const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        ASSERT_EQ(Kesto::Orvane::MidiParser::ParseNotesData(raw, data), 0) << entry.path();
        EXPECT_FALSE(data.notesData[0].empty()) << entry.path();
        EXPECT_FALSE(data.notesData[1].empty()) << entry.path();
        ++songs;
    }
    EXPECT_GE(songs, 3);
}

}  // namespace
