#include "ui/screens/messenger/MessageSync.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "network/ServerAccess.h"
#include "platform/Services.h"
#include "ui/screens/messenger/Contacts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

namespace P = ContentApi::Param;

// Only the user's own rows are uploaded: rows kept for a person whose session ended never go
// under another person's session. The client id is read behind a mark, as the store would
// read an id of digits that makes zero as "0".
constexpr const char* kPendingToPeople =
    "SELECT ID, sender_cid, receiver_cid, message, '#' || client_id AS client_id FROM messages "
    "WHERE datetime_uploaded IS NULL AND not_sent = 0 AND sender_cid = :me AND receiver_cid <> :fleet "
    "ORDER BY ID ASC LIMIT 1";
constexpr const char* kPendingToFleet =
    "SELECT ID, message, '#' || client_id AS client_id FROM messages WHERE datetime_uploaded IS NULL "
    "AND not_sent = 0 AND sender_cid = :me AND receiver_cid = :fleet ORDER BY ID ASC LIMIT 1";
constexpr const char* kGiveClientId = "UPDATE messages SET client_id = :client_id WHERE ID = :id";
constexpr const char* kStampUploaded = "UPDATE messages SET datetime_uploaded = DATETIME('now') WHERE ID = :id";
constexpr const char* kStampRefused =
    "UPDATE messages SET datetime_uploaded = DATETIME('now'), message = :message WHERE ID = :id";
constexpr const char* kMarkNotSent = "UPDATE messages SET not_sent = 1 WHERE ID = :id";
constexpr const char* kInsertPulled =
    "INSERT INTO messages (receiver_cid, sender_cid, message, datetime, datetime_uploaded, read, can_reply, server_id) "
    "VALUES (:receiver, :sender, :message, DATETIME('now'), DATETIME('now'), :read, :can_reply, :server_id)";
constexpr const char* kHeld = "SELECT ID FROM messages WHERE server_id = :server_id";
constexpr const char* kFleetCount = "SELECT COUNT(*) AS held FROM messages WHERE sender_cid = :fleet";

SqlParams pendingParams()
{
    return {{":me", Globals::controlID}, {":fleet", std::string(Contacts::fleetID)}};
}

// A server id as the acknowledgement carries it: decimal digits only.
bool decimalId(const std::string& id)
{
    constexpr std::size_t longest = 19;
    return !id.empty() && id.size() <= longest &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool held(const std::string& serverId)
{
    return !Globals::executeSQL(kHeld, "0", {{":server_id", serverId}}).empty();
}

// What storing one pulled message came to.
enum class Stored {
    New,         // a new row
    Held,        // the row was there already, from an earlier answer
    Unstorable,  // it lacks its text or a side: it can never be stored
    Failed,      // the store refused it this time; the server offers it again
};

Stored storeOnce(const std::string& receiver, const std::string& sender, const std::string& message, bool read,
                 bool canReply, const std::string& serverId)
{
    if (receiver.empty() || sender.empty() || message.empty()) return Stored::Unstorable;
    if (!serverId.empty() && held(serverId)) return Stored::Held;
    Globals::executeSQL(kInsertPulled, "0",
                        {{":receiver", receiver},
                         {":sender", sender},
                         {":message", message},
                         {":read", static_cast<std::int64_t>(read ? 1 : 0)},
                         {":can_reply", static_cast<std::int64_t>(canReply ? 1 : 0)},
                         {":server_id", serverId.empty() ? SqlValue(nullptr) : SqlValue(serverId)}});
    if (serverId.empty()) return Stored::New;
    return held(serverId) ? Stored::New : Stored::Failed;
}

std::string joined(const std::vector<std::string>& ids)
{
    std::string out;
    for (const std::string& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

// The row's client id, given to a row written before rows had one; kept for every retry.
std::string clientIdOf(const SqlRow& row)
{
    const std::string stored = row.isNull("client_id") ? "" : row["client_id"].substr(1);
    if (!stored.empty()) return stored;
    const std::string made = MessageSync::newClientId();
    Globals::executeSQL(kGiveClientId, "0", {{":client_id", made}, {":id", row["ID"]}});
    return made;
}

}  // namespace

std::string MessageSync::newClientId()
{
    platform::Random* random = platform::services().random.get();
    if (!random) throw std::logic_error("MessageSync::newClientId: no Random service; call platform::install first");
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        // Clamped so that a source returning exactly 1 still gives a digit.
        const auto digit = static_cast<int>(std::floor(random->next() * 16));
        id += hex[std::clamp(digit, 0, 15)];
    }
    return id;
}

bool MessageSync::refused(int status)
{
    constexpr int unauthorised = 401, timedOut = 408, tooMany = 429;
    return status >= 400 && status < 500 && status != unauthorised && status != timedOut && status != tooMany;
}

void MessageSync::stop()
{
    stopped_ = true;
    hooks_ = {};
    for (const PendingRequestPtr& request : {pullRequest_, fleetRequest_})
        if (request) request->close();
    pulling = pullingFleet = false;
}

void MessageSync::frame()
{
    if (checkIntervalCounter < checkInterval) {
        ++checkIntervalCounter;
        return;
    }
    checkNewMessages();
    checkIntervalCounter = 0;
}

// Each request goes unless its own previous one is still out: a pull held by the server
// delays no upload, and a slow fleet pull is never doubled.
void MessageSync::checkNewMessages()
{
    uploadPending();
    if (!pulling) pull();
    if (Globals::isCrew == "1" && !pullingFleet) pullFleet();
}

void MessageSync::uploadPending()
{
    if (uploading || stopped_) return;
    const SqlRows toPeople = Globals::executeSQL(kPendingToPeople, "0", pendingParams());
    if (!toPeople.empty()) {
        const SqlRow& row = toPeople.front();
        upload(row["ID"], row["sender_cid"], row["receiver_cid"], row["message"], clientIdOf(row));
        return;
    }
    const SqlRows toFleet = Globals::executeSQL(kPendingToFleet, "0", pendingParams());
    if (!toFleet.empty()) replyToFleet(toFleet.front()["ID"], toFleet.front()["message"], clientIdOf(toFleet.front()));
}

void MessageSync::upload(const std::string& id, const std::string& sender, const std::string& receiver,
                         const std::string& message, const std::string& clientId)
{
    uploadingMessageID = id;
    uploading = true;
    auto self = shared_from_this();
    ServerAccess::httpGetWithStatus(
        std::string(ContentApi::PushMessage), [self, id](const std::string&) { self->uploaded(id); },
        [self, id](int status, const std::string&) { self->uploadFailed(id, status); },
        {{std::string(P::sender_control_id), sender},
         {std::string(P::recipient_control_id), receiver},
         {std::string(P::message), message},
         {std::string(P::client_id), clientId}});
}

void MessageSync::replyToFleet(const std::string& id, const std::string& message, const std::string& clientId)
{
    uploadingMessageID = id;
    uploading = true;
    auto self = shared_from_this();
    ServerAccess::httpGetWithStatus(
        std::string(ContentApi::RespondToFleetMessage), [self, id](const std::string&) { self->uploaded(id); },
        [self, id](int status, const std::string& answer) { self->fleetReplyFailed(id, status, answer); },
        {{std::string(P::fleet_code), Globals::fleet_code},
         {std::string(P::status_code), Globals::status_code},
         {std::string(P::message), message},
         {std::string(P::responded_by), Globals::controlID},
         {std::string(P::client_id), clientId}});
}

void MessageSync::uploaded(const std::string& id)
{
    Globals::executeSQL(kStampUploaded, "0", {{":id", id}});
    settled(id);
}

// A refused message waits for the user and no longer holds up the others; after a passing
// fault the row stays pending for the next check.
void MessageSync::uploadFailed(const std::string& id, int status)
{
    if (!refused(status)) {
        uploading = false;
        return;
    }
    Globals::executeSQL(kMarkNotSent, "0", {{":id", id}});
    settled(id);
}

// The fleet office's refusal carries its reason: the reply counts as sent and shows that
// reason in its place. Other failures are those of any upload.
void MessageSync::fleetReplyFailed(const std::string& id, int status, const std::string& answer)
{
    const AnswerReader reader(answer);
    const AnswerNode reason = reader.root().child("ExceptionMessage");
    if (!reader.ok() || !reader.root().isElement() || !reason.exists()) return uploadFailed(id, status);
    Globals::executeSQL(kStampRefused, "0", {{":id", id}, {":message", reason.text()}});
    settled(id);
}

// The server has had its say on this row: its bubble shows it and the next pending message
// goes at once.
void MessageSync::settled(const std::string& id)
{
    if (hooks_.updateMessageLabel) hooks_.updateMessageLabel(id);
    uploadingMessageID = "";
    uploading = false;
    uploadPending();
}

void MessageSync::pull()
{
    if (stopped_) return;
    pulling = true;
    auto self = shared_from_this();
    const std::vector<std::string> acknowledged = ack;
    pullRequest_ = ServerAccess::httpGetWithStatus(
        std::string(ContentApi::PopMessage),
        [self, acknowledged](const std::string& answer) {
            self->pulling = false;
            self->storePulled(answer, acknowledged);
        },
        [self](int, const std::string&) { self->pulling = false; },
        {{std::string(P::recipient_control_id), Globals::controlID},
         {std::string(P::ack), joined(acknowledged)},
         {std::string(P::wait), std::to_string(pullWait)}},
        false, pullWait);
}

void MessageSync::pullFleet()
{
    if (stopped_) return;
    pullingFleet = true;
    const SqlRows held = Globals::executeSQL(kFleetCount, "0", {{":fleet", std::string(Contacts::fleetID)}});
    auto self = shared_from_this();
    fleetRequest_ = ServerAccess::httpGetWithStatus(
        std::string(ContentApi::GetFleetMessage),
        [self](const std::string& answer) {
            self->pullingFleet = false;
            self->storeFleetPulled(answer);
        },
        [self](int, const std::string&) { self->pullingFleet = false; },
        {{std::string(P::status_code), Globals::status_code},
         {std::string(P::fleet_code), Globals::fleet_code},
         {std::string(P::responded_by), Globals::controlID},
         {std::string(P::count), held.empty() ? "0" : held.front()["held"]},
         {std::string(P::wait), std::to_string(pullWait)}},
        false, pullWait);
}

// Each element is one message: its first child the server's id, its third the text, its
// sixth the sender. Every id the device now holds is acknowledged by the next pull, which goes
// at once when there is something new to acknowledge. A message that can never be stored is
// acknowledged too: offered again and again, it would hold up the ones behind it.
void MessageSync::storePulled(const std::string& answer, const std::vector<std::string>& acknowledged)
{
    const AnswerReader reader(answer);
    if (!reader.ok() || !reader.root().isElement()) return;
    const std::string thread = currentControlID();
    bool stored = false, fromThread = false;
    std::vector<std::string> holding;
    for (const AnswerNode& message : reader.root().elements()) {
        const std::string id = message.child("id").text();
        const bool keyed = decimalId(id);
        const std::string sender = message.nth(6).text();
        const Stored result =
            storeOnce(Globals::controlID, sender, message.nth(3).text(), false, true, keyed ? personPrefix + id : "");
        if (result == Stored::New) {
            stored = true;
            fromThread = fromThread || sender == thread;
        }
        if (keyed && result != Stored::Failed && holding.size() < maxAck) holding.push_back(id);
    }
    ack = holding;
    if (stored) {
        refreshList();
        if (threadActive() && fromThread) refreshThread();
    }
    const bool newToAcknowledge = std::any_of(holding.begin(), holding.end(), [&](const std::string& id) {
        return std::find(acknowledged.begin(), acknowledged.end(), id) == acknowledged.end();
    });
    if (newToAcknowledge) pull();
}

// The fleet thread in both directions: a message not sent by the fleet is the user's own reply,
// written on another device or before this install. Fleet messages and replies count their ids
// apart.
void MessageSync::storeFleetPulled(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok() || !reader.root().isElement()) return;
    const std::string fleet = Contacts::fleetID;
    bool stored = false;
    for (const AnswerNode& message : reader.root().elements()) {
        const bool mine = message.child("sent_by_fleet").text() == "false";
        const bool canReply = message.child("can_reply").text() != "false";
        const std::string id = message.child("id").text();
        const std::string serverId = decimalId(id) ? (mine ? replyPrefix : fleetPrefix) + id : "";
        stored = storeOnce(mine ? fleet : Globals::controlID, mine ? Globals::controlID : fleet,
                           message.child("message").text(), mine, canReply, serverId) == Stored::New ||
                 stored;
    }
    if (!stored) return;
    // The list shows the fleet's entry whichever thread was opened last.
    refreshList();
    if (threadActive() && currentControlID() == fleet) refreshThread();
}

std::string MessageSync::currentControlID() const
{
    return hooks_.currentControlID ? hooks_.currentControlID() : "";
}

bool MessageSync::threadActive() const
{
    return hooks_.threadActive && hooks_.threadActive();
}

void MessageSync::refreshList() const
{
    if (hooks_.refreshList) hooks_.refreshList();
}

void MessageSync::refreshThread() const
{
    if (hooks_.refreshThread) hooks_.refreshThread();
}
