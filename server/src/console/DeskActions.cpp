/*
 * Runs a change and its audit record in one store transaction, then redirects with a notice of the
 * outcome. A missing confirmation is answered before the transaction starts, so the work is never
 * called.
 */
#include "console/DeskActions.h"

#include "services/agency/DeskError.h"
#include "store/Store.h"

#include <cctype>

namespace velmora {

Response DeskActions::run(const StaffRequest& request, const std::string& back, std::string_view action,
                          const std::function<DeskChange()>& work, bool confirm) const
{
    if (confirm && !request.confirmed())
        return context_.routes.seeOther(back, "Nothing was changed: tick the box to confirm, then send again.", true);
    DeskChange change;
    try {
        context_.services.store.inTransaction([&] {
            change = work();
            context_.audit.record(request.staff, action, change.subject, change.summary);
        });
    } catch (const DeskError& refused) {
        // Only a DeskError becomes a notice for the member; other exceptions pass on to the
        // caller.
        return context_.routes.seeOther(back, refused.what(), true);
    }
    std::string notice = change.summary;
    if (!notice.empty()) notice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(notice[0])));
    return context_.routes.seeOther(back, notice + " (" + change.subject + ").");
}

}  // namespace velmora
