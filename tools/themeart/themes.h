#pragma once
// The eight further themes (folders Theme2 .. Theme9): each its own palette, tile detail, background
// layers and decoration sprites.

#include <filesystem>

#include "tools/themeart/canvas.h"

namespace ThemeArt {

// The default theme's decoration (Themes/Theme1/Decor/notes): notes in the house colours.
bool DrawDefaultNotes(const std::filesystem::path& assets, Rgba accent, Rgba accent2, Rgba rim);

// Draws "Themes/Theme<folder>" under `assets` for folder 2 .. 9; false when a file could not be written.
bool DrawTheme(int folder, const std::filesystem::path& assets);

}  // namespace ThemeArt
