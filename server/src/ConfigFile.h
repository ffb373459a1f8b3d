#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

// A configuration file of "key = value" lines; '#' begins a comment line. The keys are the
// command line's option names without their dashes. Only the form is checked here: which keys
// exist is the command line's business, so that both always know the same options.
class ConfigFile {
public:
    struct Entry {
        std::string key;
        std::string value;
        int line = 0;
    };

    // Throws UsageError naming the file and line of the first malformed or repeated key.
    explicit ConfigFile(const std::filesystem::path& path);

    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    // "FILE line N, key": how errors point at an entry.
    [[nodiscard]] std::string where(const Entry& entry) const;

private:
    void add(const std::string& text, int number);

    std::string name_;
    std::vector<Entry> entries_;
};

}  // namespace velmora
