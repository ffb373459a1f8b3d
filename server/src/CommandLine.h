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

// "--name value" options, "--flag" switches and plain words, checked against what the
// program knows so that a typo is an error, not a silent default.
class CommandLine {
public:
    CommandLine(int argc, char** argv, const std::set<std::string>& options, const std::set<std::string>& flags);

    [[nodiscard]] std::string value(const std::string& name, const std::string& fallback = {}) const;
    [[nodiscard]] std::string require(const std::string& name) const;
    [[nodiscard]] bool has(const std::string& name) const;
    [[nodiscard]] const std::vector<std::string>& words() const { return words_; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> words_;
};

}  // namespace velmora
