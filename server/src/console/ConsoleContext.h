/*
 * Bundles references to the objects the console's pages work with; it owns none, so each must
 * outlive the context.
 */
#pragma once

#include "console/AuditLog.h"
#include "console/ConsoleRoutes.h"
#include "console/StaffAccounts.h"
#include "console/StaffSessions.h"
#include "services/ServiceContext.h"

namespace velmora {

// What the console's pages share.
struct ConsoleContext {
    ServiceContext& services;
    StaffAccounts& accounts;
    StaffSessions& sessions;
    AuditLog& audit;
    ConsoleRoutes& routes;
};

}  // namespace velmora
