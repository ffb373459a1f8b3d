#pragma once

#include "store/Store.h"

#include <string>
#include <string_view>

namespace velmora {

class Clock;

// Every change made in the console, and sign-ins to it, with who made it and when.
class AuditLog {
public:
    AuditLog(Store& store, const Clock& clock);
    void record(const StaffMember& staff, std::string_view action, std::string_view subject,
                std::string_view detail = {});

private:
    Store& store_;
    const Clock& clock_;
};

}  // namespace velmora
