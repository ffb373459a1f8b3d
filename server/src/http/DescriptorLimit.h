#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace velmora {

// Every connection is a descriptor: a server started under the usual soft limit (1,024) would run
// out long before the hard limit the system grants it.
class DescriptorLimit {
public:
    // Raises the soft limit to the hard one; gives both figures before and after, or nothing
    // when it was already there or could not be changed.
    static std::optional<std::pair<std::uint64_t, std::uint64_t>> raiseToHard();
};

}  // namespace velmora
