/*
 * Reads the file once, line by line, into entries kept in file order. Each line is trimmed, then
 * add skips it or checks and stores it, throwing at the first problem, so a constructed object
 * holds well-formed entries with distinct keys.
 */
#include "ConfigFile.h"

#include "CommandLine.h"

#include <algorithm>
#include <fstream>

namespace velmora {

namespace {

std::string trimmed(const std::string& text)
{
    // \r is stripped too, so files with Windows line ends read the same.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isKey(const std::string& key)
{
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

}  // namespace

ConfigFile::ConfigFile(const std::filesystem::path& path) : name_(path.string())
{
    std::ifstream in(path);
    if (!in) throw UsageError("cannot read the configuration file " + name_);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) add(trimmed(text), number);
    // getline also stops at the normal end of the file; bad() tells a real read error from that.
    if (in.bad()) throw UsageError("cannot read the configuration file " + name_);
}

std::string ConfigFile::where(const Entry& entry) const
{
    return name_ + " line " + std::to_string(entry.line) + ", " + entry.key;
}

void ConfigFile::add(const std::string& text, int number)
{
    if (text.empty() || text.front() == '#') return;
    const std::string at = name_ + " line " + std::to_string(number);
    // Splits at the first = so that a value may hold more of them: a = b=c gives key a and value
    // b=c. A # later in the line is part of the value.
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw UsageError(at + ": expected key = value");
    Entry entry{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)), number};
    if (!isKey(entry.key)) throw UsageError(at + ": '" + entry.key + "' is not a key (lower-case letters, digits, -)");
    if (entry.value.empty()) throw UsageError(where(entry) + ": needs a value");
    const auto earlier =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& other) { return other.key == entry.key; });
    if (earlier != entries_.end())
        throw UsageError(where(entry) + ": already set on line " + std::to_string(earlier->line));
    entries_.push_back(std::move(entry));
}

}  // namespace velmora
