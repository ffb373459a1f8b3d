#pragma once

#include "console/ConsoleContext.h"

namespace velmora {

// The audit log, newest first, a page at a time.
class AuditPage {
public:
    static constexpr std::int64_t kPageSize = 50;

    explicit AuditPage(ConsoleContext& context);
    void addRoutes();

private:
    Response show(const StaffRequest& request) const;

    ConsoleContext& context_;
};

}  // namespace velmora
