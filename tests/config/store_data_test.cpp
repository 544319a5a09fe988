#include "data/store_data_model.h"
#include "data/game_config_model.h"
#include "engine/log.h"

#include <gtest/gtest.h>

namespace {

using namespace Kesto::Orvane;

constexpr std::string_view HEADER =
    "ID,name,author,songURL,fileVersion,storeID,price,starsToUnlock,maxBPM,tickPerTile,speedModifier,speedPerStar,type\n";

TEST(StoreData, ReadsEveryColumnAndSortsByType) {
    std::string csv(HEADER);
    csv += "1,Ode,\"Beethoven, L.\",songs/ode.mid,3,ode,0,0,120,240,1.5,\"[1.2,1.5,1.8]\",0\n";
    csv += "2,Carol,Trad,,1,carol,20,5,96,480,1,,1\n";
    csv += "3,Waltz,Chopin,,1,waltz,0,12,140,240,1,[],2\n";
    csv += "4,Odd,Trad,,1,odd,0,0,100,240,1,,5\n";
    csv += "short,line\n";

    StoreDataModel store;
    ASSERT_TRUE(ParseStoreData(csv, store));
    ASSERT_EQ(store.listAllSongs.size(), 4u);
    const SongDataModel& ode = *store.listAllSongs[0];
    EXPECT_EQ(ode.ID, 1);
    EXPECT_EQ(ode.author, "Beethoven, L.");
    EXPECT_EQ(ode.songURL, "songs/ode.mid");
    EXPECT_EQ(ode.version, 3);
    EXPECT_EQ(ode.storeID, "ode");
    EXPECT_FLOAT_EQ(ode.maxBPM, 120.0f);
    EXPECT_EQ(ode.tickPerTile, 240);
    EXPECT_FLOAT_EQ(ode.speedModifier, 1.5f);
    ASSERT_TRUE(ode.speedPerStar);
    EXPECT_EQ(*ode.speedPerStar, (std::vector<float>{1.2f, 1.5f, 1.8f}));
    EXPECT_EQ(store.listAllSongs[1]->pricePrimary, 20);
    EXPECT_EQ(store.listAllSongs[1]->starsToUnlock, 5);
    EXPECT_FALSE(store.listAllSongs[1]->speedPerStar);
    EXPECT_FALSE(store.listAllSongs[2]->speedPerStar) << "an empty array leaves the table absent";

    ASSERT_EQ(store.listHotSongs.size(), 1u);
    EXPECT_EQ(store.listHotSongs[0]->storeID, "carol");
    ASSERT_EQ(store.listNewSongs.size(), 1u);
    EXPECT_EQ(store.listNewSongs[0]->storeID, "waltz");
}

TEST(StoreData, ColumnOrderIsFree) {
    StoreDataModel a, b;
    ASSERT_TRUE(ParseStoreData(std::string(HEADER) + "7,N,A,,2,s7,9,3,88,120,2,[1],1\n", a));
    ASSERT_TRUE(ParseStoreData(
        "type,speedPerStar,speedModifier,tickPerTile,maxBPM,starsToUnlock,price,storeID,fileVersion,songURL,author,name,ID\n"
        "1,[1],2,120,88,3,9,s7,2,,A,N,7\n",
        b));
    ASSERT_EQ(a.listAllSongs.size(), 1u);
    ASSERT_EQ(b.listAllSongs.size(), 1u);
    const SongDataModel& x = *a.listAllSongs[0];
    const SongDataModel& y = *b.listAllSongs[0];
    EXPECT_EQ(x.ID, y.ID);
    EXPECT_EQ(x.storeID, y.storeID);
    EXPECT_EQ(x.pricePrimary, y.pricePrimary);
    EXPECT_EQ(x.starsToUnlock, y.starsToUnlock);
    EXPECT_EQ(x.tickPerTile, y.tickPerTile);
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(*x.speedPerStar, *y.speedPerStar);
}

TEST(StoreData, EmptyTextFailsAndBadNumbersSkipTheLine) {
    StoreDataModel store;
    EXPECT_FALSE(ParseStoreData("", store));

    Engine::LogCapture log;
    ASSERT_TRUE(ParseStoreData(std::string(HEADER) + "x,Bad,A,,1,bad,0,0,100,240,1,,0\n"
                                                     "2,Good,A,,1,good,0,0,100,240,1,,0\n"
                                                     "3,Bad,A,,1,bad2,0,0,100,240,1,[oops],0\n",
                               store));
    ASSERT_EQ(store.listAllSongs.size(), 1u);
    EXPECT_EQ(store.listAllSongs[0]->storeID, "good");
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 2);
}

TEST(StoreData, LookupsById_AndStoreIdsInReverse) {
    StoreDataModel store;
    ASSERT_TRUE(ParseStoreData(std::string(HEADER) + "1,A,x,,1,a,0,0,1,1,1,,0\n"
                                                     "2,B,x,,1,b,0,0,1,1,1,,0\n"
                                                     "3,C,x,,1,c,0,0,1,1,1,,0\n",
                               store));
    ASSERT_TRUE(store.GetSongDataModelById(2));
    EXPECT_EQ(store.GetSongDataModelById(2)->name, "B");
    EXPECT_FALSE(store.GetSongDataModelById(9));

    SongList found = store.GetSongDataModelByListStoreId({"a", "missing", "b", "c"});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0]->name, "C");
    EXPECT_EQ(found[1]->name, "B");
    EXPECT_EQ(found[2]->name, "A");
}

TEST(GameConfig, MissingKeysKeepDefaultsAndRoundTrip) {
    auto config = Engine::Json::ReadRecord<GameConfigModel>(R"({"secondsPerLife":120,"adsInterval":45})");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->secondsPerLife, 120);
    EXPECT_FLOAT_EQ(config->adsInterval, 45.0f);
    EXPECT_EQ(config->maxLifeGuestUser, 20);
    EXPECT_EQ(config->lives_exchange_prices, (std::vector<std::int32_t>{25, 45, 90, 190}));
    EXPECT_EQ(config->localizeConfig.size(), 14u);

    std::string text = Engine::Json::WriteRecord(*config);
    EXPECT_EQ(text.rfind("{\"localizeConfig\":[", 0), 0u) << "fields are written in declaration order";
    auto again = Engine::Json::ReadRecord<GameConfigModel>(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(Engine::Json::WriteRecord(*again), text);
    EXPECT_NE(text.find("\"diamondChance\":0.025,"), std::string::npos);
}

}  // namespace
