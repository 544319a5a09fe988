#pragma once
// A fresh temporary folder for one test, removed with the object.

#include <filesystem>
#include <string>
#include <string_view>

namespace EngineIoTest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(std::string_view name) const { return path / std::string(name); }

private:
    std::filesystem::path path;
};

// Writes `content` to `path` (plain, for fixtures), creating the parent folders.
void WriteFixture(const std::filesystem::path& path, std::string_view content);
std::string ReadFixture(const std::filesystem::path& path);

}  // namespace EngineIoTest
