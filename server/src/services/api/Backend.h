#pragma once

#include "http/Router.h"
#include "http/TopicNotifier.h"
#include "services/ServiceContext.h"
#include "services/access/SessionGuard.h"
#include "services/access/Sessions.h"
#include "services/api/ContentService.h"
#include "services/api/CrewRecordsService.h"
#include "services/api/ImageFiles.h"
#include "services/api/MessengerService.h"
#include "services/api/ReloadService.h"
#include "services/api/SignInService.h"
#include "services/api/SubscriptionService.h"

namespace velmora {

// Every service of the server root, wired into one router behind the session guard.
class Backend {
public:
    explicit Backend(ServiceContext context);
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    [[nodiscard]] const Router& router() const { return router_; }
    // What the services notify when they write what a held request waits for.
    TopicNotifier& notifier() { return notifier_; }

private:
    ServiceContext context_;
    TopicNotifier notifier_;
    Sessions sessions_;
    SessionGuard guard_;
    SignInService signIn_;
    CrewRecordsService crewRecords_;
    ContentService content_;
    MessengerService messenger_;
    ReloadService reload_;
    SubscriptionService subscriptions_;
    ImageFiles images_;
    Router router_;
};

}  // namespace velmora
