// The songs a rise of the star total unlocks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/unlocked_songs_routine.h"

namespace {

using Kesto::Orvane::FindUnlockedSongs;
using Kesto::Orvane::SongDataModel;
using Kesto::Orvane::SongList;

SongList Catalogue(const std::vector<std::pair<std::string, int>>& songs) {
    SongList list;
    for (const auto& [id, stars] : songs) {
        auto song = std::make_shared<SongDataModel>();
        song->storeID = id;
        song->starsToUnlock = stars;
        list.push_back(song);
    }
    return list;
}

std::vector<std::string> Ids(const SongList& songs) {
    std::vector<std::string> ids;
    for (const auto& s : songs) ids.push_back(s->storeID);
    return ids;
}

TEST(UnlockedSongs, OnlyRequirementsCrossedByTheRiseCountInCatalogueOrder) {
    struct Case {
        int oldStars, newStars;
        std::vector<std::string> bought;
        std::vector<std::string> expected;
    };
    const SongList catalogue =
        Catalogue({{"s16", 16}, {"s13", 13}, {"s10", 10}, {"s15", 15}, {"neg", -1}, {"s12", 12}});
    const Case cases[] = {
        {12, 15, {}, {"s13", "s15"}},       // the requirement equal to the old total was unlocked before
        {12, 15, {"s15"}, {"s13"}},         // bought songs are not announced
        {12, 15, {"S13"}, {"s13", "s15"}},  // ids compare exactly
        {15, 15, {}, {}},                   // no rise
        {16, 12, {}, {}},                   // a fall unlocks nothing
        {-5, 0, {}, {}},                    // a negative requirement never qualifies
        {0, 100, {}, {"s16", "s13", "s10", "s15", "s12"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(FindUnlockedSongs(c.oldStars, c.newStars, catalogue, c.bought)), c.expected)
            << c.oldStars << " -> " << c.newStars;
}

}  // namespace
