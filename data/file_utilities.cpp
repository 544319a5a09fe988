#include "data/file_utilities.h"

#include <array>
#include <cstdint>
#include <memory>
#include <system_error>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "engine/files.h"
#include "engine/world.h"

namespace Kesto::Orvane {

namespace {

constexpr std::size_t SALT_SIZE = 16;
constexpr std::size_t IV_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;
constexpr std::size_t KEY_SIZE = 32;
constexpr int KDF_ROUNDS = 20000;

constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

bool DeriveKey(std::string_view password, const unsigned char* salt, std::array<unsigned char, KEY_SIZE>& key) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(SALT_SIZE),
                             KDF_ROUNDS, EVP_sha256(), static_cast<int>(key.size()), key.data()) == 1;
}

}  // namespace

std::filesystem::path FileUtilities::GetWritablePath(std::string_view relativeFilePath) {
    // Names come from the game and from downloaded catalogues: a name that would leave the data folder
    // (a separator, "." or "..") is refused, so no such name reaches the disk.
    if (relativeFilePath.empty() || relativeFilePath == "." || relativeFilePath == ".." ||
        relativeFilePath.find_first_of("/\\") != std::string_view::npos ||
        relativeFilePath.find('\0') != std::string_view::npos) {
        Engine::Log::Error("Refused data file name: " + std::string(relativeFilePath));
        return {};
    }
    const Engine::World* world = Engine::World::TryCurrent();
    const std::filesystem::path folder = world ? world->DataFolder() : Engine::Files::DefaultDataFolder();
    return folder / std::filesystem::path(std::string(relativeFilePath));
}

std::filesystem::path FileUtilities::Resolve(const std::filesystem::path& filePath, bool isAbsolutePath) {
    return isAbsolutePath ? filePath : GetWritablePath(filePath.string());
}

std::optional<std::string> FileUtilities::LoadFile(const std::filesystem::path& filePath, bool isAbsolutePath) {
    if (filePath.empty()) return std::nullopt;
    const std::filesystem::path path = Resolve(filePath, isAbsolutePath);
    if (path.empty()) return std::nullopt;
    return Engine::Files::Read(path, Engine::Files::MAX_DATA_FILE_BYTES);
}

std::optional<std::filesystem::path> FileUtilities::SaveFile(std::string_view bytes,
                                                             const std::filesystem::path& filePath, bool isAbsolutePath,
                                                             Engine::Files::Flush flush) {
    if (filePath.empty()) return std::nullopt;
    const std::filesystem::path path = Resolve(filePath, isAbsolutePath);
    if (path.empty() || !Engine::Files::WriteAtomic(path, bytes, flush)) return std::nullopt;
    return path;
}

bool FileUtilities::IsFileExist(const std::filesystem::path& filePath, bool isAbsolutePath) {
    if (filePath.empty()) return false;
    const std::filesystem::path path = Resolve(filePath, isAbsolutePath);
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

void FileUtilities::DeleteFile(const std::filesystem::path& filePath, bool isAbsolutePath) {
    if (filePath.empty()) return;
    const std::filesystem::path path = Resolve(filePath, isAbsolutePath);
    std::error_code error;
    if (!path.empty()) std::filesystem::remove(path, error);
}

std::optional<std::string> FileUtilities::LoadFileWithPassword(const std::filesystem::path& filePath,
                                                               std::string_view password, bool isAbsolutePath) {
    std::optional<std::string> bytes = LoadFile(filePath, isAbsolutePath);
    if (!bytes) return std::nullopt;
    if (password.empty()) return bytes;
    std::optional<std::string> plain = Decrypt(*bytes, password);
    if (!plain) Engine::Log::Error("Can't decrypt file " + Resolve(filePath, isAbsolutePath).string());
    return plain;
}

std::optional<std::filesystem::path> FileUtilities::SaveFileWithPassword(std::string_view content,
                                                                         const std::filesystem::path& filePath,
                                                                         std::string_view password, bool isAbsolutePath,
                                                                         Engine::Files::Flush flush) {
    if (password.empty()) return SaveFile(content, filePath, isAbsolutePath, flush);
    return SaveFile(Encrypt(content, password), filePath, isAbsolutePath, flush);
}

std::string FileUtilities::EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += BASE64_ALPHABET[(v >> 6) & 63];
        out += BASE64_ALPHABET[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += rest == 2 ? BASE64_ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> FileUtilities::DecodeBase64(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after padding
            v[k] = Base64Value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const std::uint32_t word = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                                   (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
        out += static_cast<char>((word >> 16) & 0xFF);
        if (padding < 2) out += static_cast<char>((word >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(word & 0xFF);
    }
    return out;
}

std::string FileUtilities::Encrypt(std::string_view content, std::string_view password) {
    std::string sealed(SALT_SIZE + IV_SIZE + content.size() + TAG_SIZE, '\0');
    auto* salt = reinterpret_cast<unsigned char*>(sealed.data());
    unsigned char* iv = salt + SALT_SIZE;
    unsigned char* body = iv + IV_SIZE;
    std::array<unsigned char, KEY_SIZE> key{};
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (RAND_bytes(salt, static_cast<int>(SALT_SIZE + IV_SIZE)) != 1 || !DeriveKey(password, salt, key) || !context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv) != 1 ||
        EVP_EncryptUpdate(context.get(), body, &length, reinterpret_cast<const unsigned char*>(content.data()),
                          static_cast<int>(content.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), body + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_SIZE), body + content.size()) !=
            1) {
        Engine::Log::Error("Encryption failed");
        return {};
    }
    return EncodeBase64(sealed);
}

std::optional<std::string> FileUtilities::Decrypt(std::string_view base64Text, std::string_view password) {
    std::optional<std::string> sealed = DecodeBase64(base64Text);
    if (!sealed || sealed->size() < SALT_SIZE + IV_SIZE + TAG_SIZE) return std::nullopt;
    const auto* salt = reinterpret_cast<const unsigned char*>(sealed->data());
    const unsigned char* iv = salt + SALT_SIZE;
    const unsigned char* body = iv + IV_SIZE;
    const std::size_t bodySize = sealed->size() - SALT_SIZE - IV_SIZE - TAG_SIZE;
    std::array<unsigned char, TAG_SIZE> tag{};
    std::copy(body + bodySize, body + bodySize + TAG_SIZE, tag.begin());
    std::array<unsigned char, KEY_SIZE> key{};
    std::string plain(bodySize, '\0');
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!DeriveKey(password, salt, key) || !context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, body,
                          static_cast<int>(bodySize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_SIZE), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) != 1)
        return std::nullopt;
    return plain;
}

}  // namespace Kesto::Orvane
