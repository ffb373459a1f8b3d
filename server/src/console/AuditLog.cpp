/*
 * Stamps an action with the clock's current time and the staff member's name and hands it to the
 * store as one audit entry.
 */
#include "console/AuditLog.h"

#include "security/Clock.h"

namespace velmora {

AuditLog::AuditLog(Store& store, const Clock& clock) : store_(store), clock_(clock) {}

void AuditLog::record(const StaffMember& staff, std::string_view action, std::string_view subject,
                      std::string_view detail)
{
    store_.addAudit(
        AuditEntry{0, clock_.now(), staff.name, std::string(action), std::string(subject), std::string(detail)});
}

}  // namespace velmora
