#include "engine/stored_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"

namespace Engine {

StoredSettings::StoredSettings(std::filesystem::path dataFolder) : filePath(std::move(dataFolder) / FILE_NAME) {
    Load();
}

namespace {

// The settings document of `text`, or why there is none.
std::optional<Json::Value> ParseDocument(const std::optional<std::string>& text, std::string& problem) {
    if (!text) {
        problem = "it cannot be read";
        return std::nullopt;
    }
    std::optional<Json::Value> document = Json::Parse(*text);
    if (!document || !document->is_object()) {
        problem = text->empty() ? "it is empty" : "it is not a settings object";
        return std::nullopt;
    }
    return document;
}

std::filesystem::path PreviousCopyOf(const std::filesystem::path& path) {
    return std::filesystem::path(path.string() + StoredSettings::PREVIOUS_COPY_SUFFIX);
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void StoredSettings::Load() {
    Files::AwaitWrite(filePath);
    std::error_code ec;
    if (std::filesystem::symlink_status(filePath, ec).type() == std::filesystem::file_type::not_found) {
        // A first start, or a save that was never completed: the previous copy, when there is one.
        if (IsFile(PreviousCopyOf(filePath))) {
            std::string problem;
            if (std::optional<Json::Value> kept =
                    ParseDocument(Files::Read(PreviousCopyOf(filePath), Files::MAX_DATA_FILE_BYTES), problem)) {
                Log::Warning("StoredSettings: loaded the previous copy " +
                             PreviousCopyOf(filePath).filename().string());
                Take(*kept);
            }
        }
        return;
    }
    std::string problem;
    std::optional<Json::Value> document;
    if (!IsFile(filePath))
        problem = "it is not a file";
    else
        document = ParseDocument(Files::Read(filePath, Files::MAX_DATA_FILE_BYTES), problem);
    if (document) {
        Take(*document);
        return;
    }
    // Damaged: moved aside, so the next save neither fails on it nor destroys it, and told in one line.
    std::string line = "StoredSettings: " + filePath.filename().string() + " is damaged (" + problem + ")";
    std::filesystem::path movedTo;
    if (Files::SetAside(filePath, &movedTo)) line += "; set aside as " + movedTo.filename().string();
    const std::filesystem::path previous = PreviousCopyOf(filePath);
    std::string previousProblem;
    std::optional<Json::Value> kept =
        IsFile(previous) ? ParseDocument(Files::Read(previous, Files::MAX_DATA_FILE_BYTES), previousProblem)
                         : std::nullopt;
    if (kept) {
        Log::Error(line + ", loaded " + previous.filename().string());
        Take(*kept);
    } else {
        Log::Error(line + ", starting from defaults");
    }
}

void StoredSettings::Take(const Json::Value& document) {
    for (auto it = document.begin(); it != document.end(); ++it) {
        const Json::Value& value = *it;
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                Put(it.key(), static_cast<int>(u));
                continue;
            }
        } else if (value.is_number_integer()) {
            const auto i = value.get<std::int64_t>();
            if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
                Put(it.key(), static_cast<int>(i));
                continue;
            }
        } else if (value.is_number_float()) {
            const double d = value.get<double>();
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) {
                Put(it.key(), static_cast<float>(d));
                continue;
            }
        } else if (value.is_string()) {
            Put(it.key(), value.get<std::string>());
            continue;
        }
        Log::Warning("StoredSettings: dropped the entry \"" + it.key() + "\" of an unsupported kind");
    }
    dirty = false;
}

std::map<std::string, StoredSettings::Stored, std::less<>>::iterator StoredSettings::Put(std::string_view key,
                                                                                         Stored value) {
    auto it = values.find(key);
    if (it == values.end()) {
        order.emplace_back(key);
        it = values.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    dirty = true;
    return it;
}

int StoredSettings::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex);
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    if (const int* value = std::get_if<int>(&it->second)) return *value;
    WarnWrongType(key, "a whole number");
    return defaultValue;
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex);
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    if (const float* value = std::get_if<float>(&it->second)) return *value;
    if (const int* value = std::get_if<int>(&it->second)) return static_cast<float>(*value);
    WarnWrongType(key, "a number");
    return defaultValue;
}

std::string StoredSettings::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex);
    auto it = values.find(key);
    if (it != values.end()) {
        if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
        WarnWrongType(key, "a text");
    }
    return std::string(defaultValue);
}

void StoredSettings::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex);
    Put(key, value);
}

void StoredSettings::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("StoredSettings: refused a non-finite value for \"" + std::string(key) + "\"");
        return;
    }
    std::lock_guard lock(mutex);
    Put(key, value);
}

void StoredSettings::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex);
    Put(key, std::string(value));
}

bool StoredSettings::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex);
    return values.find(key) != values.end();
}

void StoredSettings::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex);
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    order.erase(std::find(order.begin(), order.end(), key));
    dirty = true;
}

void StoredSettings::DeleteAll() {
    std::lock_guard lock(mutex);
    if (values.empty()) return;
    values.clear();
    order.clear();
    dirty = true;
}

bool StoredSettings::Save() {
    std::lock_guard saving(saveMutex);
    std::string text;
    {
        std::lock_guard lock(mutex);
        Json::Value document = Json::Value::object();
        for (const std::string& key : order) {
            const Stored& stored = values.find(key)->second;
            if (const int* i = std::get_if<int>(&stored))
                document[key] = *i;
            else if (const float* f = std::get_if<float>(&stored))
                document[key] = static_cast<double>(*f);
            else
                document[key] = std::get<std::string>(stored);
        }
        text = Json::Dump(document);
        dirty = false;
    }
    // The copy being replaced is kept as the previous one when it is sound and differs.
    Files::PreviousCopy previous{PreviousCopyOf(filePath), [](std::string_view current) {
                                     std::string problem;
                                     return ParseDocument(std::string(current), problem).has_value();
                                 }};
    if (Files::WriteAtomicLater(filePath, std::move(text), std::move(previous))) return true;
    std::lock_guard lock(mutex);
    dirty = true;
    return false;
}

void StoredSettings::WarnWrongType(std::string_view key, std::string_view wanted) const {
    if (!warnedKeys.emplace(key).second) return;
    Log::Warning("StoredSettings: \"" + std::string(key) + "\" is not " + std::string(wanted) + "; using the default");
}

bool StoredSettings::HasUnsavedChanges() const {
    std::lock_guard lock(mutex);
    return dirty;
}

}  // namespace Engine
