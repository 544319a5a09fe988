#pragma once
// File operations of the game. Every save goes through WriteAtomic, so a crash or power loss during a save
// leaves either the old file or the new one, never a torn mix. One process owns a data folder at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Files {

// Replaces `path` with `bytes`: writes a temporary file in the same folder (".<name>.tmp"), flushes it
// to the disk (fsync), renames it over the target and fsyncs the folder. Creates missing parent folders.
// A folder standing where the file belongs is set aside first (see SetAside; one error line), so it
// cannot block every later save. On failure: one error log line, false, the target untouched and the
// temporary removed. Thread-safe.
//
// Flush::No leaves out both flushes: the file is still replaced in one step (a crash of the game keeps
// the old file or the new one), but a power loss may lose the new one, and the save does not wait for
// the disk. For copies that can be made again from elsewhere, such as packaged tables kept beside the
// player's data.
enum class Flush : std::uint8_t { ToDisk, No };
bool WriteAtomic(const std::filesystem::path& path, std::string_view bytes, Flush flush = Flush::ToDisk);

// ---- saves in the background -------------------------------------------------------------------
// A save made on the frame (the profile, the game state, the settings, the pending notifications) must
// not wait for the disk. WriteAtomicLater takes the text, writes the temporary file at once (so a save
// that cannot be written is told at once, as WriteAtomic tells it) and leaves the wait for the disk to
// the writer's thread: the flush, the copy kept of the file replaced, the rename and the folder's flush,
// each as WriteAtomic does them, one file at a time in the order they were first saved. A newer text of a
// file replaces an older one still waiting, so the last one saved is the one that reaches the disk.
// Reading a file (Read, AwaitWrite) waits for its pending write. One writer serves the process; the world
// drains it when it quits, goes to the background and is torn down. In the browser, whose file system is
// memory, the save is written at once.

// How a background save keeps the file it replaces: when `path` is not empty and the file there now is
// sound (`isSound`, called on the writer's thread) and differs from the new text, it is first written to
// `path` (unless that already holds it), so `path` always holds the last fully written version.
struct PreviousCopy {
    std::filesystem::path path;
    std::function<bool(std::string_view current)> isSound;
};

// False (one error line) when the temporary file cannot be written; the target is then untouched. A
// failure of the later disk step is logged and the write tried again every second until it goes
// through or a newer text of the file replaces it. Thread-safe.
bool WriteAtomicLater(const std::filesystem::path& path, std::string bytes, PreviousCopy previous = {});

// Waits until no write of `path` (as the target or as its previous copy) is pending.
void AwaitWrite(const std::filesystem::path& path);

// Waits until every pending write has gone through; a write failing (already logged) is tried once
// more first. False when one still failed: it stays pending and is tried again later.
bool DrainWrites();

// While one lives, the writer stops inside its disk step as it would on a disk that does not answer:
// tests use it to show that a save does not wait for the disk. Release ends it early; a drain (or a
// read of a file being written) waits until the hold ends, so release it first on the same thread.
class DiskStepHold {
public:
    DiskStepHold();
    ~DiskStepHold() { Release(); }
    DiskStepHold(const DiskStepHold&) = delete;
    DiskStepHold& operator=(const DiskStepHold&) = delete;
    void Release();

private:
    std::atomic<bool> held{true};
};

// ---- reading ------------------------------------------------------------------------------------

// The whole file, or nullopt when it is missing (silently) or cannot be read (one error line). Waits
// for a pending background write of the file first.
std::optional<std::string> Read(const std::filesystem::path& path);

// The largest data file of the game's own (profile, settings, records) that is read; a larger one is
// damage, not data.
constexpr std::size_t MAX_DATA_FILE_BYTES = std::size_t{16} << 20;

// As Read, but a file larger than `maxBytes` is refused before anything is read: nullopt and one error
// line naming the file and its size.
std::optional<std::string> Read(const std::filesystem::path& path, std::size_t maxBytes);

// Moves a bad file out of the way so it is kept for inspection and never overwritten: renamed to
// "<name>.bad", or "<name>.bad.1", "<name>.bad.2", ... when those exist. True when moved; the new
// path in *movedTo when given. False (one error line) when the file is missing or cannot be moved.
// Waits for a pending background write of the file first.
bool SetAside(const std::filesystem::path& path, std::filesystem::path* movedTo = nullptr);

// Creates `folder` (and its parents) if needed and checks that a file can be created in it.
// False with one error line when it cannot be created or written.
bool EnsureFolder(const std::filesystem::path& folder);

// The writable data folder: $XDG_DATA_HOME/orvane when XDG_DATA_HOME is set to an absolute path,
// else ~/.local/share/orvane. Not created here.
std::filesystem::path DefaultDataFolder();

}  // namespace Engine::Files
