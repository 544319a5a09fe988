#pragma once
// The game's platform services on Android, each a call into the activity (org.orvane.game.OrvaneActivity)
// through JNI on the thread that runs SDL_main:
//   data folder and unpacked resources  -> Context.getFilesDir()
//   come-back notifications            -> AlarmManager + NotificationManager (ReminderReceiver)
//   share sheet                        -> Intent.ACTION_SEND chooser
//   installed-package query            -> PackageManager
//   links                              -> Intent.ACTION_VIEW (http and https only)
//   network reachability               -> ConnectivityManager
// Audio output, touch and the back key come through SDL itself (platform/sdl, platform/audio).

#include <string>
#include <string_view>

#include "engine/web.h"
#include "menus/settings_platform.h"
#include "services/notifications.h"

namespace Android {

std::string DataFolder();
std::string AssetsFolder();

class Notifications final : public Kesto::Utils::INotificationService {
public:
    static constexpr int REMINDERS = 4;  // the come-back reminders scheduled when the game goes to the background
    void SendNotification(const Kesto::Utils::NotificationRequest& request) override;
    void CancelAllNotifications() override;

private:
    int next = 0;
};

// The settings screen's "share" puts its text on the system's share sheet.
class ShareSheet final : public Kesto::Orvane::IClipboard {
public:
    bool SetText(const std::string& text) override;
};

class InstalledPackages final : public Kesto::Orvane::IInstalledPackages {
public:
    bool IsInstalled(std::string_view packageName) override;
};

class Reachability final : public Engine::IReachability {
public:
    bool IsReachable() override;
};

bool OpenLink(const std::string& url);

} // namespace Android
