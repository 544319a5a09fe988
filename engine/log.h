#pragma once
// The game's log: three levels, one line per message, a replaceable sink so tests can read what was
// reported. Messages are fixed English texts; callers build them with std::format-style concatenation.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

// Receives every message at or above the current minimum level. Called on the thread that logged.
using LogSink = std::function<void(LogLevel, std::string_view message)>;

class Log {
public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Replaces the sink (the default writes to stderr); returns the previous one so a test can restore it.
    static LogSink SetSink(LogSink sink);
    static void SetMinimumLevel(LogLevel level);
    static const char* LevelName(LogLevel level);
};

// Captures log lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string message;
    };
    const std::vector<Line>& Lines() const { return lines; }
    // True when some captured line at `level` contains `text`.
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;
    void Clear() { lines.clear(); }

private:
    std::vector<Line> lines;
    LogSink previous;
};

}  // namespace Engine
