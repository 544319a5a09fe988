#include "data/message_bus.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/world.h"

namespace Kesto::Utils {

std::string_view MessageBusTypeName(MessageBusType type) {
    switch (type) {
        case MessageBusType::NONE: return "NONE";
        case MessageBusType::LevelStart: return "LevelStart";
        case MessageBusType::LevelEnd: return "LevelEnd";
        case MessageBusType::PlayerPosition: return "PlayerPosition";
        case MessageBusType::PointAdded: return "PointAdded";
        case MessageBusType::LoggedInFacebook: return "LoggedInFacebook";
        case MessageBusType::LoggedOutFacebook: return "LoggedOutFacebook";
        case MessageBusType::UserDataConflicted: return "UserDataConflicted";
        case MessageBusType::UserDataConflictSolved: return "UserDataConflictSolved";
        case MessageBusType::UserDataChanged: return "UserDataChanged";
        case MessageBusType::GameDataChanged: return "GameDataChanged";
        case MessageBusType::AchievementDataChanged: return "AchievementDataChanged";
        case MessageBusType::XPChanged: return "XPChanged";
        case MessageBusType::LifeChanged: return "LifeChanged";
        case MessageBusType::DiamondChanged: return "DiamondChanged";
        case MessageBusType::UserLevelChanged: return "UserLevelChanged";
        case MessageBusType::UserPlayRecordChanged: return "UserPlayRecordChanged";
        case MessageBusType::TimeLifeCountDown: return "TimeLifeCountDown";
        case MessageBusType::FacebookUserDataReceived: return "FacebookUserDataReceived";
        case MessageBusType::NativeAdItemLoaded: return "NativeAdItemLoaded";
        case MessageBusType::LanguageChanged: return "LanguageChanged";
        case MessageBusType::NativeAdItemFailedToLoad: return "NativeAdItemFailedToLoad";
        case MessageBusType::OnSelectedOrUnselectedInviteFriend: return "OnSelectedOrUnselectedInviteFriend";
        case MessageBusType::OnUserDataInitialized: return "OnUserDataInitialized";
        case MessageBusType::CompletedLevelRanking: return "CompletedLevelRanking";
        case MessageBusType::OnCompletedGetGeoLocation: return "OnCompletedGetGeoLocation";
        case MessageBusType::CompletedPostStatusShareFacebook: return "CompletedPostStatusShareFacebook";
        case MessageBusType::CancelPostStatusShareFacebook: return "CancelPostStatusShareFacebook";
        case MessageBusType::PlaySongAction: return "PlaySongAction";
        case MessageBusType::RewardVideoDiamond: return "RewardVideoDiamond";
        case MessageBusType::RewardVideoPostponeAds: return "RewardVideoPostponeAds";
        case MessageBusType::Evt_Room_Join_Status: return "Evt_Room_Join_Status";
        case MessageBusType::Evt_Room_MoveTo_Gameplay: return "Evt_Room_MoveTo_Gameplay";
        case MessageBusType::Evt_Room_Sync_Status: return "Evt_Room_Sync_Status";
        case MessageBusType::Evt_Room_Error_To_Play: return "Evt_Room_Error_To_Play";
        case MessageBusType::Evt_Room_Ready_To_Play: return "Evt_Room_Ready_To_Play";
        case MessageBusType::Evt_Room_Finish: return "Evt_Room_Finish";
        case MessageBusType::Evt_SyncBehaviorToRoom: return "Evt_SyncBehaviorToRoom";
        case MessageBusType::Evt_Room_Chat: return "Evt_Room_Chat";
        case MessageBusType::Evt_Kick_out: return "Evt_Kick_out";
        case MessageBusType::Evt_HasError: return "Evt_HasError";
        case MessageBusType::Evt_Online_Disconnect: return "Evt_Online_Disconnect";
        case MessageBusType::OnMeDieOnline: return "OnMeDieOnline";
    }
    return "unassigned";
}

// --- listeners -------------------------------------------------------------------------------------------

void MessageBus::Listeners::Deactivate(Slot& slot) {
    slot.active = false;
    if (delivering > 0)
        dirty = true;  // the handler may be running: free it after the delivery
    else
        Compact();
}

void MessageBus::Listeners::Remove(MessageBusType type, std::uint64_t id) {
    auto it = byType.find(type);
    if (it == byType.end()) return;
    for (auto& slot : it->second)
        if (slot->id == id && slot->active) return Deactivate(*slot);
}

void MessageBus::Listeners::RemoveFirst(MessageBusType type, const HandlerKey& key) {
    if (key.target == nullptr) return;
    auto it = byType.find(type);
    if (it == byType.end()) return;
    for (auto& slot : it->second)
        if (slot->active && slot->key == key) return Deactivate(*slot);
}

void MessageBus::Listeners::Compact() {
    for (auto& [type, slots] : byType) std::erase_if(slots, [](const auto& slot) { return !slot->active; });
    dirty = false;
}

// --- bus -------------------------------------------------------------------------------------------------

MessageBus::MessageBus() : listeners(std::make_shared<Listeners>()) { listeners->byType.reserve(50); }

MessageBus::~MessageBus() = default;

void MessageBus::Initialize() {
    if (initialized) return;
    initialized = true;
    StartRoutine(ProcessMessage());
}

Engine::Subscription MessageBus::Subscribe(MessageBusType type, Handler handler) {
    return Add(type, std::move(handler), HandlerKey{});
}

Engine::Subscription MessageBus::Add(MessageBusType type, Handler handler, HandlerKey key) {
    if (!handler) return {};
    auto [it, created] = listeners->byType.try_emplace(type);
    if (created) it->second.reserve(20);
    auto slot = std::make_unique<Slot>();
    slot->id = listeners->nextId++;
    slot->handler = std::move(handler);
    slot->key = key;
    const std::uint64_t id = slot->id;
    it->second.push_back(std::move(slot));
    std::weak_ptr<Listeners> weak = listeners;
    return Engine::Subscription([weak, type, id] {
        if (auto alive = weak.lock()) alive->Remove(type, id);
    });
}

void MessageBus::SendMessage(Message message, bool immidiately) {
    if (immidiately) return DispatchMessage(message);
    normalMSGs.Push(QueuedMessage{nullptr, std::move(message)});
}

void MessageBus::SendMessage(std::shared_ptr<Message> message, bool immidiately) {
    if (!message) return;
    if (immidiately) return DispatchMessage(*message);
    normalMSGs.Push(QueuedMessage{std::move(message), Message{}});
}

void MessageBus::DispatchMessage(const Message& message) {
    // Keep the listener table alive even if a handler tears the bus down.
    std::shared_ptr<Listeners> table = listeners;
    auto it = table->byType.find(message.messageType);
    if (it == table->byType.end()) return;
    auto& slots = it->second;  // map nodes are stable: subscribing other types does not move this list
    ++table->delivering;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = *slots[i];
        if (!slot.active) continue;
        try {
            slot.handler(message);
        } catch (const std::exception& error) {
            Engine::Log::Error(std::string("Event bus handler failed for ") +
                               std::string(MessageBusTypeName(message.messageType)) + ": " + error.what());
        } catch (...) {
            Engine::Log::Error(std::string("Event bus handler failed for ") +
                               std::string(MessageBusTypeName(message.messageType)));
        }
    }
    if (--table->delivering == 0 && table->dirty) table->Compact();
}

void MessageBus::Annouce(Message message) { Instance().SendMessage(std::move(message), false); }

void MessageBus::Annouce(std::shared_ptr<Message> message) { Instance().SendMessage(std::move(message), false); }

void MessageBus::AnnouceHighPriorityMessage(const Message& message) { Instance().DispatchMessage(message); }

void MessageBus::DeliverPass() {
    const Engine::Time& time = GetWorld().GetTime();
    lastBreakTime = time.RealtimeSinceStartup();
    // Only what was queued before the pass: a handler that announces cannot keep this pass busy.
    std::size_t due = normalMSGs.Size();
    while (due > 0 && time.RealtimeSinceStartup() - lastBreakTime < static_cast<double>(MAX_FRAME_TIME)) {
        --due;
        QueuedMessage next = normalMSGs.Pop();
        DispatchMessage(next.Get());
    }
}

Engine::Routine MessageBus::ProcessMessage() {
    for (;;) {
        DeliverPass();
        Engine::NextFrame nextFrame;
        co_await nextFrame;
    }
}

}  // namespace Kesto::Utils
