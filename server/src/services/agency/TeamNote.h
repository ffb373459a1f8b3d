#pragma once

#include "store/Store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// A message from the agency to one person, shown in the app's Velmora Team thread.
class TeamNote {
public:
    // The messenger id the app reserves for the Velmora Team contact.
    static constexpr std::string_view kSenderId = "100";

    static Message to(const std::string& controlId, std::string body, std::int64_t now);
};

}  // namespace velmora
