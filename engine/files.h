#pragma once
// File operations of the game. Every save goes through WriteAtomic, so a crash or power loss during a save
// leaves either the old file or the new one, never a torn mix. One process owns a data folder at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// The whole file, or nullopt when it is missing (silently) or cannot be read (one error line).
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
bool SetAside(const std::filesystem::path& path, std::filesystem::path* movedTo = nullptr);

// Creates `folder` (and its parents) if needed and checks that a file can be created in it.
// False with one error line when it cannot be created or written.
bool EnsureFolder(const std::filesystem::path& folder);

// The writable data folder: $XDG_DATA_HOME/orvane when XDG_DATA_HOME is set to an absolute path,
// else ~/.local/share/orvane. Not created here.
std::filesystem::path DefaultDataFolder();

}  // namespace Engine::Files
