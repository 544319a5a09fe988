#pragma once
// The game's tunable configuration, its data versions and the running session. The packaged "config"
// and "version" resources replace the defaults below when present; a missing value keeps its default.

#include <cstdint>
#include <string>
#include <vector>

#include "data/content_server.h"
#include "engine/json.h"
#include "song/song_data_model.h"

namespace Kesto::Orvane {

struct GameConfigModel {
    std::vector<std::string> localizeConfig{
        "English#English",       "French#French",     "German#Germany",  "Spanish#Spanish",      "Italian#Italian",
        "Portuguese#Portuguese", "Arabic#Arabic",     "Turkish#Turkish", "Russian#Russian",      "Swedish#Swedish",
        "Chinese#Chinese",       "Japanese#Japanese", "Korean#Korean",   "Indonesian#Indonesian"};
    // Countries whose players are asked for advertising consent.
    std::vector<std::string> countyCodes{"DE#DE", "ES#ES", "FR#FR", "UK#UK", "IT#IT", "NL#NL", "IS#IS", "NO#NO",
                                         "LI#LI", "CH#CH", "LU#LU", "RO#RO", "BE#BE", "EL#EL", "LT#LT", "PT#PT",
                                         "BG#BG", "CZ#CZ", "HU#HU", "SI#SI", "DK#DK", "HR#HR", "MT#MT", "SK#SK",
                                         "FI#FI", "EE#EE", "CY#CY", "AT#AT", "SE#SE", "IE#IE", "LV#LV", "PL#PL"};
    std::int32_t configVersion = 0;  // 0: not set
    std::int64_t TIME_DISCONNECT_ALLOW = 3600;
    std::string ONLINE_URL_SERVER;
    std::int32_t maxLifeLinkedUser = 30;
    std::int32_t maxLifeGuestUser = 20;
    std::int32_t secondsPerLife = 300;
    std::int32_t sessionTime = 30;
    std::int32_t rubyForOnline = 2;
    float pecentRewardOnline = 1.0f;
    float startSpeedToOverlap = 2.0f;
    float maxSpeedOverlapRect = 4.8f;
    float maxRectTouch = 0.7f;
    float adsInterval = 30.0f;  // seconds between interstitials; the link constants overwrite it
    std::vector<std::string> nativeAdsSlot1{"000000000033585_107506000000000", "000000000033585_107506000000000"};
    std::vector<std::string> nativeAdsSlot2{"000000000033585_107506000000000", "000000000033585_107506000000000"};
    std::vector<std::int32_t> indexNativeAds{7, 14};
    bool flagOnline = true;
    std::int32_t videoAdsReward = 10;
    std::vector<std::int32_t> lives_exchange_values{5, 10, 25, 60};
    std::vector<std::int32_t> lives_exchange_prices{25, 45, 90, 190};
    std::vector<std::string> ga_ids{"", ""};
    std::vector<std::string> adsMessages{"", ""};
    std::vector<std::string> adsImages{"", ""};
    std::vector<std::string> adsURL{"", ""};
    std::string eventsURL;
    std::string storeDataURL = ContentServer::Url("/Tavik/Lyrastep/CSV/store.csv");
    std::string achievementPropertiesUR = ContentServer::Url("/Tavik/Lyrastep/CSV/achievementProperties.csv");
    std::string achievementURL = ContentServer::Url("/Tavik/Lyrastep/CSV/achievement.csv");
    std::string localizationURL = ContentServer::Url("/Tavik/Lyrastep/CSV/Localization.csv");
    std::int32_t maxDiamondPerGame = 3;
    float diamondChance = 0.025f;
    std::int32_t maxContinuePerGame = 3;
    std::int32_t startingPriceToContinue = 2;
    std::int32_t scoreToDropDiamond = 400;
    float speedToDropDiamond = 2.2f;
    float TIME_SYNC_LIMIT = 0.1f;
    bool onlineChallenge = true;
    std::int32_t idsongfirst = 2;
    std::vector<std::int32_t> dailyrewardLives{0, 0, 0, 3, 3, 5, 5};
    std::vector<std::int32_t> dailyrewardDiamonds{4, 8, 12, 0, 4, 8, 12};
    std::vector<float> defaultSpeedTable{1.0f, 1.15f, 1.25f, 1.5f, 1.7f, 0.015f};
    bool enableTips = false;
    std::vector<std::string> tipsKey{"", ""};
    std::int32_t ratingCondition = 12;
    std::vector<std::string> urlCrossPromotion;
    std::vector<std::string> crossPromotionIngame;
    std::string crossDefault;
    bool enableNativeAdsHomeScreen = false;
    bool useCorvoAnalitycs = true;
};

ORVANE_JSON_RECORD(GameConfigModel, localizeConfig, countyCodes, configVersion, TIME_DISCONNECT_ALLOW,
                   ONLINE_URL_SERVER, maxLifeLinkedUser, maxLifeGuestUser, secondsPerLife, sessionTime, rubyForOnline,
                   pecentRewardOnline, startSpeedToOverlap, maxSpeedOverlapRect, maxRectTouch, adsInterval,
                   nativeAdsSlot1, nativeAdsSlot2, indexNativeAds, flagOnline, videoAdsReward, lives_exchange_values,
                   lives_exchange_prices, ga_ids, adsMessages, adsImages, adsURL, eventsURL, storeDataURL,
                   achievementPropertiesUR, achievementURL, localizationURL, maxDiamondPerGame, diamondChance,
                   maxContinuePerGame, startingPriceToContinue, scoreToDropDiamond, speedToDropDiamond, TIME_SYNC_LIMIT,
                   onlineChallenge, idsongfirst, dailyrewardLives, dailyrewardDiamonds, defaultSpeedTable, enableTips,
                   tipsKey, ratingCondition, urlCrossPromotion, crossPromotionIngame, crossDefault,
                   enableNativeAdsHomeScreen, useCorvoAnalitycs)

// Versions of the data sets; a remote copy replaces the local one only when its version differs.
struct GameVersionModel {
    std::int32_t config = 0;
    std::int32_t store = 0;
    std::int32_t achievement = 0;
    std::int32_t leveltable = 0;
    std::int32_t events = 0;
    std::int32_t localization = 0;
};

ORVANE_JSON_RECORD(GameVersionModel, config, store, achievement, leveltable, events, localization)

// The running session; never stored. Made fresh at start-up.
struct SessionDataModel {
    std::shared_ptr<LevelDataModel> currentLevel;  // the song of the next or current run
    std::shared_ptr<LevelDataModel> lastLevel;     // the level of the last run started
    bool needAttentionAchievement = false;
    bool needAttentionSongList = false;
};

}  // namespace Kesto::Orvane
