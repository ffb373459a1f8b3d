#include "CommandLine.h"

namespace velmora {

CommandLine::CommandLine(int argc, char** argv, const std::set<std::string>& options,
                         const std::set<std::string>& flags)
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
            if (i + 1 >= argc) throw UsageError("--" + name + " needs a value");
            values_[name] = argv[++i];
        } else {
            throw UsageError("unknown option " + word);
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

}  // namespace velmora
