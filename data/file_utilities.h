#pragma once
// File helpers of the game's data folder. A relative name is placed in the current world's data folder
// (GetWritablePath); a name holding a separator, "." or ".." is refused, so it reads and writes nothing.
// The `isAbsolutePath` flags mean the path is used as it is. Every save replaces the file atomically
// (engine/files.h): a crash leaves the old file or the new one.
//
// Passwords: the game's own files use the empty password, which means plain UTF-8 text. A non-empty
// password stores the content encrypted (AES-256-GCM, key derived from the password with PBKDF2-SHA256
// and a random salt per save) as Base64 text; a file that does not decrypt with the password reads as
// nothing, with the log line "Can't decrypt file <path>".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"

namespace Kesto::Orvane {

class FileUtilities {
public:
    // The data folder, the platform's separator, then `relativeFilePath`.
    static std::filesystem::path GetWritablePath(std::string_view relativeFilePath);

    // The whole file; nothing for an empty path or a missing or unreadable file.
    static std::optional<std::string> LoadFile(const std::filesystem::path& filePath, bool isAbsolutePath);
    // Replaces the file with `bytes` (creating its folder); the absolute path, or nothing for an empty
    // path or a failed write (logged).
    static std::optional<std::filesystem::path> SaveFile(std::string_view bytes, const std::filesystem::path& filePath,
                                                         bool isAbsolutePath,
                                                         Engine::Files::Flush flush = Engine::Files::Flush::ToDisk);
    static bool IsFileExist(const std::filesystem::path& filePath, bool isAbsolutePath);
    static void DeleteFile(const std::filesystem::path& filePath, bool isAbsolutePath);

    static std::optional<std::string> LoadFileWithPassword(const std::filesystem::path& filePath,
                                                           std::string_view password, bool isAbsolutePath);
    static std::optional<std::filesystem::path> SaveFileWithPassword(
        std::string_view content, const std::filesystem::path& filePath, std::string_view password, bool isAbsolutePath,
        Engine::Files::Flush flush = Engine::Files::Flush::ToDisk);

    // The record as plain-record JSON, saved as SaveFileWithPassword does; nothing for a null record.
    template <typename T>
    static std::optional<std::filesystem::path> SerializeObjectToFile(const T* data,
                                                                      const std::filesystem::path& fileName,
                                                                      std::string_view password,
                                                                      bool isAbsoluteFilePath) {
        if (!data) return std::nullopt;
        return SaveFileWithPassword(Engine::Json::WriteRecord(*data), fileName, password, isAbsoluteFilePath);
    }
    // The record read from the file; nothing (logged) when it is missing, empty or not such a record.
    template <typename T>
    static std::optional<T> DeserializeObjectFromFile(const std::filesystem::path& fileName, std::string_view password,
                                                      bool isAbsolutePath) {
        if (!IsFileExist(fileName, isAbsolutePath)) {
            Engine::Log::Info(fileName.string() + " not exist, returning null");
            return std::nullopt;
        }
        std::optional<std::string> text = LoadFileWithPassword(fileName, password, isAbsolutePath);
        if (!text) return std::nullopt;
        return DeserializeObjectFromText<T>(*text);
    }
    template <typename T>
    static std::optional<T> DeserializeObjectFromText(std::string_view text) {
        if (text.empty()) {
            Engine::Log::Warning("Trying to de-serialize object from empty text T_T, wtf man?");
            return std::nullopt;
        }
        std::string error;
        std::optional<T> record = Engine::Json::ReadRecord<T>(text, &error);
        if (!record) Engine::Log::Error("Could not read record: " + error);
        return record;
    }

    // Base64 (standard alphabet, padded) of `bytes`, and back; nothing for text that is not Base64.
    static std::string EncodeBase64(std::string_view bytes);
    static std::optional<std::string> DecodeBase64(std::string_view text);
    // The cipher form of `content` under `password` (Base64 text), and back; nothing when it does not
    // decrypt (wrong password, damaged text).
    static std::string Encrypt(std::string_view content, std::string_view password);
    static std::optional<std::string> Decrypt(std::string_view base64Text, std::string_view password);

private:
    static std::filesystem::path Resolve(const std::filesystem::path& filePath, bool isAbsolutePath);
};

}  // namespace Kesto::Orvane
