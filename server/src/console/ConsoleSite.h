#pragma once

#include "console/AuditPage.h"
#include "console/ConsoleContext.h"
#include "console/ContentPages.h"
#include "console/DashboardPage.h"
#include "console/MessagePages.h"
#include "console/PeoplePages.h"
#include "console/RecordsPages.h"
#include "console/SignInPages.h"
#include "console/SmsOutboxPage.h"
#include "console/StaffPages.h"
#include "console/SubscriptionPages.h"
#include "http/Router.h"
#include "http/TopicNotifier.h"

namespace velmora {

// The agency's console: its pages on a router of their own, served on their own listener.
class ConsoleSite {
public:
    ConsoleSite(ServiceContext context, ConsoleSettings settings);
    ConsoleSite(const ConsoleSite&) = delete;
    ConsoleSite& operator=(const ConsoleSite&) = delete;

    // More operations for the console's listener (health, metrics) go here before it starts.
    Router& router() { return router_; }
    TopicNotifier& notifier() { return notifier_; }

private:
    ServiceContext services_;
    TopicNotifier notifier_;
    Router router_;
    StaffAccounts accounts_;
    StaffSessions sessions_;
    AuditLog audit_;
    ConsoleRoutes routes_;
    ConsoleContext context_;
    SignInPages signIn_;
    DashboardPage dashboard_;
    PeoplePages people_;
    SubscriptionPages subscriptions_;
    RecordsPages records_;
    ContentPages content_;
    MessagePages messages_;
    SmsOutboxPage outbox_;
    AuditPage auditPage_;
    StaffPages staff_;
};

}  // namespace velmora
