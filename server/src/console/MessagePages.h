#pragma once

#include "console/ConsoleContext.h"
#include "console/DeskActions.h"
#include "services/agency/MessageDesk.h"

namespace velmora {

// The agency's messages: fleet messages and the replies per fleet, the Velmora Team's messages
// to one person, and what waits for delivery.
class MessagePages {
public:
    explicit MessagePages(ConsoleContext& context);
    void addRoutes();

private:
    Response show(const StaffRequest& request) const;
    [[nodiscard]] std::string fleetPart(const StaffRequest& request, const std::vector<FleetGroup>& groups) const;
    [[nodiscard]] std::string repliesPart(const std::string& fleetCode) const;
    [[nodiscard]] std::string teamPart(const StaffRequest& request) const;
    [[nodiscard]] std::string waitingPart() const;

    ConsoleContext& context_;
    MessageDesk desk_;
    DeskActions actions_;
};

}  // namespace velmora
