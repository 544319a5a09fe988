#pragma once
// The event bus's message catalogue (MessageBusType) and one announcement (Message).
//
// Payloads by type: TimeLifeCountDown carries an int (seconds until the next life), LanguageChanged a
// std::string (the language now in force), RewardVideoDiamond a bool (watched to the end); every other
// type carries none. The values of the catalogue are fixed; values not listed are unassigned.

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Kesto::Utils {

enum class MessageBusType : std::int32_t {
    NONE = 0,
    LevelStart = 1,
    LevelEnd = 2,
    PlayerPosition = 3,
    PointAdded = 4,
    LoggedInFacebook = 5,
    LoggedOutFacebook = 6,
    UserDataConflicted = 7,
    UserDataConflictSolved = 8,
    UserDataChanged = 9,
    GameDataChanged = 10,
    AchievementDataChanged = 11,
    XPChanged = 12,
    LifeChanged = 13,
    DiamondChanged = 14,
    UserLevelChanged = 15,
    UserPlayRecordChanged = 16,
    TimeLifeCountDown = 17,
    FacebookUserDataReceived = 18,
    NativeAdItemLoaded = 22,
    LanguageChanged = 23,
    NativeAdItemFailedToLoad = 24,
    OnSelectedOrUnselectedInviteFriend = 26,
    OnUserDataInitialized = 27,
    CompletedLevelRanking = 28,
    OnCompletedGetGeoLocation = 29,
    CompletedPostStatusShareFacebook = 30,
    CancelPostStatusShareFacebook = 31,
    PlaySongAction = 33,
    RewardVideoDiamond = 34,
    RewardVideoPostponeAds = 35,
    Evt_Room_Join_Status = 201,
    Evt_Room_MoveTo_Gameplay = 202,
    Evt_Room_Sync_Status = 203,
    Evt_Room_Error_To_Play = 204,
    Evt_Room_Ready_To_Play = 205,
    Evt_Room_Finish = 206,
    Evt_SyncBehaviorToRoom = 207,
    Evt_Room_Chat = 208,
    Evt_Kick_out = 209,
    Evt_HasError = 1000,
    Evt_Online_Disconnect = 2000,
    OnMeDieOnline = 2001,
};

// The catalogue name of `type` ("LifeChanged"), or "unassigned" for a value outside the catalogue.
std::string_view MessageBusTypeName(MessageBusType type);

// One announcement. Announcers that repeat often keep one shared instance (std::shared_ptr<Message>)
// and announce it again and again, overwriting `data` first; a queued shared instance is read when it
// is delivered, so listeners see the payload current at delivery time and must not keep the Message.
class Message {
public:
    Message() = default;
    explicit Message(MessageBusType type) : messageType(type) {}
    // Text payloads are stored as std::string, so listeners read every text the same way.
    template <typename T>
    Message(MessageBusType type, T&& payload) : messageType(type), data(MakePayload(std::forward<T>(payload))) {}

    // The payload as a T, or null when there is none or it has another type.
    template <typename T>
    const T* Data() const {
        return std::any_cast<T>(&data);
    }
    bool HasData() const { return data.has_value(); }

    MessageBusType messageType = MessageBusType::NONE;
    std::any data;

private:
    template <typename T>
    static std::any MakePayload(T&& payload) {
        using Plain = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<Plain, std::any>)
            return std::forward<T>(payload);
        else if constexpr (std::is_convertible_v<T, std::string_view> && !std::is_same_v<Plain, std::string>)
            return std::string(std::string_view(payload));
        else
            return std::any(std::forward<T>(payload));
    }
};

}  // namespace Kesto::Utils
