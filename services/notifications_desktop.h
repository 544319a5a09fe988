#pragma once
// Local notifications on the desktop. Pending notifications are kept in "notifications.json" of the
// data folder (written atomically on every change), so those that fall due while the game is closed are
// shown at its next start. ShowDue hands each due one to the desktop notifier once and drops it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "services/notifications.h"

namespace Kesto::Utils {

// Shows one notification on the desktop now; false when it could not.
class IDesktopNotifier {
public:
    virtual ~IDesktopNotifier() = default;
    virtual bool Show(const NotificationRequest& notification) = 0;
};

// Runs the desktop's notification tool (`program`, looked up in PATH) with the title and message as
// separate arguments, without a shell. A missing tool is logged once; later calls just answer false.
class CommandNotifier final : public IDesktopNotifier {
public:
    explicit CommandNotifier(std::string program = "notify-send", std::string appName = "Orvane");
    ~CommandNotifier() override;
    CommandNotifier(const CommandNotifier&) = delete;
    CommandNotifier& operator=(const CommandNotifier&) = delete;

    bool Show(const NotificationRequest& notification) override;
    // The argument vector for `notification` (program name first).
    std::vector<std::string> Arguments(const NotificationRequest& notification) const;
    // Waits for the tools started so far (tests); normally they are reaped as new ones start.
    void WaitForChildren();

private:
    void Reap();
    std::string program;
    std::string appName;
    std::vector<pid_t> children;
    bool missingLogged = false;
};

class DesktopNotifications final : public INotificationService {
public:
    static constexpr const char* FILE_NAME = "notifications.json";

    struct Pending {
        NotificationRequest request;
        std::int64_t dueUnix = 0;
    };

    // Loads the pending file of `dataFolder`; an unreadable one is set aside and counts as empty.
    // `nowUnix` reads the wall clock.
    DesktopNotifications(std::filesystem::path dataFolder, IDesktopNotifier& notifier,
                         std::function<std::int64_t()> nowUnix);

    void SendNotification(const NotificationRequest& request) override;
    void CancelAllNotifications() override;
    // Shows every pending notification due by now, earliest first, and forgets them. Answers how many
    // were due.
    int ShowDue();

    const std::vector<Pending>& PendingNotifications() const { return pending; }
    std::filesystem::path FilePath() const { return folder / FILE_NAME; }

private:
    void Load();
    // Writes the pending list; its wait for the disk runs on the background writer (engine/files.h).
    void Save() const;
    std::filesystem::path folder;
    IDesktopNotifier* notifier;
    std::function<std::int64_t()> now;
    std::vector<Pending> pending;
};

}  // namespace Kesto::Utils
