#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which options a configuration file given with --config may set.
struct FileKeys {
    std::set<std::string> only;  // empty: every option and switch but config itself
    bool othersIgnored = false;  // a file shared with another program holds that program's keys too
};

// "--name value" options, "--flag" switches and plain words, checked against what the
// program knows so that a typo is an error, not a silent default. When the program knows
// "config", --config FILE reads the same options from a file (key = value, switches as
// true or false); the command line wins over the file.
class CommandLine {
public:
    CommandLine(int argc, char** argv, const std::set<std::string>& options, const std::set<std::string>& flags,
                const FileKeys& fileKeys = {});

    [[nodiscard]] std::string value(const std::string& name, const std::string& fallback = {}) const;
    [[nodiscard]] std::string require(const std::string& name) const;
    [[nodiscard]] bool has(const std::string& name) const;
    [[nodiscard]] const std::vector<std::string>& words() const { return words_; }
    // A whole number from min to max; anything else is an error naming where the value came from.
    [[nodiscard]] int integer(const std::string& name, int fallback, int min, int max) const;
    // Throws a UsageError that names the option, or the file, line and key it was read from.
    [[noreturn]] void fail(const std::string& name, const std::string& problem) const;

private:
    void readFile(const std::string& path, const std::set<std::string>& options, const std::set<std::string>& flags,
                  const FileKeys& fileKeys);

    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> words_;
    std::map<std::string, std::string> fromFile_;  // option -> "FILE line N, key"
};

}  // namespace velmora
