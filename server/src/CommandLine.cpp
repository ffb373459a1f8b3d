/*
 * Sorts the program's arguments into option values, switches and plain words, then fills the gaps
 * from a configuration file if one was named. The constructor does all the parsing; the query
 * methods only read what it stored. fromFile_ remembers which values the file supplied, so that
 * fail can point at the file's line instead of the command line.
 */
#include "CommandLine.h"

#include "ConfigFile.h"

#include <charconv>

namespace velmora {

CommandLine::CommandLine(int argc, char** argv, const std::set<std::string>& options,
                         const std::set<std::string>& flags, const FileKeys& fileKeys)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!word.starts_with("--")) {
            words_.push_back(word);
            continue;
        }
        const std::string name = word.substr(2);
        if (flags.count(name)) {
            flags_.insert(name);
        } else if (options.count(name)) {
            // The next word is taken as the value whatever it looks like, even if it starts with
            // --; a repeated option keeps its last value.
            if (i + 1 >= argc) throw UsageError("--" + name + " needs a value");
            values_[name] = argv[++i];
        } else {
            throw UsageError("unknown option " + word);
        }
    }
    // Runs after the whole command line is read, so --config may stand anywhere and still not
    // override an option given after it.
    if (options.count("config") && values_.count("config")) readFile(values_["config"], options, flags, fileKeys);
}

void CommandLine::readFile(const std::string& path, const std::set<std::string>& options,
                           const std::set<std::string>& flags, const FileKeys& fileKeys)
{
    const ConfigFile file(path);
    for (const auto& entry : file.entries()) {
        const std::string where = file.where(entry);
        // config itself is never accepted from a file, so one file cannot pull in another.
        const bool known = entry.key != "config" && (options.count(entry.key) || flags.count(entry.key)) &&
                           (fileKeys.only.empty() || fileKeys.only.count(entry.key));
        if (!known) {
            if (fileKeys.othersIgnored) continue;
            throw UsageError(where + ": unknown key");
        }
        if (flags.count(entry.key)) {
            if (entry.value != "true" && entry.value != "false") throw UsageError(where + ": must be true or false");
            if (entry.value == "true") flags_.insert(entry.key);
        } else if (!values_.count(entry.key)) {
            values_[entry.key] = entry.value;
            fromFile_[entry.key] = where;
        }
    }
}

std::string CommandLine::value(const std::string& name, const std::string& fallback) const
{
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::string CommandLine::require(const std::string& name) const
{
    const auto it = values_.find(name);
    if (it == values_.end()) throw UsageError("--" + name + " is required");
    return it->second;
}

bool CommandLine::has(const std::string& name) const
{
    return flags_.count(name) > 0 || values_.count(name) > 0;
}

int CommandLine::integer(const std::string& name, int fallback, int min, int max) const
{
    const auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    const std::string& text = it->second;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first non-digit, so 12x reads as 12 and is caught by the end check;
    // an empty text or a number too big for int sets error. The fallback is not checked against
    // the range.
    if (error != std::errc() || end != text.data() + text.size() || number < min || number > max)
        fail(name, "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return number;
}

void CommandLine::fail(const std::string& name, const std::string& problem) const
{
    const auto it = fromFile_.find(name);
    throw UsageError((it == fromFile_.end() ? "--" + name : it->second) + ": " + problem);
}

}  // namespace velmora
