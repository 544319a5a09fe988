// orvane in the browser: the page's entry point. The page hands its query string in as the command
// line (platform/web/page.js: ?play=twinkle&bot=1 is --play twinkle --bot), the saves live in the
// browser's storage mounted at /data, the packaged resources at /assets. The game, the platform and the
// network objects live on the heap: main returns as soon as the browser's frame loop is set up, and the
// page then calls Frame once per display frame.
//
// The browser's own forms of the desktop's services: links open in a new tab, come-back notifications
// answer that they are not available, and window.orvane.summary() (exported below as orvane_summary)
// shows the run's figures and the sound output's.

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/game.h"
#include "data/content_server.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/clock.h"
#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/world.h"
#include "flow/link_opener.h"
#include "platform/audio/native_audio_plugin.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/web/fetch_web_client.h"
#include "platform/web/page_file_chooser.h"
#include "platform/web/page_reachability.h"
#include "services/notifications.h"
#include "ui/screen_manager.h"

extern "C" void orvane_keep_audio_functions();

namespace {

constexpr const char* DATA_FOLDER = "/data";
constexpr const char* ASSETS_FOLDER = "/assets";
constexpr double LONGEST_FRAME_SECONDS = 0.25;
// The browser's audio refuses SDL's shortest buffers; 512 frames is about 11 ms at 44.1 kHz.
constexpr int AUDIO_BUFFER_FRAMES = 512;
// The page's audio context runs at this rate (platform/web/page.js), the rate of the packaged key samples.
constexpr int PAGE_SAMPLE_RATE = 44100;

// Opens http and https links in a new tab of the browser, never the game's own.
class PageLinkOpener final : public Kesto::Orvane::ILinkOpener {
public:
    bool Open(const std::string& url) override {
        if (!Kesto::Orvane::IsOpenableLink(url)) {
            Engine::Log::Warning("Link refused: only http and https links are opened");
            return false;
        }
        const int opened = MAIN_THREAD_EM_ASM_INT({
            var w = window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer');
            return w === null ? 0 : 1;
        }, url.c_str());
        // With noopener the browser gives no window back even when the tab opened.
        (void)opened;
        return true;
    }
};

// A browser page has no local notifications that reach a closed tab: every request is answered as not
// available (logged once) and nothing is scheduled.
class UnavailableNotifications final : public Kesto::Utils::INotificationService {
public:
    void SendNotification(const Kesto::Utils::NotificationRequest&) override {
        if (told) return;
        told = true;
        Engine::Log::Info("Local notifications are not available in the browser; none is scheduled");
    }
    void CancelAllNotifications() override {}

private:
    bool told = false;
};

// The sound output over the last second: callbacks and the loudest sample, written by the audio
// callback, read by the summary.
class AudioMeter {
public:
    void Record(const float* stereo, int frames) {
        float peak = 0.0f;
        for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::fabs(stereo[i]));
        const double now = emscripten_get_now();
        std::lock_guard lock(mutex);
        buffers.push_back({now, peak});
        ++callbacks;
        Prune(now);
        // The first sound after a silence: the page compares it with the touch that caused it.
        if (peak > SILENCE && lastPeak <= SILENCE) lastOnsetMs = now;
        lastPeak = peak;
    }
    Engine::Json::Value Summary() {
        const double now = emscripten_get_now();
        std::lock_guard lock(mutex);
        Prune(now);
        float peak = 0.0f;
        for (const Buffer& b : buffers) peak = std::max(peak, b.peak);
        Engine::Json::Value out = Engine::Json::Value::object();
        out["callbacks"] = static_cast<std::int64_t>(buffers.size());
        out["peak"] = peak;
        out["totalCallbacks"] = callbacks;
        out["lastOnsetMs"] = lastOnsetMs;
        return out;
    }

private:
    static constexpr float SILENCE = 1e-4f;
    struct Buffer {
        double at;
        float peak;
    };
    void Prune(double now) {
        while (!buffers.empty() && buffers.front().at < now - 1000.0) buffers.pop_front();
    }
    std::mutex mutex;
    std::deque<Buffer> buffers;
    std::int64_t callbacks = 0;
    float lastPeak = 0.0f;
    double lastOnsetMs = -1.0;
};

struct WebApp {
    Orvane::CommandLine options;
    std::unique_ptr<Sdl::Platform> platform;
    Engine::SteadyClock clock;
    std::unique_ptr<Net::FetchWebClient> web;
    std::unique_ptr<Net::PageReachability> reachability;
    Net::PageFileChooser fileChooser;
    PageLinkOpener links;
    UnavailableNotifications notifications;
    AudioMeter meter;
    std::unique_ptr<Orvane::Game> game;
    Orvane::Audio::NativeAudioPlugin* audio = nullptr;
    double last = 0.0;
    std::uint64_t frames = 0;
    std::vector<double> frameMicros;  // the last FRAME_WINDOW whole frames
    std::string summaryText;
};

constexpr std::size_t FRAME_WINDOW = 600;

WebApp* app = nullptr;

// Files the player dropped on the page or chose in its file picker wait in the page until the next
// frame takes them (platform/web/page.js writes them under /tmp).
void TakeDroppedFiles(Engine::World& world) {
    for (;;) {
        char* path = reinterpret_cast<char*>(static_cast<std::intptr_t>(EM_ASM_INT({
            var queue = Module.orvaneDropped;
            if (!queue || queue.length === 0) return 0;
            var p = queue.shift();
            var size = lengthBytesUTF8(p) + 1;
            var out = _malloc(size);
            stringToUTF8(p, out, size);
            return out;
        })));
        if (!path) return;
        world.GetInput().QueueDroppedFile(path);
        std::free(path);
    }
}

void Frame(void*) {
    WebApp& a = *app;
    Orvane::Game& game = *a.game;
    const auto started = std::chrono::steady_clock::now();
    TakeDroppedFiles(game.GetWorld());
    a.platform->PumpEvents(game.GetWorld());
    if (game.QuitRequested()) {
        // Nothing closes a page from inside it; the saves are written and the frames stop.
        emscripten_cancel_main_loop();
        EM_ASM({ if (Module.orvaneSaveNow) Module.orvaneSaveNow(); });
        return;
    }
    const double now = a.clock.Realtime();
    const double delta = std::clamp(now - a.last, 0.0, LONGEST_FRAME_SECONDS);
    a.last = now;
    game.Step(static_cast<float>(delta));
    ++a.frames;
    a.frameMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    if (a.frameMicros.size() > FRAME_WINDOW) a.frameMicros.erase(a.frameMicros.begin());
}

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

} // namespace

// The headless run's summary of the open play screen (or {"state": "NoPlayScreen"}), the frames and
// their times, the screen shown, the player's start count and diamonds, and the sound output of the
// last second. The page adds whether the browser's audio context runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orvane_summary() {
    if (!app || !app->game) return "{}";
    Orvane::Game& game = *app->game;
    Engine::Json::Value summary = game.RunSummary();
    if (summary.is_null()) {
        summary = Engine::Json::Value::object();
        summary["state"] = "NoPlayScreen";
    }
    summary["gameFrames"] = app->frames;
    summary["frameMicros"] = {
        {"median", Quantile(app->frameMicros, 0.5)},
        {"p99", Quantile(app->frameMicros, 0.99)},
        {"max", app->frameMicros.empty() ? 0.0 : *std::max_element(app->frameMicros.begin(), app->frameMicros.end())},
    };
    summary["startupDone"] = game.StartupDone();
    if (auto* screens = Ui::ScreenManager::TryInstance()) summary["screen"] = screens->CurrentScreen();
    if (auto* manager = Kesto::Orvane::GameManager::TryInstance()) summary["starts"] = manager->GameData().numStart;
    if (auto* profile = Kesto::Orvane::ProfileHelper::TryInstance(); profile && profile->IsUserDataInitialized())
        summary["diamonds"] = profile->CurrentDiamond();
    summary["audio"] = app->meter.Summary();
    if (app->audio) {
        summary["audio"]["device"] = app->audio->HasDevice();
        summary["audio"]["bufferFrames"] = app->audio->BufferFrames();
    }
    app->summaryText = Engine::Json::Dump(summary, true);
    return app->summaryText.c_str();
}

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const Orvane::ParsedCommandLine parsed = Orvane::ParseCommandLine(arguments);
    if (!parsed.error.empty()) {
        std::cerr << "orvane: " << parsed.error << '\n';
        return Orvane::EXIT_USAGE;
    }
    orvane_keep_audio_functions();
    app = new WebApp;
    app->options = parsed.options;
    const Orvane::CommandLine& options = app->options;
    if (!options.contentServer.empty()) ::setenv("ORVANE_CONTENT_SERVER", options.contentServer.c_str(), 1);
    if (!Engine::Files::EnsureFolder(DATA_FOLDER)) {
        std::cerr << "orvane: the browser's storage cannot be written; the game does not run without a place to save.\n";
        return Orvane::EXIT_DATA_FOLDER;
    }

    Sdl::PlatformOptions platformOptions;
    platformOptions.width = options.windowWidth;
    platformOptions.height = options.windowHeight;
    platformOptions.vsync = false;  // the browser paces the frames
    std::string error;
    app->platform = Sdl::Platform::Create(platformOptions, error);
    if (!app->platform) {
        std::cerr << "orvane: " << error << '\n';
        return 1;
    }
    Engine::Log::Info("Renderer: " + app->platform->RendererName());

    app->web = std::make_unique<Net::FetchWebClient>();
    app->reachability = std::make_unique<Net::PageReachability>(Kesto::Orvane::ContentServer::Base());
    Orvane::Audio::DeviceOptions audioOptions;
    audioOptions.bufferFrames = AUDIO_BUFFER_FRAMES;
    audioOptions.sampleRate = PAGE_SAMPLE_RATE;
    auto audio = std::make_unique<Orvane::Audio::NativeAudioPlugin>(audioOptions);
    app->audio = audio.get();
    app->audio->SetOutputObserver([](const float* stereo, int frames) { app->meter.Record(stereo, frames); });

    app->game = std::make_unique<Orvane::Game>(Orvane::GameOptions{
        .clock = &app->clock, .graphics = &app->platform->GetGraphics(), .dataFolder = DATA_FOLDER,
        .assetsRoot = ASSETS_FOLDER, .web = app->web.get(), .reachability = app->reachability.get(),
        .fileChooser = &app->fileChooser, .playStoreID = options.play, .autoplay = options.autoplay,
        .bot = options.bot, .botMissAfter = options.botMissAfter, .pianoSamples = true,
        .audio = std::move(audio)});
    Engine::World& world = app->game->GetWorld();
    world.Services().Register<Kesto::Orvane::ILinkOpener>(&app->links);
    Kesto::Utils::LocalNotification::Instance().SetService(app->notifications);
    app->last = app->clock.Realtime();
    EM_ASM({ if (Module.orvaneStarted) Module.orvaneStarted(); });
    emscripten_set_main_loop_arg(Frame, nullptr, 0, 0);
    return 0;
}
