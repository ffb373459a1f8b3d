#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Registers Roboto (regular, bold, italic, medium) and Material Icons with the text engine.
// Hosts call it once after creating the GUI application; later calls do nothing. Throws
// std::runtime_error naming the file when a font cannot be loaded.
void loadFonts();

// The family name of the icon font, for TextFormat::font.
inline constexpr std::string_view iconFontFamily = "Material Icons";

// The icon font's code point for a glyph name ("check_box"), or nullopt when unknown.
std::optional<char32_t> iconCodePoint(std::string_view glyph);
// The same as UTF-8 text, ready for a text field.
std::optional<std::string> iconText(std::string_view glyph);

}  // namespace platform
