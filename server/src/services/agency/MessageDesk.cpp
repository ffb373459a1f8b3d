/*
 * Gives the staff their view of messages and lets them send new ones. Sending checks that the
 * receiver exists, then the text, then stores the message with the clock's time and reports a
 * DeskChange carrying the new id. The listings join stored messages with people's present names,
 * looked up at each call. Nothing is cached here, so every answer reflects the store at that
 * moment.
 */
#include "services/agency/MessageDesk.h"

#include "security/Clock.h"
#include "services/access/Sessions.h"
#include "services/agency/DeskError.h"
#include "services/agency/DeskText.h"
#include "services/agency/TeamNote.h"
#include "services/api/MessengerService.h"
#include "services/api/SubscriptionService.h"

#include <algorithm>
#include <map>

namespace velmora {

MessageDesk::MessageDesk(ServiceContext& context) : context_(context) {}

// The team's sender id is tested first, so it needs no user record. An id without a user is shown
// as it is, which keeps the message in the list.
std::string MessageDesk::nameOf(const std::string& controlId) const
{
    if (controlId == TeamNote::kSenderId) return "Velmora Team";
    const auto user = context_.store.userByControlId(controlId);
    return user ? user->fullName() : controlId;
}

std::vector<FleetGroup> MessageDesk::fleets() const
{
    return context_.store.fleetGroups();
}

DeskChange MessageDesk::sendFleetMessage(const std::string& fleetCode, const std::string& statusCode,
                                         const std::string& body, bool canReply)
{
    // A message is accepted only for a group that has someone in it, so a mistyped fleet or status
    // is refused instead of being stored for nobody. An empty status matches any group of the
    // fleet.
    const auto groups = fleets();
    const bool known = std::any_of(groups.begin(), groups.end(), [&](const FleetGroup& g) {
        return g.fleetCode == fleetCode && (statusCode.empty() || g.statusCode == statusCode);
    });
    if (!known)
        throw DeskError("No crew member is in fleet " + fleetCode +
                        (statusCode.empty() ? std::string() : " with status " + statusCode) + ".");
    const std::string text = DeskText::require(body, "message", MessengerService::kMaxMessageBytes);
    // The 0 stands in the id's place; the id that counts is the one addFleetMessage returns.
    const auto id =
        context_.store.addFleetMessage(FleetMessage{0, fleetCode, statusCode, text, canReply, context_.clock.now()});
    const std::string to = statusCode.empty() ? "fleet " + fleetCode : "fleet " + fleetCode + ", " + statusCode;
    return DeskChange{to, std::string("sent a fleet message") + (canReply ? "" : " that takes no replies"), id};
}

std::vector<FleetMessage> MessageDesk::fleetMessages(const std::string& fleetCode) const
{
    return context_.store.fleetMessagesOf(fleetCode, kMaxListed);
}

std::vector<FleetReply> MessageDesk::replies(const std::string& fleetCode) const
{
    // Indexed by id so each reply finds what it answers without another query. Only the messages
    // fleetMessages returns are in it.
    std::map<std::int64_t, FleetMessage> messages;
    for (auto& message : fleetMessages(fleetCode)) messages.emplace(message.id, std::move(message));
    std::vector<FleetReply> out;
    for (auto& reply : context_.store.fleetRepliesOf(fleetCode, kMaxListed)) {
        const auto user = context_.store.userByControlId(reply.respondedBy);
        const auto answered = messages.find(reply.fleetMessageId);
        // A reply whose message is not in the map is still listed, with an empty FleetMessage of
        // id 0. A responder without a user record appears by control id with an empty status.
        out.push_back(FleetReply{reply, user ? user->fullName() : reply.respondedBy, user ? user->statusCode : "",
                                 answered == messages.end() ? FleetMessage{} : answered->second});
    }
    return out;
}

DeskChange MessageDesk::writeToPerson(const std::string& controlId, const std::string& body)
{
    // Checked first, because a message to an unknown control id would have nobody to fetch it.
    if (!context_.store.userByControlId(controlId)) throw DeskError("No one has the control id " + controlId + ".");
    const std::string text = DeskText::require(body, "message", MessengerService::kMaxMessageBytes);
    const auto id = context_.store.addMessage(TeamNote::to(controlId, text, context_.clock.now()));
    return DeskChange{controlId, "wrote as the Velmora Team", id};
}

std::vector<WaitingMessage> MessageDesk::waiting() const
{
    std::vector<WaitingMessage> out;
    for (const auto& message : context_.store.waitingMessages(kMaxListed)) {
        // Only the team's own messages get their body copied into the result; for others teamText
        // stays empty, so the text never leaves this method.
        const bool team = message.senderControlId == TeamNote::kSenderId;
        out.push_back(WaitingMessage{message.id, message.senderControlId, nameOf(message.senderControlId),
                                     message.recipientControlId, nameOf(message.recipientControlId), message.sentAt,
                                     team ? message.body : std::string()});
    }
    return out;
}

DashboardCounts MessageDesk::counts() const
{
    auto& store = context_.store;
    // The values follow the order of DashboardCounts' fields; all are the same type, so a swap
    // would compile and show wrong figures. The session cutoff is now less 30 days, 2,592,000
    // seconds, taken from the lifetime Sessions declares. Waiting messages are counted by the
    // store and not from waiting(), which asks for at most kMaxListed.
    return DashboardCounts{store.countUsers(), store.countSessions(context_.clock.now() - Sessions::kLifetimeSeconds),
                           store.countAllWaitingMessages(),
                           store.countSubscriptionsWithStatus(std::string(SubscriptionService::kPendingApproval)),
                           store.countSubscriptionsWithStatus(std::string(SubscriptionService::kPaymentUnderReview))};
}

}  // namespace velmora
