#include "platform/headless/headless_graphics.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "engine/log.h"
#include "engine/text_layout.h"

namespace Headless {
namespace {

std::size_t CodePoints(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

Engine::TextureInfo Graphics::LoadTexture(const std::filesystem::path& file) {
    if (auto it = texturesByFile.find(file); it != texturesByFile.end()) return it->second;

    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    static constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!in || !std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), header.begin()) ||
        !std::equal(header.begin() + 12, header.begin() + 16, "IHDR")) {
        Engine::Log::Error("Texture could not be loaded: " + file.string());
        return {};
    }
    const Engine::TextureInfo info{nextTexture++, static_cast<int>(BigEndian32(&header[16])),
                                   static_cast<int>(BigEndian32(&header[20]))};
    texturesByFile.emplace(file, info);
    return info;
}

Engine::TextureInfo Graphics::CreateTexture(int width, int height, const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        Engine::Log::Error("Texture could not be created: empty pixel data");
        return {};
    }
    return {nextTexture++, width, height};
}

Engine::FontId Graphics::LoadFont(const std::filesystem::path& file, int faceIndex) {
    const auto key = std::make_pair(file, faceIndex);
    if (auto it = fontsByFile.find(key); it != fontsByFile.end()) return it->second;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || faceIndex < 0) {
        Engine::Log::Error("Font could not be loaded: " + file.string());
        return 0;
    }
    const Engine::FontId id = nextFont++;
    fontsByFile.emplace(key, id);
    return id;
}

std::vector<std::string> Graphics::LayoutLines(float size, std::string_view utf8, float wrapWidth) {
    const float advance = HALF_EM * size;
    return Engine::LayoutLines(
        utf8, wrapWidth, [advance](std::string_view line) { return static_cast<float>(CodePoints(line)) * advance; });
}

Engine::Vec2 Graphics::MeasureText(Engine::FontId /*font*/, float size, std::string_view utf8, float wrapWidth) {
    const std::vector<std::string> lines = LayoutLines(size, utf8, wrapWidth);
    std::size_t widest = 0;
    for (const auto& line : lines) widest = std::max(widest, CodePoints(line));
    return {static_cast<float>(widest) * HALF_EM * size, static_cast<float>(lines.size()) * LINE_EM * size};
}

void Graphics::Render(const Engine::DrawList& list) {
    lastFrame = list;
    ++framesRendered;
}

std::vector<std::string> Graphics::TextsOfLastFrame() const {
    std::vector<std::string> texts;
    for (const auto& command : lastFrame.Commands())
        if (command.kind == Engine::DrawCommand::Kind::Text) texts.emplace_back(lastFrame.Text(command));
    return texts;
}

bool Graphics::LastFrameShowsText(std::string_view fragment) const {
    for (const auto& command : lastFrame.Commands())
        if (command.kind == Engine::DrawCommand::Kind::Text &&
            lastFrame.Text(command).find(fragment) != std::string_view::npos)
            return true;
    return false;
}

}  // namespace Headless
