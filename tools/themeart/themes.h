#pragma once
// The eight further themes (folders Theme2 .. Theme9): each its own palette, tile detail, background
// layers and decoration sprites.

#include <filesystem>

namespace ThemeArt {

// Draws "Themes/Theme<folder>" under `assets` for folder 2 .. 9; false when a file could not be written.
bool DrawTheme(int folder, const std::filesystem::path& assets);

} // namespace ThemeArt
