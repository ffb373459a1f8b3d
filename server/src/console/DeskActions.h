#pragma once

#include "console/ConsoleContext.h"
#include "services/agency/DeskChange.h"

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// How every action of the desks runs: the change and its audit line in one transaction, then
// back to the page with a notice of what was done or why it was not.
class DeskActions {
public:
    explicit DeskActions(ConsoleContext& context) : context_(context) {}

    // `confirm`: the change cannot be undone, so the confirmation box must be ticked.
    [[nodiscard]] Response run(const StaffRequest& request, const std::string& back, std::string_view action,
                               const std::function<DeskChange()>& work, bool confirm = false) const;

private:
    ConsoleContext& context_;
};

}  // namespace velmora
