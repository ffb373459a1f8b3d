#pragma once

#include "console/ConsoleContext.h"
#include "console/DeskActions.h"
#include "services/agency/PeopleDesk.h"

namespace velmora {

// Finding crew members and allottees, and helping them: sessions, lock-outs, the PIN.
class PeoplePages {
public:
    explicit PeoplePages(ConsoleContext& context);
    void addRoutes();

private:
    Response search(const StaffRequest& request) const;
    Response person(const StaffRequest& request) const;
    [[nodiscard]] std::string sessionsPart(const StaffRequest& request, const PersonFile& file) const;
    [[nodiscard]] std::string accessPart(const StaffRequest& request, const PersonFile& file) const;
    // An action on the person the form names, back to their page.
    void addAction(std::string_view path, std::string_view audit, bool confirm,
                   std::function<DeskChange(PeopleDesk&, const StaffRequest&)> work);

    ConsoleContext& context_;
    PeopleDesk desk_;
    DeskActions actions_;
};

}  // namespace velmora
