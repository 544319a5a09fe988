#pragma once
// The engine's stored settings: a key-value store of int, float and text values that survives restarts.
// Kept in memory; Save writes the whole store to "settings.json" in the data folder atomically (see
// engine/files.h). The world saves it when it quits; the game saves at once where losing a value matters.
//
// File form: one JSON object, key -> value; an int is a JSON integer, a float a number with a '.' or an
// exponent, a text a string. Keys keep the order in which they were first set.
//
// Types: each key holds one type, the one it was last set with. Reading with another type:
//   - an int key read with GetFloat gives the int converted to float;
//   - any other mismatch (a float read as int, a text read as a number, a number read as text) gives the
//     default, as for a missing key, with one warning line per key; nothing is truncated or parsed
//     behind the caller's back.
//
// Every save keeps the file it replaces as "settings.json.prev" when that one was sound. A settings file
// that cannot be parsed (or is not an object, is larger than a data file may be, or is not a file at
// all) is set aside as "settings.json.bad" (".bad.1", ... when that exists; never overwritten) and the
// previous copy loads; without a sound one the store starts empty, so the defaults apply. Either way one
// error line names the file, what was wrong, where it went and what was loaded. An entry of an unsupported kind (null, bool, array, object, an integer
// outside the int range) is dropped with one warning line. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/json.h"

namespace Engine {

class StoredSettings {
public:
    // Loads "settings.json" from `dataFolder` when present.
    explicit StoredSettings(std::filesystem::path dataFolder);
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, int value);
    // A NaN or infinity has no stored form: it is refused with one warning line and the key is unchanged.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the store to the file (also when nothing changed): the text is taken and its temporary file
    // written now, the wait for the disk left to the background writer (engine/files.h). False with one
    // error line when the file cannot be written; the previous file is then untouched.
    bool Save();

    // True when a value changed since the last successful Save or the load.
    bool HasUnsavedChanges() const;

    const std::filesystem::path& FilePath() const { return filePath; }

    static constexpr const char* FILE_NAME = "settings.json";
    static constexpr const char* PREVIOUS_COPY_SUFFIX = ".prev";

private:
    using Stored = std::variant<int, float, std::string>;
    void Load();
    void Take(const Json::Value& document);
    void WarnWrongType(std::string_view key, std::string_view wanted) const;
    std::map<std::string, Stored, std::less<>>::iterator Put(std::string_view key, Stored value);

    std::filesystem::path filePath;
    mutable std::mutex mutex;
    std::mutex saveMutex;  // keeps concurrent saves in order: the last snapshot taken is the last written
    std::map<std::string, Stored, std::less<>> values;
    std::vector<std::string> order;  // keys in first-set order, for a stable file
    bool dirty = false;
    mutable std::set<std::string, std::less<>> warnedKeys;  // keys read with a type they do not hold
};

}  // namespace Engine
