#pragma once

#include <string>
#include <string_view>

namespace velmora {

// What the access log shows of a query: every parameter's name, and the value only of the few
// that say nothing about a person (paging, waits, ids of things). Message texts, addresses,
// mobile numbers and control ids stay out of the log.
class LoggedQuery {
public:
    static std::string shown(std::string_view query);
    static bool valueMayShow(std::string_view name);
};

}  // namespace velmora
