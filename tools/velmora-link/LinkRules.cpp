#include "LinkRules.h"

namespace velmora::link {

void LinkRules::shape(const Shaping& shaping)
{
    std::lock_guard lock(mutex_);
    shaping_ = shaping;
}

Shaping LinkRules::shaping() const
{
    std::lock_guard lock(mutex_);
    return shaping_;
}

void LinkRules::addFault(Fault fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void LinkRules::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> LinkRules::take(std::string_view target)
{
    // The query is left out: a fault aimed at one operation must not hit another that merely
    // carries the word in a parameter.
    const std::string_view path = target.substr(0, target.find('?'));
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (path.find(it->path) == std::string_view::npos) continue;
        Fault hit = *it;
        if (it->count > 0 && --it->count == 0) faults_.erase(it);
        return hit;
    }
    return std::nullopt;
}

LinkStats LinkRules::stats() const
{
    return LinkStats{up_.load(), down_.load(), requests_.load()};
}

void LinkRules::resetStats()
{
    up_ = 0;
    down_ = 0;
    requests_ = 0;
}

}  // namespace velmora::link
