#pragma once

#include "http/Router.h"
#include "http/TopicNotifier.h"
#include "services/ContentService.h"
#include "services/CrewRecordsService.h"
#include "services/ImageFiles.h"
#include "services/MessengerService.h"
#include "services/ReloadService.h"
#include "services/ServiceContext.h"
#include "services/SessionGuard.h"
#include "services/Sessions.h"
#include "services/SignInService.h"
#include "services/SubscriptionService.h"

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
