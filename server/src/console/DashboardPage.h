#pragma once

#include "console/ConsoleContext.h"

namespace velmora {

// The first page after sign-in: what waits for the agency.
class DashboardPage {
public:
    explicit DashboardPage(ConsoleContext& context);
    void addRoutes();

private:
    Response show(const StaffRequest& request) const;

    ConsoleContext& context_;
};

}  // namespace velmora
