/*
 * Lifts the process's soft limit on open descriptors to its hard limit, which needs no privilege:
 * 1024 under a hard 4096 returns 1024 and 4096.
 */
#include "http/DescriptorLimit.h"

#include <sys/resource.h>

namespace velmora {

std::optional<std::pair<std::uint64_t, std::uint64_t>> DescriptorLimit::raiseToHard()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return std::nullopt;
    const auto before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(before, limit.rlim_cur);
}

}  // namespace velmora
