/*
 * Turns the command line into HostOptions. Arguments are scanned once from left to right, so a
 * repeated option keeps its last value; directories still empty after that come from the
 * environment. Only then is the data directory made absolute and created, while the key directory
 * is returned as given or derived.
 */
#include "platform/hosts/Host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace platform {

namespace fs = std::filesystem;

namespace {

// $XDG_<kind>_HOME/velmora, else ~/<fallback>/velmora.
std::string userDir(const char* variable, const char* fallback, const char* option)
{
    // A relative path in the variable counts as unset: with XDG_DATA_HOME=data and HOME=/home/me
    // the result is /home/me/.local/share/velmora.
    const char* xdg = std::getenv(variable);
    if (xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "velmora").string();
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw std::runtime_error(std::string("no HOME or ") + variable + " to put that directory in: pass " + option);
    return (fs::path(home) / fallback / "velmora").string();
}

void parseSize(const std::string& text, HostOptions& options)
{
    int width = 0, height = 0;
    char x = 0, rest = 0;
    // The fourth conversion exists to catch trailing text: 1080x2340 converts three items and
    // passes, 1080x2340px converts four and is refused. 16384 itself is still allowed, and options
    // changes only after every check has passed.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' || width <= 0 ||
        height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("--size wants WIDTHxHEIGHT in device pixels, such as 1080x2340; got \"" + text +
                                    "\"");
    options.width = width;
    options.height = height;
}

// The value of "--name value" or "--name=value" at argv[i], moving i past it; nothing when
// argv[i] is not that option.
std::optional<std::string> optionValue(std::string_view name, int argc, char** argv, int& i)
{
    const std::string_view arg = argv[i];
    // The '=' must follow the name directly, so --database=x is not taken for --data.
    if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
    if (arg != name) return std::nullopt;
    if (i + 1 >= argc) throw std::invalid_argument(std::string(name) + " needs a value");
    return std::string(argv[++i]);
}

}  // namespace

HostOptions parseHostOptions(int argc, char** argv)
{
    HostOptions options;
    for (int i = 1; i < argc; ++i) {
        if (auto v = optionValue("--server", argc, argv, i))
            options.server = *v;
        else if (auto d = optionValue("--data", argc, argv, i))
            options.dataDir = *d;
        else if (auto s = optionValue("--size", argc, argv, i))
            parseSize(*s, options);
        else if (auto p = optionValue("--pictures", argc, argv, i))
            options.picturesDir = *p;
        else if (auto k = optionValue("--keys", argc, argv, i))
            options.keysDir = *k;
    }
    // An explicit empty value, as in --data=, also gets the default.
    if (options.dataDir.empty()) options.dataDir = userDir("XDG_DATA_HOME", ".local/share", "--data DIR");
    if (options.keysDir.empty()) options.keysDir = userDir("XDG_CONFIG_HOME", ".config", "--keys DIR");
    std::error_code ec;
    options.dataDir = fs::absolute(options.dataDir, ec).lexically_normal().string();
    fs::create_directories(options.dataDir, ec);
    // Whether the directory exists now decides, not ec, which only adds the reason to the message.
    if (!fs::is_directory(options.dataDir))
        throw std::runtime_error("cannot create the data directory " + options.dataDir +
                                 (ec ? ": " + ec.message() : std::string()));
    return options;
}

}  // namespace platform
