#pragma once

#include "http/Request.h"
#include "http/Response.h"
#include "http/TopicNotifier.h"
#include "services/ServiceContext.h"
#include "store/Store.h"

namespace velmora {

class Router;
class SessionGuard;

// Person-to-person messages and the fleet office's messages to a fleet.
class MessengerService {
public:
    static constexpr std::size_t kMaxMessageBytes = 4000;
    static constexpr std::int64_t kMaxPull = 50;
    // Ids one pull may acknowledge.
    static constexpr std::size_t kMaxAck = 200;
    // How long a pulled message waits for its answer to be written before it is offered again.
    static constexpr std::int64_t kLeaseSeconds = 30;
    // The longest a pull with nothing to give may be held open (`wait`).
    static constexpr std::chrono::seconds kMaxWait{50};

    MessengerService(ServiceContext& context, TopicNotifier& notifier, SessionGuard& guard);
    void addRoutes(Router& router);

    Response push(const Request& request);
    Response pop(const Request& request);
    Response fleetMessages(const Request& request);
    Response respondToFleet(const Request& request);

private:
    User fleetMember(const Request& request);
    // A pull as the app sends it (`ack`), its session read with the messages.
    Response pullAcknowledging(const Request& request, const std::string& route, const std::string& ackText);
    // A pull without `ack`: the messages are leased to the answer and delivered once it is written.
    Response pullLeasing(const Request& request);
    std::string messagesAnswer(const std::vector<Message>& messages);

    ServiceContext& context_;
    TopicNotifier& notifier_;
    SessionGuard& guard_;
};

}  // namespace velmora
