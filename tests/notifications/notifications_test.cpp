#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/world.h"
#include "services/notifications.h"
#include "services/notifications_desktop.h"
#include "ui/localization.h"

namespace {

using Kesto::Utils::CommandNotifier;
using Kesto::Utils::DesktopNotifications;
using Kesto::Utils::IDesktopNotifier;
using Kesto::Utils::INotificationService;
using Kesto::Utils::LocalNotification;
using Kesto::Utils::NotificationRequest;
namespace fs = std::filesystem;

constexpr std::int64_t DAY = LocalNotification::DAY_SECONDS;

// Keeps what a platform service would hold: sends add, a cancel withdraws everything.
class CapturingService final : public INotificationService {
public:
    void SendNotification(const NotificationRequest& request) override {
        sent.push_back(request);
        pending.push_back(request);
    }
    void CancelAllNotifications() override {
        ++cancels;
        pending.clear();
    }
    std::vector<NotificationRequest> sent;
    std::vector<NotificationRequest> pending;
    int cancels = 0;
};

class CapturingNotifier final : public IDesktopNotifier {
public:
    bool Show(const NotificationRequest& notification) override {
        shown.push_back(notification.title + " | " + notification.message);
        return true;
    }
    std::vector<std::string> shown;
};

class TempFolder {
public:
    TempFolder() {
        path = fs::temp_directory_path() /
               ("orvane-notify-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const std::string CSV =
    "Key,English,French\n"
    "reminNoticeText,Come back,Reviens\n"
    "reminNoticeBody,New songs wait,Des chansons t'attendent\n"
    "rewardNoticeText,Reward ready,Cadeau prêt\n"
    "rewardNoticeBody,Claim it,Récupère-le\n";

const std::string REWARD = "Reward ready | Claim it";
const std::string REMIND = "Come back | New songs wait";

std::vector<std::string> Texts(const std::vector<NotificationRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.title + " | " + r.message);
    return out;
}

class Schedule : public ::testing::Test {
protected:
    Schedule() {
        Ui::Localization::Instance().LoadCsv(CSV);
        LocalNotification::Instance().SetService(service);
        world.Step(1.0f / 60.0f);
    }
    void Pause(bool paused) { world.SetApplicationPaused(paused); }
    Engine::World world;
    CapturingService service;
};

TEST_F(Schedule, PauseSchedulesFourDaysAlternatingAndResumeWithdrawsThem) {
    Pause(true);
    ASSERT_EQ(Texts(service.pending), (std::vector<std::string>{REWARD, REMIND, REWARD, REMIND}));
    for (std::size_t i = 0; i < service.pending.size(); ++i) {
        const NotificationRequest& r = service.pending[i];
        EXPECT_EQ(r.delaySeconds, static_cast<std::int64_t>(i + 1) * DAY);
        EXPECT_GE(r.id, 0);
        EXPECT_LT(r.id, 2147483647);
        EXPECT_TRUE(r.sound && r.vibrate && r.lights);
        EXPECT_EQ(r.ticker, "");
        EXPECT_EQ(r.smallIcon, "icon_heart");
        EXPECT_TRUE(r.largeIcon.empty());
        EXPECT_EQ(r.smallIconColor.r, 0.0f);
        EXPECT_EQ(r.smallIconColor.g, 1.0f);
        EXPECT_EQ(r.smallIconColor.b, 0.0f);
        EXPECT_EQ(r.smallIconColor.a, 1.0f);
    }
    EXPECT_EQ(service.cancels, 2);  // at the first frame, then before scheduling
    Pause(false);
    EXPECT_TRUE(service.pending.empty());
    EXPECT_EQ(service.cancels, 3);
}

// Quitting is how a desktop player leaves: it schedules as going to the background does, and the first
// frame of the next start withdraws what is still pending.
TEST_F(Schedule, QuittingSchedulesAndTheNextStartWithdraws) {
    world.RequestQuit();
    EXPECT_EQ(Texts(service.pending), (std::vector<std::string>{REWARD, REMIND, REWARD, REMIND}));

    Engine::World next;
    LocalNotification::Instance().SetService(service);
    EXPECT_EQ(service.pending.size(), 4u);
    next.Step(1.0f / 60.0f);
    EXPECT_TRUE(service.pending.empty());
}

TEST_F(Schedule, SecondPauseReplacesTheScheduleAndLanguageChangesApply) {
    LocalNotification::Instance().OnApplicationPause(true);
    ASSERT_TRUE(Ui::Localization::Instance().SetLanguage("French"));
    LocalNotification::Instance().OnApplicationPause(true);
    EXPECT_EQ(Texts(service.pending),
              (std::vector<std::string>{"Cadeau prêt | Récupère-le", "Reviens | Des chansons t'attendent",
                                        "Cadeau prêt | Récupère-le", "Reviens | Des chansons t'attendent"}));
}

TEST(LocalNotificationTexts, DefaultsStayWhereTheTableLacksAKey) {
    Engine::World world;
    Ui::Localization::Instance().LoadCsv("Key,English\nrewardNoticeText,Gift!\n");
    CapturingService service;
    LocalNotification& notes = LocalNotification::Instance();
    notes.SetService(service);
    notes.SetNotification();
    ASSERT_EQ(service.pending.size(), 4u);
    EXPECT_EQ(service.pending[0].title, "Gift!");
    EXPECT_EQ(service.pending[0].message, "Come back and get your daily reward");
    EXPECT_EQ(service.pending[1].title, "We haven't seen you for a while");
}

// The desktop service in a game that keeps running, and the same data folder in a later run.
class Desktop : public ::testing::Test {
protected:
    static constexpr std::int64_t START = 1767225600;

    std::unique_ptr<Engine::World> Start(std::int64_t unixNow, CapturingNotifier& notifier) {
        Engine::WorldOptions options;
        options.dataFolder = folder.path;
        auto started = std::make_unique<Engine::World>(options);
        started->OwnFakeClock()->SetUnixSeconds(unixNow);
        Ui::Localization::Instance().LoadCsv(CSV);
        LocalNotification::Instance().SetDesktopNotifier(notifier);
        return started;
    }
    static void Frames(Engine::World& world, int frames) {
        for (int i = 0; i < frames; ++i) world.Step(1.0f / 60.0f);
    }
    std::vector<std::string> FileTitles() {
        DesktopNotifications reader(folder.path, spare, [] { return std::int64_t{0}; });
        std::vector<std::string> titles;
        for (const auto& item : reader.PendingNotifications()) titles.push_back(item.request.title);
        return titles;
    }
    TempFolder folder;
    CapturingNotifier spare;
};

TEST_F(Desktop, DueNotificationsShowWhileRunningAndResumeClearsTheFile) {
    CapturingNotifier notifier;
    auto world = Start(START, notifier);
    world->SetApplicationPaused(true);
    EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Reward ready", "Come back", "Reward ready", "Come back"}));
    Frames(*world, 90);
    EXPECT_TRUE(notifier.shown.empty());

    world->OwnFakeClock()->SetUnixSeconds(START + DAY - 5);
    Frames(*world, 90);
    EXPECT_TRUE(notifier.shown.empty());
    world->OwnFakeClock()->SetUnixSeconds(START + DAY + 30);
    Frames(*world, 90);
    EXPECT_EQ(notifier.shown, std::vector<std::string>{REWARD});
    EXPECT_EQ(FileTitles(), (std::vector<std::string>{"Come back", "Reward ready", "Come back"}));

    world->SetApplicationPaused(false);
    Frames(*world, 90);
    EXPECT_EQ(notifier.shown.size(), 1u);
    EXPECT_TRUE(FileTitles().empty());
}

TEST_F(Desktop, NotificationsDueWhileClosedShowAtTheNextStartAndTheRestIsWithdrawn) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "paused, then killed");
        {
            CapturingNotifier first;
            auto world = Start(START, first);
            Frames(*world, 1);
            if (quit)
                world->RequestQuit();
            else
                world->SetApplicationPaused(true);
            Frames(*world, 5);
            EXPECT_TRUE(first.shown.empty());
        }
        EXPECT_EQ(FileTitles().size(), 4u);

        CapturingNotifier second;
        auto world = Start(START + 2 * DAY + 600, second);
        EXPECT_TRUE(second.shown.empty());
        Frames(*world, 1);
        EXPECT_EQ(second.shown, (std::vector<std::string>{REWARD, REMIND}));
        EXPECT_TRUE(FileTitles().empty()) << "the player is back: nothing more is pending";
        Frames(*world, 120);
        EXPECT_EQ(second.shown.size(), 2u);  // each is shown once
    }
}

TEST_F(Desktop, PauseThenResumeWithinADayShowsNothingEver) {
    CapturingNotifier notifier;
    {
        auto world = Start(START, notifier);
        world->SetApplicationPaused(true);
        world->OwnFakeClock()->SetUnixSeconds(START + DAY / 2);
        Frames(*world, 90);
        world->SetApplicationPaused(false);
    }
    CapturingNotifier later;
    auto world = Start(START + 10 * DAY, later);
    Frames(*world, 90);
    EXPECT_TRUE(notifier.shown.empty());
    EXPECT_TRUE(later.shown.empty());
}

TEST_F(Desktop, UnreadableFileIsSetAsideAndBadEntriesDropped) {
    struct Case {
        std::string text;
        std::size_t kept;
        bool setAside;
        bool huge = false;  // grown (sparse) far past any list of notifications
    };
    const std::vector<Case> cases = {
        {"{not json", 0, true},
        {"{\"pending\":[", 0, true, true},
        {"[1,2]", 0, true},
        {"{\"pending\":{}}", 0, true},
        {"{\"pending\":[{\"id\":1,\"due\":5,\"title\":\"a\",\"message\":\"b\"},{\"id\":\"x\"},7]}", 1, false},
        {"{\"pending\":[{\"id\":1,\"due\":5,\"title\":\"a\",\"message\":\"b\",\"color\":[1,\"g\",0,1]}]}", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder caseFolder;
        ASSERT_TRUE(Engine::Files::WriteAtomic(caseFolder.path / DesktopNotifications::FILE_NAME, c.text));
        if (c.huge) fs::resize_file(caseFolder.path / DesktopNotifications::FILE_NAME, std::uintmax_t{3} << 30);
        Engine::LogCapture capture;
        CapturingNotifier notifier;
        DesktopNotifications desktop(caseFolder.path, notifier, [] { return std::int64_t{100}; });
        EXPECT_EQ(desktop.PendingNotifications().size(), c.kept);
        EXPECT_EQ(fs::exists(caseFolder.path / (std::string(DesktopNotifications::FILE_NAME) + ".bad")), c.setAside);
        EXPECT_GE(capture.Count(Engine::LogLevel::Warning) + capture.Count(Engine::LogLevel::Error), 1);
        EXPECT_EQ(desktop.ShowDue(), static_cast<int>(c.kept));
        EXPECT_EQ(notifier.shown.size(), c.kept);
    }
}

// A stand-in notification tool that writes its arguments one a line.
class FakeTool {
public:
    FakeTool() {
        script = folder.path / "notify-tool";
        output = folder.path / "args.txt";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << output.string()
                              << "'\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    std::vector<std::string> Lines() const {
        std::ifstream in(output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    TempFolder folder;
    fs::path script;
    fs::path output;
};

TEST(CommandNotifierTest, TextsReachTheToolAsPlainArguments) {
    FakeTool tool;
    CommandNotifier notifier(tool.script.string(), "Orvane");
    NotificationRequest request;
    request.title = "-v $(touch pwned); `id`";
    request.message = "it's \"quoted\" & ; | > out";
    ASSERT_TRUE(notifier.Show(request));
    notifier.WaitForChildren();
    EXPECT_EQ(tool.Lines(), (std::vector<std::string>{"--app-name=Orvane", "--urgency=normal", "--icon=emblem-favorite",
                                                      "--", request.title, request.message}));
    EXPECT_FALSE(fs::exists(tool.folder.path / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(CommandNotifierTest, MissingToolIsLoggedOnce) {
    Engine::LogCapture capture;
    CommandNotifier notifier("orvane-no-such-notification-tool");
    NotificationRequest request;
    request.title = "t";
    EXPECT_FALSE(notifier.Show(request));
    EXPECT_FALSE(notifier.Show(request));
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning), 1);
}

}  // namespace
