#pragma once

#include "console/ConsoleContext.h"
#include "console/DeskActions.h"
#include "services/agency/ContentDesk.h"

namespace velmora {

// The feeds the app shows: news, promotions, careers, links and greetings; write, edit, withdraw.
class ContentPages {
public:
    explicit ContentPages(ConsoleContext& context);
    void addRoutes();

private:
    Response list(const StaffRequest& request) const;
    Response editor(const StaffRequest& request) const;
    [[nodiscard]] std::string draftForm(const StaffRequest& request, Feed feed, const FeedItem* item) const;

    ConsoleContext& context_;
    ContentDesk desk_;
    DeskActions actions_;
};

}  // namespace velmora
