#include "engine/files.h"

// Sections: the steps of a save (temporary file, commit), WriteAtomic, the background writer, reading,
// setting aside, folders.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "engine/log.h"

namespace Engine::Files {
namespace {

namespace fs = std::filesystem;

// One save at a time: the temporary file name is fixed per target, and saves are small.
std::mutex& SaveMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string Reason(int error) { return std::strerror(error); }

void LogFailure(std::string_view what, const fs::path& path, int error) {
    std::string line = "Files: cannot ";
    line += what;
    line += ' ';
    line += path.string();
    line += ": ";
    line += Reason(error);
    Log::Error(line);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : fd(descriptor) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd >= 0) ::close(fd);
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    // Closes now and reports the close error (a delayed write error can surface here).
    int Close() {
        const int result = ::close(fd);
        fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd;
};

int WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

fs::path FolderOf(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Renames without ever replacing an existing file.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__EMSCRIPTEN__)
    // The browser's file system has neither the flag nor hard links, and every call on it runs on the
    // page's one thread: a name found free here is still free for the rename.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    return 0;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: link fails when the name exists, so nothing is overwritten.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) return errno;
    return 0;
#endif
}

// SetAside with the save lock held.
bool SetAsideLocked(const fs::path& path, fs::path* movedTo) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        LogFailure("set aside", path, errno);
        return false;
    }
    const std::string base = path.string() + ".bad";
    for (int n = 0; n < 10000; ++n) {
        const fs::path candidate = n == 0 ? fs::path(base) : fs::path(base + "." + std::to_string(n));
        const int error = RenameNoReplace(path, candidate);
        if (error == 0) {
            if (movedTo) *movedTo = candidate;
            return true;
        }
        if (error != EEXIST) {
            LogFailure("set aside", path, error);
            return false;
        }
    }
    LogFailure("set aside", path, EEXIST);
    return false;
}

// ---- the steps of a save ------------------------------------------------------------------------

// ".name.tmp" beside the target.
fs::path TemporaryOf(const fs::path& path) {
    std::string tempName(1, '.');
    tempName += path.filename().native();
    tempName += ".tmp";
    return FolderOf(path) / tempName;
}

// The first step of a save: the folder made, a folder standing at the target set aside, `bytes` written
// to the temporary file, which is returned still open. Invalid (one error line, no temporary left) when
// it cannot be written. The caller keeps other saves of `path` out meanwhile.
FileDescriptor WriteTemporary(const fs::path& path, std::string_view bytes) {
    const fs::path folder = FolderOf(path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        LogFailure("create the folder", folder, ec.value());
        return FileDescriptor();
    }
    // A folder where the file belongs would fail this save and every later one: moved out of the way.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        fs::path movedTo;
        if (!SetAsideLocked(path, &movedTo)) return FileDescriptor();
        Log::Error("Files: " + path.string() + " was a folder, not a file; set aside as " +
                   movedTo.filename().string());
    }
    const fs::path temp = TemporaryOf(path);
    FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.Valid()) {
        LogFailure("write", path, errno);
        return FileDescriptor();
    }
    if (const int error = WriteAll(file.Get(), bytes); error != 0) {
        file.Close();
        ::unlink(temp.c_str());
        LogFailure("write", path, error);
        return FileDescriptor();
    }
    return file;
}

// The second step: the temporary flushed (Flush::ToDisk), closed and renamed over `path`, then the
// folder flushed. On failure one error line, the temporary removed and the target untouched.
bool CommitTemporary(const fs::path& path, FileDescriptor file, Flush flush) {
    const fs::path temp = TemporaryOf(path);
    int error = 0;
    std::string_view step;
    if (flush == Flush::ToDisk && ::fsync(file.Get()) != 0) {
        error = errno;
        step = "flush";
    } else if ((error = file.Close()) != 0) {
        step = "write";
    }
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        step = "replace";
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        LogFailure(step, path, error);
        return false;
    }
    // The rename is durable only once the folder entry is on the disk.
    if (flush == Flush::No) return true;
    FileDescriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
    return true;
}

std::optional<std::string> ReadNow(const fs::path& path, std::size_t maxBytes);

// ---- the background writer ----------------------------------------------------------------------

using SteadyTime = std::chrono::steady_clock::time_point;
constexpr std::chrono::seconds RETRY_AFTER{1};

struct Job {
    fs::path path;
    std::string bytes;
    PreviousCopy previous;
    FileDescriptor temp;  // written on the caller's thread, not yet flushed; invalid: the writer writes it
    bool failed = false;
    SteadyTime retryAt{};
    std::uint64_t triedInDrain = 0;  // the drain that was current when it was last tried
};

// The disk step of `job`: the previous copy kept, the text flushed and renamed into place.
bool WriteToDisk(Job& job) {
    if (!job.temp.Valid()) {
        job.temp = WriteTemporary(job.path, job.bytes);
        if (!job.temp.Valid()) return false;
    }
    const PreviousCopy& previous = job.previous;
    struct stat info {};
    if (!previous.path.empty() && ::stat(job.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        const std::optional<std::string> current = ReadNow(job.path, MAX_DATA_FILE_BYTES);
        if (current && *current != job.bytes && (!previous.isSound || previous.isSound(*current))) {
            const bool keptIsFile = ::stat(previous.path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
            const std::optional<std::string> kept =
                keptIsFile ? ReadNow(previous.path, MAX_DATA_FILE_BYTES) : std::nullopt;
            if (!kept || *kept != *current) {
                FileDescriptor copy = WriteTemporary(previous.path, *current);
                if (copy.Valid()) CommitTemporary(previous.path, std::move(copy), Flush::ToDisk);
            }
        }
    }
    return CommitTemporary(job.path, std::move(job.temp), Flush::ToDisk);
}

#if !defined(__EMSCRIPTEN__)
class Writer {
public:
    Writer() {
        // A fork waits for the pending saves, so the two processes never share a temporary file.
        ::pthread_atfork(
            [] {
                Instance().Drain();
                Instance().mutex.lock();
            },
            [] { Instance().mutex.unlock(); }, [] { Instance().AfterFork(); });
    }

    // Never destroyed: saves may still be made while the program's statics are torn down.
    static Writer& Instance() {
        static Writer* const writer = new Writer();
        return *writer;
    }

    bool Submit(const fs::path& path, std::string bytes, PreviousCopy previous) {
        std::unique_lock lock(mutex);
        auto older = std::find_if(waiting.begin(), waiting.end(), [&](const Job& job) { return job.path == path; });
        // While the writer is on this file, its temporary is the writer's: the new text waits untouched.
        FileDescriptor temp;
        if (!Busy(path)) {
            temp = WriteTemporary(path, bytes);
            if (!temp.Valid()) return false;
        }
        if (older != waiting.end()) {
            // The older text never reaches the disk; its temporary, if it was written, is the new one.
            older->bytes = std::move(bytes);
            older->previous = std::move(previous);
            older->temp = std::move(temp);
            older->failed = false;
        } else {
            waiting.push_back(Job{path, std::move(bytes), std::move(previous), std::move(temp)});
        }
        StartWorker();
        changed.notify_all();
        return true;
    }

    void Await(const fs::path& path) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !Pending(path); });
    }

    bool Drain() {
        std::unique_lock lock(mutex);
        if (waiting.empty() && !busy) return true;
        const std::uint64_t drain = ++drains;
        ++draining;
        for (Job& job : waiting) job.retryAt = {};
        StartWorker();
        changed.notify_all();
        changed.wait(lock, [&] {
            return !busy && std::all_of(waiting.begin(), waiting.end(),
                                        [&](const Job& job) { return job.failed && job.triedInDrain >= drain; });
        });
        --draining;
        return waiting.empty();
    }

    void Hold() {
        std::lock_guard lock(mutex);
        ++holds;
    }
    void Unhold() {
        std::lock_guard lock(mutex);
        --holds;
        changed.notify_all();
    }

private:
    bool Busy(const fs::path& path) const { return busy && (busy->path == path || busy->previous.path == path); }
    bool Pending(const fs::path& path) const {
        return Busy(path) || std::any_of(waiting.begin(), waiting.end(),
                                         [&](const Job& job) { return job.path == path || job.previous.path == path; });
    }

    void StartWorker() {
        if (started) return;
        started = true;
        std::thread([this] { Run(); }).detach();
    }

    // The writer's thread: one job at a time, the oldest that is due.
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            const SteadyTime now = std::chrono::steady_clock::now();
            auto due = std::find_if(waiting.begin(), waiting.end(), [&](const Job& job) { return job.retryAt <= now; });
            if (due == waiting.end()) {
                SteadyTime next = SteadyTime::max();
                for (const Job& job : waiting) next = std::min(next, job.retryAt);
                if (next == SteadyTime::max())
                    changed.wait(lock);
                else
                    changed.wait_until(lock, next);
                continue;
            }
            busy = std::move(*due);
            waiting.erase(due);
            busy->triedInDrain = drains;
            changed.wait(lock, [&] { return holds == 0; });
            lock.unlock();
            const bool written = WriteToDisk(*busy);
            lock.lock();
            Job job = std::move(*busy);
            busy.reset();
            const bool newer =
                std::any_of(waiting.begin(), waiting.end(), [&](const Job& w) { return w.path == job.path; });
            if (!written && !newer) {
                job.failed = true;
                // A drain that began while it was being written wants one more try now.
                const bool drainWaits = draining > 0 && job.triedInDrain < drains;
                job.retryAt = drainWaits ? SteadyTime{} : std::chrono::steady_clock::now() + RETRY_AFTER;
                job.temp = FileDescriptor();
                waiting.push_front(std::move(job));
            }
            changed.notify_all();
        }
    }

    // In the child of a fork only the forking thread goes on: the writer's thread is started again when
    // needed.
    void AfterFork() {
        new (&changed) std::condition_variable();  // the old one may count the parent's waiters
        started = false;
        busy.reset();
        mutex.unlock();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;  // the writer's thread runs (detached; it lives as long as the process)
    std::list<Job> waiting;
    std::optional<Job> busy;
    std::uint64_t drains = 0;  // drains begun
    int draining = 0;          // drains waiting now
    int holds = 0;
};
#endif

}  // namespace

// ---- WriteAtomic and the background writer ------------------------------------------------------

bool WriteAtomic(const fs::path& path, std::string_view bytes, Flush flush) {
    std::lock_guard lock(SaveMutex());
    FileDescriptor temp = WriteTemporary(path, bytes);
    return temp.Valid() && CommitTemporary(path, std::move(temp), flush);
}

#if defined(__EMSCRIPTEN__)
bool WriteAtomicLater(const fs::path& path, std::string bytes, PreviousCopy previous) {
    Job job{path, std::move(bytes), std::move(previous), FileDescriptor()};
    return WriteToDisk(job);
}
void AwaitWrite(const fs::path&) {}
bool DrainWrites() { return true; }
DiskStepHold::DiskStepHold() {}
void DiskStepHold::Release() { held = false; }  // nothing is held in the browser
#else
bool WriteAtomicLater(const fs::path& path, std::string bytes, PreviousCopy previous) {
    return Writer::Instance().Submit(path, std::move(bytes), std::move(previous));
}
void AwaitWrite(const fs::path& path) { Writer::Instance().Await(path); }
bool DrainWrites() { return Writer::Instance().Drain(); }
DiskStepHold::DiskStepHold() { Writer::Instance().Hold(); }
void DiskStepHold::Release() {
    if (held.exchange(false)) Writer::Instance().Unhold();
}
#endif

// ---- reading ------------------------------------------------------------------------------------

std::optional<std::string> Read(const fs::path& path) { return Read(path, std::numeric_limits<std::size_t>::max()); }

std::optional<std::string> Read(const fs::path& path, std::size_t maxBytes) {
    AwaitWrite(path);
    return ReadNow(path, maxBytes);
}

namespace {

std::optional<std::string> ReadNow(const fs::path& path, std::size_t maxBytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        if (errno != ENOENT) LogFailure("read", path, errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        LogFailure("read", path, errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        LogFailure("read", path, EISDIR);
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        Log::Error("Files: cannot read " + path.string() + ": it holds " + std::to_string(info.st_size) +
                   " bytes, more than the " + std::to_string(maxBytes) + " a data file may hold");
        return std::nullopt;
    }
    std::string content;
    if (S_ISREG(info.st_mode) && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            LogFailure("read", path, errno);
            return std::nullopt;
        }
        if (got == 0) break;
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
            Log::Error("Files: cannot read " + path.string() + ": it holds more than the " + std::to_string(maxBytes) +
                       " bytes a data file may hold");
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace

// ---- setting aside and folders ------------------------------------------------------------------

bool SetAside(const fs::path& path, fs::path* movedTo) {
    AwaitWrite(path);
    std::lock_guard lock(SaveMutex());
    return SetAsideLocked(path, movedTo);
}

bool EnsureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        LogFailure("create the folder", folder, ec.value());
        return false;
    }
    if (!fs::is_directory(folder, ec)) {
        LogFailure("use the folder", folder, ENOTDIR);
        return false;
    }
    std::string probe = (folder / ".write-check.XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        LogFailure("write into the folder", folder, errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

fs::path DefaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "orvane";
    const char* home = std::getenv("HOME");
    const char* homeFolder = home && home[0] == '/' ? home : nullptr;
    if (!homeFolder) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] != '\0')
            homeFolder = entry->pw_dir;
    }
    return fs::path(homeFolder ? homeFolder : ".") / ".local" / "share" / "orvane";
}

}  // namespace Engine::Files
