#pragma once
// The player profile: the stored record (UserDataModel), one song's best results (ScoreItemModel) and
// the service that owns the profile (ProfileHelper). Every other part of the game reads and changes the
// profile through ProfileHelper; lives and diamonds change only through CurrentLife and CurrentDiamond,
// which announce LifeChanged and DiamondChanged on the event bus.
//
// Most accessors answer defaults (0, empty) and ignore writes until the start-up sequence has loaded or
// created the profile (isInit). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/message.h"
#include "data/message_bus.h"
#include "engine/json.h"
#include "engine/service.h"
#include "engine/signal.h"

namespace Kesto::Orvane {

// One song's best results, keyed by the song's store id.
struct ScoreItemModel {
    std::int32_t highestScore = 0;
    std::int32_t highestStar = 0;   // 0..3 when written by the game
    std::int32_t highestCrown = 0;  // 0..3 when written by the game
    std::string itemName;           // the song's storeID
};

ORVANE_JSON_RECORD(ScoreItemModel, highestScore, highestStar, highestCrown, itemName)

// The stored profile (the user data file). Keys are the field names in this order.
struct UserDataModel {
    std::int32_t life = 0;
    std::int32_t diamond = 0;
    std::vector<ScoreItemModel> listHighscore;
    std::vector<std::string> listBoughtSongs;      // store ids bought with diamonds
    std::vector<std::string> listFavoriteSongs;    // store ids marked as favourite
    bool isLoggedInFacebook = false;               // selects the larger life cap
    double timeStartCountdown = 0.0;               // Unix time the current life recharge began
    std::int64_t timeToResumeAds = 0;              // carried, not read by the game
    std::int64_t timeToLockTheme = 0;              // Unix time used by the theme lock
    std::string achievementPropertiesValueCSV;     // achievement property dump
    std::string achievementUnlockedAndClaimedCSV;  // unlocked-and-claimed achievement dump
    std::string lastsyncDevice;                    // device that last saved the profile
    std::int32_t dataVersion = 0;                  // save counter, raised before every write
};

ORVANE_JSON_RECORD(UserDataModel, life, diamond, listHighscore, listBoughtSongs, listFavoriteSongs, isLoggedInFacebook,
                   timeStartCountdown, timeToResumeAds, timeToLockTheme, achievementPropertiesValueCSV,
                   achievementUnlockedAndClaimedCSV, lastsyncDevice, dataVersion)

class ProfileHelper final : public Engine::Service<ProfileHelper> {
public:
    // The scene in which diamond changes are not written at once (the run writes at its end).
    static constexpr const char* MAIN_GAME_SCENE = "MainGame";
    static constexpr std::int32_t NEW_PLAYER_DIAMONDS = 20;
    // Lives and diamonds stay within 0..MAX_COUNT (a loaded profile is clamped, so is every change):
    // far above anything earned, and far enough below the int range that adding a reward cannot wrap.
    static constexpr std::int32_t MAX_COUNT = 1'000'000'000;

    ProfileHelper();
    ~ProfileHelper() override;

    // Start-up, user-data step: captures the device identifier and subscribes to AchievementDataChanged.
    void Initialize(std::function<void(bool)> onCompleted = {});
    // Loads the profile from the user data file (or creates one), then sets isInit; reports whether a
    // profile is in place.
    void InitializeUserData(std::function<void(bool)> onCompleted = {});

    // Empty text: a new profile. Unparsable text: logs "Could not de-serialize user data..." and keeps
    // the profile unchanged. A loaded profile's counters are brought into range (KeepCountersInRange).
    void DeserializeUserData(std::string_view json);
    UserDataModel PrepareNewUserData() const;
    // nullopt for text that is not a profile; empty text gives a record with an empty high-score list.
    static std::optional<UserDataModel> ParseUserDataModel(std::string_view json);
    // The profile as JSON; empty when there is none.
    std::string SerializedUserData() const;
    static std::string GetJSONString(const UserDataModel& data);

    // Raises dataVersion by one; it stays at the int maximum once there.
    void IncreaseDataVersion();
    // Lives and diamonds into 0..MAX_COUNT, a negative dataVersion to 0.
    static void KeepCountersInRange(UserDataModel& data);
    // The one way the profile is saved (every other save calls it): takes the achievement dumps into the
    // profile, stamps this device, raises dataVersion and writes the user data file. False when there is
    // no profile or the write failed.
    bool SaveLocalUserData();
    // With a profile: clears isUserDatachanged and saves; without: one warning, nothing written.
    void PushUserData(bool force);
    void MarkUserDataChanged();
    // Asks for a save at the end of this frame (several requests in a frame make one save); for changes
    // made outside the setters, such as the favourite list.
    void RequestSave();
    void LateUpdate(float deltaTime) override;
    void OnAchivementDataChanged(const Utils::Message& message);

    bool HasConnectedFacebook() const;
    bool IsLoggedInFacebook() const { return false; }
    bool IsUserDataInitialized() const { return isUserDataInitialized; }
    bool IsInit() const { return isInit; }

    // The profile or null; setting replaces it.
    UserDataModel* RawUserData() { return rawUserData ? &*rawUserData : nullptr; }
    const UserDataModel* RawUserData() const { return rawUserData ? &*rawUserData : nullptr; }
    void SetRawUserData(std::optional<UserDataModel> data);

    // Lives and diamonds, clamped to 0..MAX_COUNT. A change announces LifeChanged / DiamondChanged; outside
    // the play scene a diamond change also writes the profile at once, a life change at the frame's end.
    std::int32_t CurrentLife() const;
    void SetCurrentLife(std::int32_t value);
    std::int32_t CurrentDiamond() const;
    void SetCurrentDiamond(std::int32_t value);
    // 20 before the profile is loaded; then the configured cap for a linked or a guest player.
    std::int32_t MaxLife() const;

    double LastLifeCountdownUnixTimeStamp() const;
    void SetLastLifeCountdownUnixTimeStamp(double value);
    std::int64_t TimeToResumeAds() const;
    void SetTimeToResumeAds(std::int64_t value);
    std::int64_t TimeToLockTheme() const;
    void SetTimeToLockTheme(std::int64_t value);

    // The live lists of the profile (callers add to them); null without a profile.
    std::vector<std::string>* ListBoughtSongs();
    std::vector<std::string>* ListFavoriteSongs();
    // The profile's high-score list while isInit, else null.
    std::vector<ScoreItemModel>* ListHighScore();
    void SetListHighScore(std::vector<ScoreItemModel> list);

    std::string AchievementPropertiesCSV() const;
    void SetAchievementPropertiesCSV(std::string value);
    std::string AchievementUnlockedAndClaimedCSV() const;
    void SetAchievementUnlockedAndClaimedCSV(std::string value);

    std::int32_t TotalStars() const;
    std::int32_t TotalCrowns() const;

    // The device identifier captured by Initialize.
    const std::string& CurrentDevice() const { return currentDevice; }

    bool isUserDatachanged = false;  // informative only
    bool isLocalDataSaved = true;
    bool isCloudDataSaved = true;
    std::int32_t oldLife = 0;
    std::int32_t oldDiamond = 0;

private:
    static bool InMainGame();

    std::optional<UserDataModel> rawUserData;
    std::string currentDevice;
    bool isInit = false;
    bool isUserDataInitialized = false;
    bool saveRequested = false;
    Engine::Subscription achievementSubscription;
    std::shared_ptr<Utils::Message> MSG_DIAMOND_CHANGED;
    std::shared_ptr<Utils::Message> MSG_LIFE_CHANGED;
};

}  // namespace Kesto::Orvane
