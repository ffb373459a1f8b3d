#pragma once

#include "console/ConsoleContext.h"

namespace velmora {

// Administrators manage the staff: list, add, disable and enable them, lift a lock-out.
class StaffPages {
public:
    explicit StaffPages(ConsoleContext& context);
    void addRoutes();

private:
    Response show(const StaffRequest& request) const;
    Response add(const StaffRequest& request) const;
    Response setDisabled(const StaffRequest& request, bool disabled) const;
    Response unlock(const StaffRequest& request) const;
    [[nodiscard]] std::string memberRow(const StaffRequest& request, const StaffMember& member) const;

    ConsoleContext& context_;
};

}  // namespace velmora
