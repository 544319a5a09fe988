#include "services/notifications_desktop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"

extern char** environ;

namespace Kesto::Utils {

// ---- CommandNotifier ----------------------------------------------------------------------------

CommandNotifier::CommandNotifier(std::string programName, std::string application)
    : program(std::move(programName)), appName(std::move(application)) {}

CommandNotifier::~CommandNotifier() { Reap(); }

std::vector<std::string> CommandNotifier::Arguments(const NotificationRequest& notification) const {
    // "--" ends the options, so a title starting with '-' stays a title.
    return {program, "--app-name=" + appName, "--urgency=normal",  "--icon=emblem-favorite",
            "--",    notification.title,      notification.message};
}

bool CommandNotifier::Show(const NotificationRequest& notification) {
    Reap();
    std::vector<std::string> arguments = Arguments(notification);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        if (!missingLogged) {
            missingLogged = true;
            Engine::Log::Warning("Desktop notifications: cannot run " + program + ": " + std::strerror(failed));
        }
        return false;
    }
    children.push_back(child);
    return true;
}

void CommandNotifier::Reap() {
    std::erase_if(children, [](pid_t child) {
        int status = 0;
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

void CommandNotifier::WaitForChildren() {
    for (pid_t child : children) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    children.clear();
}

// ---- DesktopNotifications -----------------------------------------------------------------------

namespace {

Engine::Json::Value ToJson(const DesktopNotifications::Pending& item) {
    const NotificationRequest& r = item.request;
    return Engine::Json::Value{
        {"id", r.id},
        {"due", item.dueUnix},
        {"title", r.title},
        {"message", r.message},
        {"ticker", r.ticker},
        {"sound", r.sound},
        {"vibrate", r.vibrate},
        {"lights", r.lights},
        {"smallIcon", r.smallIcon},
        {"color", {r.smallIconColor.r, r.smallIconColor.g, r.smallIconColor.b, r.smallIconColor.a}},
        {"largeIcon", r.largeIcon},
    };
}

bool FromJson(const Engine::Json::Value& value, DesktopNotifications::Pending& item) {
    if (!value.is_object()) return false;
    const auto id = value.find("id");
    const auto due = value.find("due");
    const auto title = value.find("title");
    const auto message = value.find("message");
    if (id == value.end() || !id->is_number_integer() || due == value.end() || !due->is_number_integer() ||
        title == value.end() || !title->is_string() || message == value.end() || !message->is_string()) {
        return false;
    }
    NotificationRequest& r = item.request;
    r.id = id->get<std::int32_t>();
    item.dueUnix = due->get<std::int64_t>();
    r.title = title->get<std::string>();
    r.message = message->get<std::string>();
    r.ticker = value.value("ticker", std::string());
    r.sound = value.value("sound", true);
    r.vibrate = value.value("vibrate", true);
    r.lights = value.value("lights", true);
    r.smallIcon = value.value("smallIcon", r.smallIcon);
    r.largeIcon = value.value("largeIcon", std::string());
    const auto color = value.find("color");
    if (color == value.end()) return true;
    bool numbers = color->is_array() && color->size() == 4;
    if (numbers) {
        for (const auto& channel : *color) numbers = numbers && channel.is_number();
    }
    if (!numbers) {
        Engine::Log::Warning("Pending notifications: a bad icon colour was replaced by the default");
        return true;
    }
    r.smallIconColor = {(*color)[0].get<float>(), (*color)[1].get<float>(), (*color)[2].get<float>(),
                        (*color)[3].get<float>()};
    return true;
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::filesystem::path dataFolder, IDesktopNotifier& desktopNotifier,
                                           std::function<std::int64_t()> nowUnix)
    : folder(std::move(dataFolder)), notifier(&desktopNotifier), now(std::move(nowUnix)) {
    Load();
}

void DesktopNotifications::Load() {
    pending.clear();
    const std::optional<std::string> text = Engine::Files::Read(FilePath(), Engine::Files::MAX_DATA_FILE_BYTES);
    if (!text) {
        // Present but unreadable (too large, a folder in its place; Read said why): out of the way.
        std::error_code error;
        if (std::filesystem::symlink_status(FilePath(), error).type() != std::filesystem::file_type::not_found)
            Engine::Files::SetAside(FilePath());
        return;
    }
    const std::optional<Engine::Json::Value> parsed = Engine::Json::Parse(*text);
    const Engine::Json::Value* list = nullptr;
    if (parsed && parsed->is_object()) {
        const auto found = parsed->find("pending");
        if (found != parsed->end() && found->is_array()) list = &*found;
    }
    if (!list) {
        Engine::Log::Warning("Pending notifications unreadable; set aside");
        Engine::Files::SetAside(FilePath());
        return;
    }
    for (const Engine::Json::Value& entry : *list) {
        Pending item;
        if (FromJson(entry, item)) {
            pending.push_back(std::move(item));
        } else {
            Engine::Log::Warning("Pending notifications: an entry without id, due time or texts was dropped");
        }
    }
}

void DesktopNotifications::Save() const {
    Engine::Json::Value list = Engine::Json::Value::array();
    for (const Pending& item : pending) list.push_back(ToJson(item));
    Engine::Files::WriteAtomicLater(FilePath(), Engine::Json::Dump(Engine::Json::Value{{"pending", std::move(list)}}));
}

void DesktopNotifications::SendNotification(const NotificationRequest& request) {
    pending.push_back({request, now() + std::max<std::int64_t>(0, request.delaySeconds)});
    Save();
}

void DesktopNotifications::CancelAllNotifications() {
    Engine::Files::AwaitWrite(FilePath());
    const bool hadFile = std::filesystem::exists(FilePath());
    if (pending.empty() && !hadFile) return;
    pending.clear();
    Save();
}

int DesktopNotifications::ShowDue() {
    const std::int64_t moment = now();
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (Pending& item : pending) (item.dueUnix <= moment ? due : later).push_back(std::move(item));
    if (due.empty()) {
        pending = std::move(later);
        return 0;
    }
    pending = std::move(later);
    // Forgotten on the disk before showing, so a crash while showing never shows one twice.
    Save();
    Engine::Files::AwaitWrite(FilePath());
    std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.dueUnix < b.dueUnix; });
    for (const Pending& item : due) notifier->Show(item.request);
    return static_cast<int>(due.size());
}

}  // namespace Kesto::Utils
