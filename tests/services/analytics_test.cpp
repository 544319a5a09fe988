#include "services/analytics_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/web.h"
#include "engine/world.h"
#include "services/analytics_backend.h"

namespace Kesto::Utils {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    const std::string text = Engine::Files::Read(file).value_or("");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no newline>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A folder that outlives one world, for restarts.
struct TempFolder {
    TempFolder() {
        path = std::filesystem::temp_directory_path() /
               ("orvane-analytics-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// Records posts; the test decides when and how each one answers.
class RecordingWebClient final : public Engine::IWebClient {
public:
    struct Post {
        std::string url, body, contentType;
        Engine::WebDone onDone;
    };
    Engine::WebRequest Get(const std::string&, Engine::WebProgress, Engine::WebDone) override { return {}; }
    Engine::WebRequest Post(const std::string& url, const std::string& body, const std::string& contentType,
                            Engine::WebDone onDone) override {
        posts.push_back({url, body, contentType, std::move(onDone)});
        return {};
    }
    void SetTimeout(std::chrono::milliseconds) override {}
    std::vector<struct Post> posts;
};

constexpr const char* NEW_YEAR = "2026-01-01T00:00:00Z";  // the fake clock's start

struct EventCase {
    const char* label;
    std::function<void(AnalyticsHelper&)> send;
    std::string line;  // without the time, which every case shares
};

std::string Expected(const std::string& rest) { return std::string("{\"time\":\"") + NEW_YEAR + "\"," + rest; }

TEST(AnalyticsHelper, EveryEventHasItsFixedNameParametersAndLineShape) {
    const std::vector<EventCase> cases = {
        {"open scene", [](auto& a) { a.LogOpenScene("Home"); },
         R"("name":"Open Scene","parameters":{"Scene name":"Home"}})"},
        {"level started", [](auto& a) { a.LogLevelStarted("Canon"); },
         R"("name":"Start Level","parameters":{"Song name":"Canon"}})"},
        {"level finished", [](auto& a) { a.LogLevelFinished("Canon", 1234, 3, 1); },
         R"("name":"Level Finished","parameters":{"stars":3,"crowns":1}})"},
        {"song start", [](auto& a) { a.LogSongstart("Canon"); },
         R"("name":"Song start","parameters":{"Song_name":"Canon"}})"},
        {"try song", [](auto& a) { a.LogTrySong("Canon"); },
         R"("name":"try song","parameters":{"song_name":"Canon"}})"},
        {"favourite", [](auto& a) { a.LogFavoriteSong("Canon"); },
         R"("name":"favorite song","parameters":{"song_name":"Canon"}})"},
        {"premium", [](auto& a) { a.LogBuyPremiumSong("Canon"); },
         R"("name":"Premium song purchase","parameters":{"song_name":"Canon"}})"},
        {"buy item", [](auto& a) { a.LogBuyInGameItem("life", 5, 40); },
         R"("name":"Buy Ingame Item","parameters":{"Item Type":"life","Quantity":5,"Price":40}})"},
        {"click", [](auto& a) { a.LogClickItem("Continue Game By Video"); },
         R"("name":"Click","parameters":{"item":"Continue Game By Video"}})"},
        {"daily reward", [](auto& a) { a.LogClaimDailyReward(4); }, R"("name":"Daily reward","parameters":{"Day":4}})"},
        {"claim", [](auto& a) { a.LogClaimAchievement("Pianist"); },
         R"("name":"Claimed","parameters":{"achievement":"Pianist"}})"},
        {"unlock", [](auto& a) { a.LogUnlockAchievement("7"); },
         R"("name":"Unlocked","parameters":{"achievement":"7"}})"},
        {"unlocked", [](auto& a) { a.LogAchievementUnlocked("Pianist"); },
         R"("name":"AchievementUnlocked","parameters":{"Name of the achievement":"Pianist"}})"},
        {"claimed", [](auto& a) { a.LogClaimedAchievement("Pianist"); },
         R"("name":"Achievement claimed","parameters":{"Name of the achievement":"Pianist"}})"},
        {"claimable", [](auto& a) { a.LogClamiableAchievement("Pianist"); },
         R"("name":"Achievement claimable","parameters":{"Name of the achievement":"Pianist"}})"},
        {"welcome", [](auto& a) { a.LogWelcomePanel("shown"); },
         R"("name":"WelcomePanel","parameters":{"WelcomePanel":"shown"}})"},
        {"ab test", [](auto& a) { a.LogABTest("speed", "fast"); },
         R"("name":"AB TEST","parameters":{"speed":"fast"}})"},
        {"ad expired", [](auto& a) { a.LogAdExpired("ad-3"); },
         R"("name":"AD Expired","parameters":{"AD Expired":"ad-3"}})"},
        {"rewarded", [](auto& a) { a.LogRewardedvideo("shown"); }, R"("name":"Rewarded video shown","parameters":{}})"},
        {"full screen", [](auto& a) { a.LogFullScreenAds("closed"); }, R"("name":"Ads full closed","parameters":{}})"},
        {"login", [](auto& a) { a.LogFBLogin(); }, R"("name":"FB login","parameters":{}})"},
        {"game started", [](auto& a) { a.LogGameStarted(); }, R"("name":"game started","parameters":{}})"},
        {"online", [](auto& a) { a.LogOnline("room joined"); }, R"("name":"room joined","parameters":{}})"},
    };
    Engine::World world;
    AnalyticsHelper& analytics = AnalyticsHelper::Instance();
    analytics.Initialize();
    analytics.LogGameOpened(3);  // these send nothing
    analytics.SetGAID("id");
    analytics.LogShareSocial("Canon");
    for (const EventCase& c : cases) c.send(analytics);
    analytics.Flush();

    const auto lines = Lines(world.DataFolder() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], Expected(cases[i].line)) << cases[i].label;
}

TEST(AnalyticsHelper, TextsAreWrittenAsUtf8AndEveryLineStaysOneValidLine) {
    Engine::World world;
    AnalyticsHelper& analytics = AnalyticsHelper::Instance();
    analytics.LogLevelStarted("Für Elise — 月光 🎹");
    analytics.LogLevelStarted("two\nlines \"quoted\"");
    analytics.LogLevelStarted(std::string("bad \xff byte"));
    analytics.Flush();
    const auto lines = Lines(world.DataFolder() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"Song name\":\"Für Elise — 月光 🎹\""), std::string::npos) << lines[0];
    const std::vector<std::string> names = {"Für Elise — 月光 🎹", "two\nlines \"quoted\"", "bad \xEF\xBF\xBD byte"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto parsed = Engine::Json::Parse(lines[i]);
        ASSERT_TRUE(parsed) << lines[i];
        EXPECT_EQ((*parsed)["parameters"]["Song name"], names[i]);
    }
}

TEST(AnalyticsHelper, TheFileIsAppendedAcrossRestartsAndACutLineIsClosed) {
    TempFolder folder;
    const auto file = folder.path / "analytics.jsonl";
    auto run = [&](const std::function<void(AnalyticsHelper&)>& play) {
        Engine::WorldOptions options;
        options.dataFolder = folder.path;
        Engine::World world(options);
        play(AnalyticsHelper::Instance());
    };  // the world goes away without an explicit flush, as when the game is closed
    run([](AnalyticsHelper& a) {
        a.LogOpenScene("Home");
        a.LogClickItem("Play song in HOME");
    });
    run([](AnalyticsHelper& a) { a.LogGameStarted(); });
    {
        // The game was stopped in the middle of writing a line.
        auto text = Engine::Files::Read(file).value_or("");
        ASSERT_TRUE(Engine::Files::WriteAtomic(file, text + R"({"time":"2026-01-01T00:00:00Z","na)"));
    }
    run([](AnalyticsHelper& a) { a.LogClaimDailyReward(2); });

    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], Expected(R"("name":"Open Scene","parameters":{"Scene name":"Home"}})"));
    EXPECT_EQ(lines[1], Expected(R"("name":"Click","parameters":{"item":"Play song in HOME"}})"));
    EXPECT_EQ(lines[2], Expected(R"("name":"game started","parameters":{}})"));
    EXPECT_EQ(lines[3], R"({"time":"2026-01-01T00:00:00Z","na)");
    EXPECT_EQ(lines[4], Expected(R"("name":"Daily reward","parameters":{"Day":2}})"));
}

TEST(AnalyticsHelper, QuittingFlushesAndTheSwitchStopsEvents) {
    Engine::World world;
    AnalyticsHelper& analytics = AnalyticsHelper::Instance();
    analytics.LogOpenScene("Home");
    analytics.useCorvoAnalytics = false;
    analytics.LogOpenScene("Settings");
    analytics.useCorvoAnalytics = true;
    world.RequestQuit();
    const auto lines = Lines(world.DataFolder() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u) << "the quit flush must have written the line, and only the one sent";
    EXPECT_NE(lines[0].find("Home"), std::string::npos);
}

TEST(AnalyticsHelper, ALaterHelperRemovesItselfAndEventsAreWrittenOnce) {
    Engine::World world;
    AnalyticsHelper& first = AnalyticsHelper::Instance();
    Engine::Node& scene = world.Root().AddChild("StartUp");
    AnalyticsHelper& second = scene.AddComponent<AnalyticsHelper>();
    EXPECT_EQ(&AnalyticsHelper::Instance(), &first);
    EXPECT_NE(&second, &first);
    world.Step();
    EXPECT_EQ(scene.GetComponent<AnalyticsHelper>(), nullptr) << "the later helper removes itself";
    AnalyticsHelper::Instance().LogGameStarted();
    AnalyticsHelper::Instance().Flush();
    EXPECT_EQ(Lines(world.DataFolder() / "analytics.jsonl").size(), 1u);
}

TEST(AnalyticsHelper, UploadsAreOffUnlessTheEndpointSettingHoldsAnHttpUrl) {
    struct Case {
        const char* setting;  // null: not set
        bool uploads;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"file:///etc/passwd", false},
                          Case{"ftp://collector.example/in", false}, Case{"http:///no-host", false},
                          Case{"https://collector.example/in", true}, Case{"HTTP://127.0.0.1:8080/in", true}}) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        RecordingWebClient web;
        Engine::WorldOptions options;
        options.web = &web;
        Engine::World world(options);
        if (c.setting) world.Settings().SetString(AnalyticsHelper::ENDPOINT_SETTING, c.setting);
        Engine::LogCapture log;
        AnalyticsHelper& analytics = AnalyticsHelper::Instance();
        analytics.LogGameStarted();
        analytics.Flush();
        world.Step();
        ASSERT_EQ(web.posts.size(), c.uploads ? 1u : 0u);
        for (const auto& line : log.Lines())
            EXPECT_EQ(c.setting && *c.setting ? line.message.find(c.setting) : std::string::npos, std::string::npos)
                << "the endpoint must not be logged: " << line.message;
        if (c.uploads) {
            EXPECT_EQ(web.posts[0].url, c.setting);
            EXPECT_EQ(web.posts[0].contentType, "application/x-ndjson");
            EXPECT_EQ(web.posts[0].body, Expected(R"("name":"game started","parameters":{}})") + "\n");
        }
    }
}

TEST(AnalyticsBackend, UploadsGoInBatchesByCountOrAgeOneAtATime) {
    TempFolder folder;
    Engine::FakeClock clock;
    RecordingWebClient web;
    AnalyticsBackendOptions options;
    options.file = folder.path / "analytics.jsonl";
    options.clock = &clock;
    options.web = &web;
    options.endpoint = "https://collector.example/in";
    options.uploadBatchEvents = 3;
    options.uploadIntervalSeconds = 10.0;
    Engine::LogCapture log;
    AnalyticsBackend backend(options);
    const auto params = Engine::Json::Value::object();
    auto countLines = [](const std::string& body) { return std::count(body.begin(), body.end(), '\n'); };

    backend.SendEvent("a", params);
    backend.SendEvent("b", params);
    backend.Pump(0.0);
    EXPECT_TRUE(web.posts.empty()) << "two lines, young: not yet";
    backend.SendEvent("c", params);
    backend.Pump(0.1);
    ASSERT_EQ(web.posts.size(), 1u);
    EXPECT_EQ(countLines(web.posts[0].body), 3);

    for (const char* name : {"d", "e", "f", "g"}) backend.SendEvent(name, params);
    backend.Pump(0.2);
    EXPECT_EQ(web.posts.size(), 1u) << "one upload in flight at a time";
    web.posts[0].onDone(Engine::WebResponse{503, "", ""});
    web.posts[0].onDone(Engine::WebResponse{503, "", ""});  // a second failure is not logged again
    backend.Pump(0.3);
    ASSERT_EQ(web.posts.size(), 2u);
    EXPECT_EQ(countLines(web.posts[1].body), 4) << "lines that waited go together, none retried";
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "status 503"));

    web.posts[1].onDone(Engine::WebResponse{204, "", ""});
    backend.SendEvent("h", params);
    backend.Pump(1.0);
    backend.Pump(10.5);
    EXPECT_EQ(web.posts.size(), 2u) << "9.5 s old: not yet";
    backend.Pump(11.0);
    ASSERT_EQ(web.posts.size(), 3u);
    EXPECT_EQ(countLines(web.posts[2].body), 1);

    backend.Flush();
    EXPECT_EQ(Lines(options.file).size(), 8u) << "every line is in the file, uploaded or not";
}

TEST(AnalyticsBackend, AnUnwritableFileIsReportedOnceAndNeverBlocks) {
    TempFolder folder;
    Engine::FakeClock clock;
    std::filesystem::create_directories(folder.path / "analytics.jsonl");  // a folder where the file goes
    AnalyticsBackendOptions options;
    options.file = folder.path / "analytics.jsonl";
    options.clock = &clock;
    Engine::LogCapture log;
    AnalyticsBackend backend(options);
    backend.SendEvent("a", Engine::Json::Value::object());
    backend.Flush();
    backend.SendEvent("b", Engine::Json::Value::object());
    backend.Flush();
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "analytics.jsonl"));
}

// The file is the game's alone: a link in its place is never written through.
TEST(AnalyticsBackend, ALinkInPlaceOfTheFileIsNotFollowed) {
    TempFolder folder;
    Engine::FakeClock clock;
    const std::filesystem::path outside = folder.path / "outside.txt";
    Engine::Files::WriteAtomic(outside, "kept\n");
    std::filesystem::create_directories(folder.path / "data");
    std::filesystem::create_symlink(outside, folder.path / "data" / "analytics.jsonl");
    AnalyticsBackendOptions options;
    options.file = folder.path / "data" / "analytics.jsonl";
    options.clock = &clock;
    Engine::LogCapture log;
    {
        AnalyticsBackend backend(options);
        backend.SendEvent("a", Engine::Json::Value::object());
        backend.Flush();
    }
    EXPECT_EQ(Engine::Files::Read(outside), "kept\n");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1);
}

// Past its size the file is rotated: the full one becomes "analytics.1.jsonl", and no more than two
// files are ever kept.
TEST(AnalyticsBackend, AFullFileIsRotatedAndTwoAreKept) {
    TempFolder folder;
    Engine::FakeClock clock;
    AnalyticsBackendOptions options;
    options.file = folder.path / "analytics.jsonl";
    options.clock = &clock;
    const std::string line = AnalyticsLine(clock.UnixSeconds(), "e", Engine::Json::Value::object());
    options.maxFileBytes = line.size() * 3;
    AnalyticsBackend backend(options);
    for (int i = 0; i < 10; ++i) {
        backend.SendEvent("e", Engine::Json::Value::object());
        backend.Flush();
    }
    EXPECT_EQ(Lines(options.file).size(), 1u);                       // lines 10
    EXPECT_EQ(Lines(folder.path / "analytics.1.jsonl").size(), 3u);  // lines 7 to 9
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path)) ++files;
    EXPECT_EQ(files, 2u);
}

TEST(AnalyticsBackend, UtcStamps) {
    struct Case {
        std::int64_t unix;
        const char* text;
    };
    for (const Case& c : {Case{0, "1970-01-01T00:00:00Z"}, Case{1767225600, "2026-01-01T00:00:00Z"},
                          Case{951868799, "2000-02-29T23:59:59Z"}, Case{-1, "1969-12-31T23:59:59Z"}})
        EXPECT_EQ(FormatUtc(c.unix), c.text) << c.unix;
}

}  // namespace
}  // namespace Kesto::Utils
