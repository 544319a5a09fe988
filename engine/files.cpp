#include "engine/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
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

}  // namespace

bool WriteAtomic(const fs::path& path, std::string_view bytes, Flush flush) {
    std::lock_guard lock(SaveMutex());
    const fs::path folder = FolderOf(path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        LogFailure("create the folder", folder, ec.value());
        return false;
    }
    // A folder where the file belongs would fail this save and every later one: moved out of the way.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        fs::path movedTo;
        if (!SetAsideLocked(path, &movedTo)) return false;
        Log::Error("Files: " + path.string() + " was a folder, not a file; set aside as " +
                   movedTo.filename().string());
    }
    // A hidden name beside the file: ".name.tmp".
    std::string tempName(1, '.');
    tempName += path.filename().native();
    tempName += ".tmp";
    const fs::path temp = folder / tempName;
    int error = 0;
    std::string_view step;
    {
        FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file.Valid()) {
            LogFailure("write", path, errno);
            return false;
        }
        if ((error = WriteAll(file.Get(), bytes)) != 0) {
            step = "write";
        } else if (flush == Flush::ToDisk && ::fsync(file.Get()) != 0) {
            error = errno;
            step = "flush";
        } else if ((error = file.Close()) != 0) {
            step = "write";
        }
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
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
    return true;
}

std::optional<std::string> Read(const fs::path& path) { return Read(path, std::numeric_limits<std::size_t>::max()); }

std::optional<std::string> Read(const fs::path& path, std::size_t maxBytes) {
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

bool SetAside(const fs::path& path, fs::path* movedTo) {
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
