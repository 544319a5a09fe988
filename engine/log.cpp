#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace Engine {
namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

void DefaultSink(LogLevel level, std::string_view message) {
    std::fprintf(stderr, "[%s] %.*s\n", Log::LevelName(level), static_cast<int>(message.size()), message.data());
}

LogSink& CurrentSink() {
    static LogSink sink = DefaultSink;
    return sink;
}

LogLevel& MinimumLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}

}  // namespace

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(SinkMutex());
    if (level < MinimumLevel()) return;
    if (CurrentSink()) CurrentSink()(level, message);
}

LogSink Log::SetSink(LogSink sink) {
    std::lock_guard lock(SinkMutex());
    LogSink previous = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : LogSink(DefaultSink);
    return previous;
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(SinkMutex());
    MinimumLevel() = level;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

LogCapture::LogCapture() {
    previous = Log::SetSink([this](LogLevel level, std::string_view message) {
        lines.push_back({level, std::string(message)});
    });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    for (const auto& line : lines)
        if (line.level == level && line.message.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const auto& line : lines) n += line.level == level;
    return n;
}

}  // namespace Engine
