#include "services/api/MessengerService.h"

#include "http/HttpError.h"
#include "http/Router.h"
#include "http/ServerLog.h"
#include "http/XmlWriter.h"
#include "security/Clock.h"
#include "security/Secrets.h"
#include "services/access/SessionGuard.h"
#include "services/api/ServicePaths.h"
#include "services/rules/People.h"
#include "services/rules/TimeText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <variant>

namespace velmora {

namespace {

// The app's own key of an upload, so that one sent again after a lost answer is stored once.
std::string optionalClientId(const Request& request)
{
    const auto id = request.params.find("client_id");
    if (!id) return {};
    const bool valid = !id->empty() && id->size() <= 64 && std::all_of(id->begin(), id->end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
    if (!valid) throw HttpError(400, "parameter client_id must be 1 to 64 letters, digits, '-' or '_'");
    return *id;
}

// The `ack` of a pull: decimal ids separated by commas; empty names none.
std::vector<std::int64_t> acknowledgedIds(std::string_view text)
{
    std::vector<std::int64_t> ids;
    if (text.empty()) return ids;
    for (std::size_t at = 0;;) {
        const std::size_t comma = text.find(',', at);
        const std::string_view part = text.substr(at, comma == std::string_view::npos ? comma : comma - at);
        std::int64_t id = 0;
        const auto [stop, ec] = std::from_chars(part.data(), part.data() + part.size(), id);
        if (part.empty() || ec != std::errc() || stop != part.data() + part.size() || id < 0)
            throw HttpError(400, "parameter ack must be message ids separated by commas");
        ids.push_back(id);
        if (ids.size() > MessengerService::kMaxAck)
            throw HttpError(400, "parameter ack names more than " + std::to_string(MessengerService::kMaxAck) + " ids");
        if (comma == std::string_view::npos) return ids;
        at = comma + 1;
    }
}

// How long the app lets a pull wait for something to give: `wait` seconds, larger values as the longest.
std::chrono::seconds requestedWait(const Request& request)
{
    const auto wait = request.params.find("wait");
    if (!wait) return std::chrono::seconds(0);
    if (wait->empty() || !std::all_of(wait->begin(), wait->end(), [](unsigned char c) { return std::isdigit(c); }))
        throw HttpError(400, "parameter wait must be a number of seconds");
    if (wait->size() > 2) return MessengerService::kMaxWait;
    return std::min(std::chrono::seconds(std::stoi(*wait)), MessengerService::kMaxWait);
}

// An empty answer, which the connection may hold until `topic` is notified or the wait is over.
Response heldWhileEmpty(Response response, std::string topic, std::chrono::seconds wait)
{
    if (wait.count() > 0) response.hold = Response::Hold{std::move(topic), wait};
    return response;
}

// Written to by pushes to that person.
std::string inboxTopic(const std::string& controlId)
{
    return "inbox:" + controlId;
}

// No fleet message is written by the server itself (the admin program writes them): held fleet
// pulls see them at their re-check.
std::string fleetTopic(const std::string& fleetCode)
{
    return "fleet:" + fleetCode;
}

std::string requireMessage(const Request& request)
{
    const std::string& text = request.params.require("message");
    if (text.empty()) throw HttpError(400, "the message is empty");
    if (text.size() > MessengerService::kMaxMessageBytes) throw HttpError(400, "the message is too long");
    return text;
}

// The fleet's refusal: an error status whose XML body carries the reason the app shows.
Response refusal(const std::string& reason)
{
    Response response = Response::xml(XmlWriter("Error").element("ExceptionMessage", reason).finish());
    response.status = 403;
    return response;
}

Response fleetReplyAccepted(std::int64_t id)
{
    return Response::xml(
        XmlWriter("FleetResponse").element("id", std::to_string(id)).element("response", "true").finish());
}

using ThreadItem = std::variant<const FleetMessage*, const FleetResponse*>;

}  // namespace

MessengerService::MessengerService(ServiceContext& context, TopicNotifier& notifier, SessionGuard& guard)
    : context_(context), notifier_(notifier), guard_(guard)
{
}

void MessengerService::addRoutes(Router& router)
{
    router.add("GET", ServicePaths::under(ServicePaths::kMessenger, "pushmessage"),
               [this](const Request& r) { return push(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kMessenger, "popmessage"),
               [this](const Request& r) { return pop(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kMessenger, "getfleetmessage"),
               [this](const Request& r) { return fleetMessages(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kMessenger, "RespondToFleetMessage"),
               [this](const Request& r) { return respondToFleet(r); });
}

Response MessengerService::push(const Request& request)
{
    const std::string& sender = request.params.require("sender_control_id");
    // Both people and their link in one read; the refusals come in the order they always had.
    const Correspondents pair = context_.store.correspondents(sender, request.params.value("recipient_control_id"));
    if (!pair.senderKnown) throw HttpError(404, "unknown control id");
    const std::string& recipient = request.params.require("recipient_control_id");
    if (!pair.recipientKnown) throw HttpError(404, "unknown control id");
    const std::string text = requireMessage(request);
    const std::string clientId = optionalClientId(request);
    if (!pair.linked) throw HttpError(403, "these two people cannot write to each other");
    const auto id = context_.store.addMessage(Message{0, sender, recipient, text, context_.clock.now(), clientId});
    notifier_.notify(inboxTopic(recipient));
    return Response::xml(
        XmlWriter("PushMessage").element("id", std::to_string(id)).element("response", "true").finish());
}

Response MessengerService::pop(const Request& request)
{
    static const std::string route = Router::routeKey(ServicePaths::under(ServicePaths::kMessenger, "popmessage"));
    if (const auto ack = request.params.find("ack")) return pullAcknowledging(request, route, *ack);
    guard_.checkWithin(request, route, [this](const std::string& digest, std::int64_t usedSince) {
        return context_.store.session(digest, usedSince);
    });
    return pullLeasing(request);
}

Response MessengerService::pullAcknowledging(const Request& request, const std::string& route,
                                             const std::string& ackText)
{
    // A run again while held has acknowledged them already.
    const auto named = request.rerun || ackText.empty()
                           ? 0
                           : std::min<std::int64_t>(std::count(ackText.begin(), ackText.end(), ',') + 1, kMaxAck);
    // The session comes with the waiting messages, read before they are acknowledged: the read
    // takes as many more as the ack names, and the acknowledged ones are left out of the offer.
    std::optional<std::vector<Message>> waiting;
    guard_.checkWithin(request, route, [&](const std::string& digest, std::int64_t usedSince) {
        auto read = context_.store.sessionAndUndelivered(
            digest, usedSince, request.params.value("recipient_control_id"), kMaxPull + named);
        if (!read) return std::optional<Session>();
        waiting = std::move(read->messages);
        return std::optional<Session>(std::move(read->session));
    });
    const std::string& recipient = request.params.require("recipient_control_id");
    const auto wait = requestedWait(request);
    const auto acknowledged = request.rerun ? std::vector<std::int64_t>() : acknowledgedIds(ackText);
    if (!waiting) throw HttpError(404, "unknown control id");
    // What the app has stored is delivered before the offer is made; the offer itself changes
    // nothing, so an answer that is lost is simply offered again.
    context_.store.acknowledgeMessages(recipient, acknowledged);
    std::erase_if(*waiting, [&](const Message& message) {
        return std::find(acknowledged.begin(), acknowledged.end(), message.id) != acknowledged.end();
    });
    if (waiting->size() > static_cast<std::size_t>(kMaxPull)) waiting->resize(static_cast<std::size_t>(kMaxPull));
    Response response = Response::xml(messagesAnswer(*waiting));
    return waiting->empty() ? heldWhileEmpty(std::move(response), inboxTopic(recipient), wait) : response;
}

Response MessengerService::pullLeasing(const Request& request)
{
    const std::string& recipient = request.params.require("recipient_control_id");
    const auto wait = requestedWait(request);
    const std::int64_t now = context_.clock.now();
    const auto waiting = context_.store.anyLeasable(recipient, now);
    if (!waiting) throw HttpError(404, "unknown control id");
    std::string lease;
    std::vector<Message> messages;
    // An empty pull draws no lease token either: that is a system call, on the app's most frequent request.
    if (*waiting) {
        lease = Secrets::token();
        messages = context_.store.leaseMessages(recipient, lease, now, now + kLeaseSeconds, kMaxPull);
    }
    Response response = Response::xml(messagesAnswer(messages));
    if (messages.empty()) return heldWhileEmpty(std::move(response), inboxTopic(recipient), wait);
    Store& store = context_.store;
    response.onSent = [&store, lease](bool written) {
        try {
            store.settleLease(lease, written);
        } catch (const std::exception& failure) {
            // The lease runs out on its own; the messages are then offered again.
            ServerLog::error(std::string("settling a message lease: ") + failure.what());
        }
    };
    return response;
}

std::string MessengerService::messagesAnswer(const std::vector<Message>& messages)
{
    std::map<std::string, std::string> senderNames;
    XmlWriter xml("Messages");
    for (const auto& message : messages) {
        auto name = senderNames.find(message.senderControlId);
        if (name == senderNames.end()) {
            // A read that brought the name along spares the lookup.
            std::string fullName;
            if (message.senderName)
                fullName = *message.senderName;
            else if (const auto sender = context_.store.userByControlId(message.senderControlId))
                fullName = sender->fullName();
            name = senderNames.emplace(message.senderControlId, std::move(fullName)).first;
        }
        // The app reads the third child as the text and the sixth as the sender.
        xml.open("Message")
            .element("id", std::to_string(message.id))
            .element("recipient_control_id", message.recipientControlId)
            .element("message", message.body)
            .element("date_sent", TimeText::dateTime(message.sentAt))
            .element("sender_name", name->second)
            .element("sender_control_id", message.senderControlId)
            .close();
    }
    return xml.finish();
}

User MessengerService::fleetMember(const Request& request)
{
    // The fleet and status are the crew record's: the request's fleet_code and status_code could
    // name another fleet's thread.
    const User crew = People::byControlId(context_.store, request.params.require("responded_by"));
    if (crew.type != UserType::Crew) throw HttpError(403, "not a crew member of this fleet");
    return crew;
}

Response MessengerService::fleetMessages(const Request& request)
{
    const User crew = fleetMember(request);
    const std::string& statusCode = crew.statusCode;
    const std::string& countText = request.params.requireDigits("count", 9);
    const auto wait = requestedWait(request);
    std::int64_t held = 0;
    std::from_chars(countText.data(), countText.data() + countText.size(), held);
    const auto messages = context_.store.fleetMessages(crew.fleetCode, statusCode);
    // A device that holds nothing gets the whole thread, the crew member's replies included;
    // one that holds `count` fleet messages gets only the fleet messages after those, as its
    // own replies since then were written on it.
    std::vector<FleetResponse> responses;
    if (held == 0) responses = context_.store.fleetResponses(crew.fleetCode, statusCode, crew.controlId);
    std::vector<std::pair<std::int64_t, ThreadItem>> thread;
    for (std::size_t i = static_cast<std::size_t>(std::min<std::int64_t>(held, std::ssize(messages)));
         i < messages.size(); ++i)
        thread.emplace_back(messages[i].sentAt, &messages[i]);
    for (const auto& response : responses) thread.emplace_back(response.respondedAt, &response);
    std::stable_sort(thread.begin(), thread.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    XmlWriter xml("FleetMessages");
    for (const auto& [at, item] : thread) {
        const auto* fleet = std::get_if<const FleetMessage*>(&item);
        const auto* reply = std::get_if<const FleetResponse*>(&item);
        xml.open("FleetMessage")
            .element("id", std::to_string(fleet ? (*fleet)->id : (*reply)->id))
            .element("sent_by_fleet", fleet ? "true" : "false")
            .element("message", fleet ? (*fleet)->body : (*reply)->body)
            .element("can_reply", fleet && !(*fleet)->canReply ? "false" : "true")
            .element("date_sent", TimeText::dateTime(at))
            .close();
    }
    Response response = Response::xml(xml.finish());
    return thread.empty() ? heldWhileEmpty(std::move(response), fleetTopic(crew.fleetCode), wait) : response;
}

Response MessengerService::respondToFleet(const Request& request)
{
    const std::string text = requireMessage(request);
    const std::string clientId = optionalClientId(request);
    // A repeat is answered as its first upload was, whatever the thread holds since.
    if (!clientId.empty()) {
        if (const auto id = context_.store.fleetResponseByClientId(request.params.require("responded_by"), clientId))
            return fleetReplyAccepted(*id);
    }
    const auto crew = context_.store.userByControlId(request.params.require("responded_by"));
    // As for the pull, the fleet and status are the crew record's, never the request's.
    if (!crew || crew->type != UserType::Crew) return refusal("You are not a crew member of this fleet.");
    const auto messages = context_.store.fleetMessages(crew->fleetCode, crew->statusCode);
    if (messages.empty()) return refusal("There is no fleet message to reply to.");
    if (!messages.back().canReply) return refusal("The fleet office does not accept replies to this message.");
    return fleetReplyAccepted(context_.store.addFleetResponse(
        FleetResponse{0, messages.back().id, crew->controlId, text, context_.clock.now(), clientId}));
}

}  // namespace velmora
