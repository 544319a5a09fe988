#include "services/notifications.h"

#include <utility>

#include "engine/clock.h"
#include "engine/random.h"
#include "engine/world.h"
#include "services/notifications_desktop.h"
#include "ui/localization.h"

namespace Kesto::Utils {

namespace {

constexpr Engine::Color GREEN{0.0f, 1.0f, 0.0f, 1.0f};

void Fetch(const Ui::Localization& texts, const char* key, std::string& field) {
    if (texts.Has(key)) field = texts.Get(key);
}

}  // namespace

LocalNotification::LocalNotification() = default;
LocalNotification::~LocalNotification() = default;

void LocalNotification::Awake() {
    Engine::World& world = GetWorld();
    pauseSubscription = world.applicationPause.Subscribe([this](bool paused) { OnApplicationPause(paused); });
    quitSubscription = world.quitting.Subscribe([this] { OnApplicationQuit(); });
    if (service) return;
    notifier = std::make_unique<CommandNotifier>();
    SetDesktopNotifier(*notifier);
}

void LocalNotification::SetDesktopNotifier(IDesktopNotifier& desktopNotifier) {
    Engine::World& world = GetWorld();
    desktop = std::make_unique<DesktopNotifications>(world.DataFolder(), desktopNotifier,
                                                     [&world] { return world.GetTime().UnixNow(); });
    service = desktop.get();
    nextDueCheck = 0.0;
}

void LocalNotification::OnEnable() { FetchTexts(); }

void LocalNotification::Update(float) {
    if (!startChecked) {
        // The first frame: what fell due while the game was closed is shown, the rest of the schedule
        // left by the last run is withdrawn (the player is back).
        startChecked = true;
        if (desktop) desktop->ShowDue();
        if (service && !scheduledThisRun) service->CancelAllNotifications();
        nextDueCheck = GetWorld().GetTime().RealtimeSinceStartup() + DUE_CHECK_SECONDS;
        return;
    }
    if (!desktop) return;
    const double realtime = GetWorld().GetTime().RealtimeSinceStartup();
    if (realtime < nextDueCheck) return;
    nextDueCheck = realtime + DUE_CHECK_SECONDS;
    desktop->ShowDue();
}

void LocalNotification::SetService(INotificationService& platformService) {
    service = &platformService;
    desktop.reset();
    notifier.reset();
}

INotificationService& LocalNotification::Service() { return *service; }

void LocalNotification::FetchTexts() {
    const Ui::Localization* texts = Ui::Localization::TryInstance();
    if (!texts) return;
    Fetch(*texts, "reminNoticeText", reminTitle);
    Fetch(*texts, "reminNoticeBody", reminBody);
    Fetch(*texts, "rewardNoticeText", rewardTitle);
    Fetch(*texts, "rewardNoticeBody", rewardBody);
}

void LocalNotification::OnApplicationPause(bool paused) {
    if (!service) return;
    service->CancelAllNotifications();
    if (paused) SetNotification();
    scheduledThisRun = paused;
}

void LocalNotification::OnApplicationQuit() {
    if (!service) return;
    service->CancelAllNotifications();
    SetNotification();
    scheduledThisRun = true;
}

void LocalNotification::SetNotification() {
    FetchTexts();
    RegisterNotification(1, rewardTitle, rewardBody, ticker, GREEN);
    RegisterNotification(2, reminTitle, reminBody, ticker, GREEN);
    RegisterNotification(3, rewardTitle, rewardBody, ticker, GREEN);
    RegisterNotification(4, reminTitle, reminBody, ticker, GREEN);
}

void LocalNotification::RegisterNotification(std::int64_t days, const std::string& title, const std::string& body,
                                             const std::string& tickerText, Engine::Color color) {
    if (!service) return;
    Engine::World& world = GetWorld();
    NotificationRequest request;
    request.id = world.GetRandom().Range(0, 2147483647);
    const std::int64_t end = world.GetTime().UnixNow() + days * DAY_SECONDS;
    request.delaySeconds = end - world.GetTime().UnixNow();
    request.title = title;
    request.message = body;
    request.ticker = tickerText;
    request.smallIconColor = color;
    service->SendNotification(request);
}

}  // namespace Kesto::Utils
