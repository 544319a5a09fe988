#include "services/analytics_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/web.h"

namespace Kesto::Utils {

namespace {

// Lines kept for the next upload while one is still in flight; beyond this they go to the file only.
constexpr std::size_t MAX_WAITING_UPLOAD_EVENTS = 2000;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// "analytics.1.jsonl" beside "analytics.jsonl": where a full file goes.
std::filesystem::path RotatedPath(const std::filesystem::path& path) {
    return path.parent_path() / (path.stem().string() + ".1" + path.extension().string());
}

// Opens the file for appending, never through a link and only when it is a plain file.
int OpenForAppend(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Appends `bytes` to `path`. With `mendTail`, a file whose last line was cut short (the game stopped
// in the middle of a write) first gets a newline, so the new lines stay whole. A file that would grow
// past `maxBytes` is first renamed to the rotated name (replacing the older one there), so at most two
// files of about that size are kept.
bool AppendToFile(const std::filesystem::path& path, const std::string& bytes, bool mendTail, std::size_t maxBytes) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    int fd = OpenForAppend(path);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0 &&
        static_cast<std::uint64_t>(info.st_size) + bytes.size() > maxBytes) {
        ::close(fd);
        if (::rename(path.c_str(), RotatedPath(path).c_str()) != 0) return false;
        fd = OpenForAppend(path);
        if (fd < 0) return false;
        mendTail = false;
    }
    bool ok = true;
    if (mendTail) {
        char last = '\n';
        if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
            ok = WriteAll(fd, "\n", 1);
    }
    ok = ok && WriteAll(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

std::string FormatUtc(std::int64_t unixSeconds) {
    using namespace std::chrono;
    const sys_seconds stamp{seconds{unixSeconds}};
    const sys_days day = floor<days>(stamp);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{stamp - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string AnalyticsLine(std::int64_t unixSeconds, std::string_view name, const Engine::Json::Value& parameters) {
    Engine::Json::Value line = Engine::Json::Value::object();
    line["time"] = FormatUtc(unixSeconds);
    line["name"] = std::string(name);
    line["parameters"] = parameters.is_object() ? parameters : Engine::Json::Value::object();
    std::string text = Engine::Json::Dump(line);
    text += '\n';
    return text;
}

bool IsUploadEndpoint(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    std::size_t hostStart = 0;
    if (startsWith("https://"))
        hostStart = 8;
    else if (startsWith("http://"))
        hostStart = 7;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == '?' || url[hostStart] == '#')
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

// --- uploads ---------------------------------------------------------------------------------------------

struct AnalyticsBackend::Upload {
    std::string batch;
    std::size_t events = 0;
    double oldestAt = -1.0;  // real time the oldest waiting line was first seen by Pump; -1: not yet
    bool inFlight = false;
    bool failureReported = false;
};

AnalyticsBackend::AnalyticsBackend(AnalyticsBackendOptions backendOptions)
    : options(std::move(backendOptions)), upload(std::make_shared<Upload>()) {
    if (!options.endpoint.empty()) {
        if (!IsUploadEndpoint(options.endpoint))
            Engine::Log::Warning("Analytics endpoint is not an http or https URL; uploads stay off");
        else if (options.web == nullptr)
            Engine::Log::Warning("Analytics endpoint set but no web client; uploads stay off");
        else
            uploadsOn = true;
    }
    if (options.uploadBatchEvents == 0) options.uploadBatchEvents = 1;
    writer = std::thread([this] { WriterLoop(); });
}

AnalyticsBackend::~AnalyticsBackend() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    writer.join();
}

void AnalyticsBackend::SendEvent(std::string_view name, const Engine::Json::Value& parameters) {
    const std::int64_t now = options.clock ? options.clock->UnixSeconds() : 0;
    std::string line = AnalyticsLine(now, name, parameters);
    if (uploadsOn && (!upload->inFlight || upload->events < MAX_WAITING_UPLOAD_EVENTS)) {
        upload->batch += line;
        ++upload->events;
    }
    {
        std::lock_guard lock(mutex);
        pending += line;
    }
    wake.notify_one();
}

void AnalyticsBackend::Pump(double realtime) {
    ReportProblems();
    if (!uploadsOn || upload->events == 0 || upload->inFlight) return;
    if (upload->oldestAt < 0.0) upload->oldestAt = realtime;
    if (upload->events >= options.uploadBatchEvents || realtime - upload->oldestAt >= options.uploadIntervalSeconds)
        StartUpload();
}

void AnalyticsBackend::Flush() {
    if (uploadsOn && upload->events > 0) StartUpload();
    {
        std::unique_lock lock(mutex);
        wake.notify_one();
        drained.wait(lock, [this] { return pending.empty() && !writing; });
    }
    ReportProblems();
}

void AnalyticsBackend::StartUpload() {
    std::string body = std::exchange(upload->batch, {});
    upload->events = 0;
    upload->oldestAt = -1.0;
    upload->inFlight = true;
    std::weak_ptr<Upload> weak = upload;
    options.web->Post(options.endpoint, body, UPLOAD_CONTENT_TYPE, [weak](const Engine::WebResponse& response) {
        auto state = weak.lock();
        if (!state) return;
        state->inFlight = false;
        if (response.Ok()) {
            state->failureReported = false;
        } else if (!state->failureReported) {
            state->failureReported = true;
            Engine::Log::Warning("Analytics upload failed: " + (response.error.empty()
                                                                    ? "status " + std::to_string(response.status)
                                                                    : response.error));
        }
    });
}

void AnalyticsBackend::ReportProblems() {
    bool report = false;
    {
        std::lock_guard lock(mutex);
        if (writeFailed && !writeReported) report = writeReported = true;
    }
    if (report) Engine::Log::Error("Analytics events could not be written to " + options.file.filename().string());
}

void AnalyticsBackend::WriterLoop() {
    std::unique_lock lock(mutex);
    bool mendTail = true;
    for (;;) {
        wake.wait(lock, [this] { return stopping || !pending.empty(); });
        if (pending.empty()) break;  // stopping, and everything is written
        std::string batch;
        batch.swap(pending);
        writing = true;
        lock.unlock();
        const bool ok = AppendToFile(options.file, batch, mendTail, options.maxFileBytes);
        lock.lock();
        writing = false;
        mendTail = !ok;
        if (!ok) writeFailed = true;
        drained.notify_all();
    }
    drained.notify_all();
}

}  // namespace Kesto::Utils
