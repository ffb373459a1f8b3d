#pragma once

#include "services/ServiceContext.h"
#include "services/agency/DeskChange.h"
#include "store/Store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// A crew member's reply to a fleet message, with who wrote it and what it answers.
struct FleetReply {
    FleetResponse reply;
    std::string responderName;
    std::string statusCode;  // the responder's status now
    FleetMessage answers;
};

// A message the app has not fetched yet. Between people only who, to whom and when: what a
// crew member and his family write each other is theirs. The agency's own messages (from
// the Velmora Team) show their text.
struct WaitingMessage {
    std::int64_t id = 0;
    std::string senderControlId, senderName;
    std::string recipientControlId, recipientName;
    std::int64_t sentAt = 0;
    std::string teamText;  // empty unless the Velmora Team wrote it
};

struct DashboardCounts {
    std::int64_t people = 0;
    std::int64_t liveSessions = 0;
    std::int64_t messagesWaiting = 0;
    std::int64_t applicationsWaiting = 0;
    std::int64_t paymentsWaiting = 0;
};

// The staff's messages: fleet messages to a fleet (and status), the crew's replies per fleet,
// messages to one person from the Velmora Team, and what waits for delivery. A message stored
// here reaches a phone at its next pull, held pulls within seconds.
class MessageDesk {
public:
    static constexpr std::int64_t kMaxListed = 500;

    explicit MessageDesk(ServiceContext& context);

    [[nodiscard]] std::vector<FleetGroup> fleets() const;
    // An empty status reaches every status of the fleet.
    DeskChange sendFleetMessage(const std::string& fleetCode, const std::string& statusCode, const std::string& body,
                                bool canReply);
    [[nodiscard]] std::vector<FleetMessage> fleetMessages(const std::string& fleetCode) const;
    [[nodiscard]] std::vector<FleetReply> replies(const std::string& fleetCode) const;  // newest first
    DeskChange writeToPerson(const std::string& controlId, const std::string& body);
    [[nodiscard]] std::vector<WaitingMessage> waiting() const;  // oldest first
    [[nodiscard]] DashboardCounts counts() const;

private:
    [[nodiscard]] std::string nameOf(const std::string& controlId) const;

    ServiceContext& context_;
};

}  // namespace velmora
