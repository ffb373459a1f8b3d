#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// What one change by the staff did, in words for the audit log: on whom (a control id, an
// application, a news item ...) and what changed.
struct DeskChange {
    std::string subject;
    std::string summary;
    std::int64_t id = 0;  // the record the change made or changed, where it names one

    bool operator==(const DeskChange&) const = default;
};

}  // namespace velmora
