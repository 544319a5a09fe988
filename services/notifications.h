#pragma once
// Come-back notifications. Whenever the game goes to the background or quits it withdraws every pending
// local notification and schedules four, one a day for the next four days, alternating the daily-reward
// message and the come-back reminder; whenever it returns to the foreground, and at the first frame of
// the next start, it withdraws them all. Nothing else is remembered: every pause or quit rebuilds the
// schedule from that moment. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/service.h"
#include "engine/signal.h"
#include "engine/types.h"

namespace Kesto::Utils {

// One local notification as handed to the platform.
struct NotificationRequest {
    std::int32_t id = 0;            // random, 0 <= id < 2147483647
    std::int64_t delaySeconds = 0;  // from the moment it is sent
    std::string title;
    std::string message;
    std::string ticker;
    bool sound = true;
    bool vibrate = true;
    bool lights = true;
    std::string smallIcon = "icon_heart";
    Engine::Color smallIconColor{0.0f, 1.0f, 0.0f, 1.0f};
    std::string largeIcon;  // empty: none
};

// The platform's local-notification service.
class INotificationService {
public:
    virtual ~INotificationService() = default;
    virtual void SendNotification(const NotificationRequest& request) = 0;
    virtual void CancelAllNotifications() = 0;
};

class DesktopNotifications;
class IDesktopNotifier;

class LocalNotification final : public Engine::Service<LocalNotification> {
public:
    static constexpr std::int64_t DAY_SECONDS = 24 * 60 * 60;
    // How often (real seconds) the desktop service looks for notifications that fell due.
    static constexpr double DUE_CHECK_SECONDS = 1.0;

    std::string reminTitle = "We haven't seen you for a while";
    std::string reminBody = "Let's play a new song";
    std::string rewardTitle = "Your daily reward is ready";
    std::string rewardBody = "Come back and get your daily reward";
    std::string ticker;

    LocalNotification();
    ~LocalNotification() override;

    // Without another service installed first, the desktop service: pending notifications in the data
    // folder, shown through the desktop's notification tool; those already due are shown at the first
    // frame, then checked every DUE_CHECK_SECONDS.
    void Awake() override;
    void OnEnable() override;
    void Update(float deltaTime) override;

    // Replaces the platform service (tests, other platforms). Not owned.
    void SetService(INotificationService& platformService);
    INotificationService& Service();
    // The desktop service with another notifier (tests, other desktops). Not owned.
    void SetDesktopNotifier(IDesktopNotifier& desktopNotifier);
    // The desktop service when it is the one in use, else null.
    DesktopNotifications* Desktop() const { return desktop.get(); }

    // The platform's pause (true) or resume (false).
    void OnApplicationPause(bool paused);
    // The game is closing (window, signal, end of a timed run): schedules as a pause does.
    void OnApplicationQuit();
    void SetNotification();
    void RegisterNotification(std::int64_t days, const std::string& title, const std::string& body,
                              const std::string& ticker, Engine::Color color);
    // The four texts from the localisation table; those it lacks keep their value.
    void FetchTexts();

private:
    std::unique_ptr<IDesktopNotifier> notifier;
    std::unique_ptr<DesktopNotifications> desktop;
    INotificationService* service = nullptr;
    Engine::Subscription pauseSubscription;
    Engine::Subscription quitSubscription;
    double nextDueCheck = 0.0;
    bool startChecked = false;
    bool scheduledThisRun = false;  // a pause or quit of this run made the pending schedule
};

}  // namespace Kesto::Utils
