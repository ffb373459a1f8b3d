/*
 * Registers the text and icon fonts with Qt and turns icon names into characters. The name table
 * is parsed from the icon font's stylesheet on the first lookup and kept for the life of the
 * process, independently of loadFonts().
 */
#include "platform/display/Fonts.h"

#include <QFontDatabase>
#include <QString>

#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>

namespace platform {

namespace {

constexpr const char* robotoDir = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";
constexpr const char* iconFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr const char* iconCodesFile = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";

void addFont(const std::string& path)
{
    if (QFontDatabase::addApplicationFont(QString::fromStdString(path)) < 0)
        throw std::runtime_error("cannot load font " + path + " (is its Debian package installed?)");
}

// Lines of the form `"check_box": e834,` in the icon font's code point map.
std::map<std::string, char32_t, std::less<>> readIconCodes()
{
    std::map<std::string, char32_t, std::less<>> codes;
    // A file that cannot be opened leaves the map empty without an error, and every lookup then
    // returns nullopt.
    std::ifstream in(iconCodesFile);
    // Group 1 is the name, group 2 the hex digits: "e834" is read in base 16 as 0xE834. Lines of
    // another form are skipped.
    const std::regex entry(R"re(^\s*"([a-z0-9_]+)"\s*:\s*([0-9a-fA-F]+)\s*,?\s*$)re");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, entry))
            codes[m[1].str()] = static_cast<char32_t>(std::stoul(m[2].str(), nullptr, 16));
    return codes;
}

}  // namespace

void loadFonts()
{
    static bool loaded = false;
    if (loaded) return;
    for (const char* face :
         {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "Roboto-Italic.ttf", "Roboto-BoldItalic.ttf", "Roboto-Medium.ttf"})
        addFont(std::string(robotoDir) + face);
    addFont(iconFontFile);
    // Set last, so that after a throw the next call tries again instead of taking the fonts as
    // loaded.
    loaded = true;
}

std::optional<char32_t> iconCodePoint(std::string_view glyph)
{
    static const auto codes = readIconCodes();
    auto it = codes.find(glyph);
    if (it == codes.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> iconText(std::string_view glyph)
{
    const auto code = iconCodePoint(glyph);
    if (!code) return std::nullopt;
    const char32_t cp = *code;
    return QString::fromUcs4(&cp, 1).toStdString();
}

}  // namespace platform
