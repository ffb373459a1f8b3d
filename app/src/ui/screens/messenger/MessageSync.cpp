#include "ui/screens/messenger/MessageSync.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "ui/screens/messenger/Contacts.h"

namespace {

namespace P = ContentApi::Param;

constexpr const char* kPendingToPeople =
    "SELECT ID, sender_cid, receiver_cid, message FROM messages WHERE datetime_uploaded IS NULL "
    "AND sender_cid <> :fleet AND receiver_cid <> :fleet ORDER BY ID ASC LIMIT 1";
constexpr const char* kPendingToFleet =
    "SELECT ID, message FROM messages WHERE datetime_uploaded IS NULL "
    "AND (sender_cid = :fleet OR receiver_cid = :fleet) ORDER BY ID ASC LIMIT 1";
constexpr const char* kStampUploaded = "UPDATE messages SET datetime_uploaded = DATETIME('now') WHERE ID = :id";
constexpr const char* kStampRefused =
    "UPDATE messages SET datetime_uploaded = DATETIME('now'), message = :message WHERE ID = :id";
constexpr const char* kInsertPulled =
    "INSERT INTO messages (receiver_cid, sender_cid, message, datetime, datetime_uploaded, read, can_reply) "
    "VALUES (:receiver, :sender, :message, DATETIME('now'), DATETIME('now'), :read, :can_reply)";
constexpr const char* kFleetCount = "SELECT COUNT(*) AS held FROM messages WHERE sender_cid = :fleet";

const SqlParams fleetParam() { return {{":fleet", std::string(Contacts::fleetID)}}; }

// False when the row cannot be stored: every message needs its text and both sides.
bool storeMessage(const std::string& receiver, const std::string& sender, const std::string& message, bool read,
                  bool canReply)
{
    if (receiver.empty() || sender.empty() || message.empty()) return false;
    Globals::executeSQL(kInsertPulled, "0",
                        {{":receiver", receiver},
                         {":sender", sender},
                         {":message", message},
                         {":read", static_cast<std::int64_t>(read ? 1 : 0)},
                         {":can_reply", static_cast<std::int64_t>(canReply ? 1 : 0)}});
    return true;
}

}  // namespace

void MessageSync::frame()
{
    if (checkIntervalCounter < checkInterval) {
        ++checkIntervalCounter;
        return;
    }
    checkNewMessages();
    checkIntervalCounter = 0;
}

void MessageSync::checkNewMessages()
{
    if (imBusy) return;
    const SqlRows toPeople = Globals::executeSQL(kPendingToPeople, "0", fleetParam());
    if (!toPeople.empty()) {
        const SqlRow& row = toPeople.front();
        upload(row["ID"], row["sender_cid"], row["receiver_cid"], row["message"]);
        return;
    }
    const SqlRows toFleet = Globals::executeSQL(kPendingToFleet, "0", fleetParam());
    if (!toFleet.empty()) {
        replyToFleet(toFleet.front()["ID"], toFleet.front()["message"]);
        return;
    }
    imBusy = true;
    pull();
    if (Globals::isCrew == "1") pullFleet();
}

void MessageSync::upload(const std::string& id, const std::string& sender, const std::string& receiver,
                         const std::string& message)
{
    uploadingMessageID = id;
    imBusy = true;
    auto self = shared_from_this();
    Globals::httpGet(
        std::string(ContentApi::PushMessage), [self, id](const std::string&) { self->uploaded(id); },
        [self](const std::string&) { self->imBusy = false; }, "",
        {{std::string(P::sender_control_id), sender},
         {std::string(P::recipient_control_id), receiver},
         {std::string(P::message), message}});
}

void MessageSync::replyToFleet(const std::string& id, const std::string& message)
{
    uploadingMessageID = id;
    imBusy = true;
    auto self = shared_from_this();
    Globals::httpGet(
        std::string(ContentApi::RespondToFleetMessage), [self, id](const std::string&) { self->uploaded(id); },
        [self, id](const std::string& answer) { self->fleetReplyFailed(id, answer); }, "",
        {{std::string(P::fleet_code), Globals::fleet_code},
         {std::string(P::status_code), Globals::status_code},
         {std::string(P::message), message},
         {std::string(P::responded_by), Globals::controlID}});
}

void MessageSync::uploaded(const std::string& id)
{
    Globals::executeSQL(kStampUploaded, "0", {{":id", id}});
    if (hooks_.updateMessageLabel) hooks_.updateMessageLabel(id);
    uploadingMessageID = "";
    imBusy = false;
}

// The fleet office's refusal carries its reason: the reply counts as sent and shows that
// reason in its place. Any other failure leaves the reply for the next check.
void MessageSync::fleetReplyFailed(const std::string& id, const std::string& answer)
{
    imBusy = false;
    const AnswerReader reader(answer);
    const AnswerNode reason = reader.root().child("ExceptionMessage");
    if (!reader.ok() || !reader.root().isElement() || !reason.exists()) return;
    Globals::executeSQL(kStampRefused, "0", {{":id", id}, {":message", reason.text()}});
    if (hooks_.updateMessageLabel) hooks_.updateMessageLabel(id);
    uploadingMessageID = "";
}

void MessageSync::pull()
{
    auto self = shared_from_this();
    Globals::httpGet(
        std::string(ContentApi::PopMessage),
        [self](const std::string& answer) {
            self->storePulled(answer);
            self->imBusy = false;
        },
        [self](const std::string&) { self->imBusy = false; }, "",
        {{std::string(P::recipient_control_id), Globals::controlID}});
}

void MessageSync::pullFleet()
{
    const SqlRows held = Globals::executeSQL(kFleetCount, "0", fleetParam());
    auto self = shared_from_this();
    Globals::httpGet(
        std::string(ContentApi::GetFleetMessage),
        [self](const std::string& answer) {
            self->storeFleetPulled(answer);
            self->imBusy = false;
        },
        [self](const std::string&) { self->imBusy = false; }, "",
        {{std::string(P::status_code), Globals::status_code},
         {std::string(P::fleet_code), Globals::fleet_code},
         {std::string(P::responded_by), Globals::controlID},
         {std::string(P::count), held.empty() ? "0" : held.front()["held"]}});
}

// Each element is one new message: its third child the text, its sixth the sender.
void MessageSync::storePulled(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok() || !reader.root().isElement()) return;
    const auto messages = reader.root().elements();
    const std::string thread = currentControlID();
    bool fromThread = false;
    for (const AnswerNode& message : messages) {
        const std::string sender = message.nth(6).text();
        if (storeMessage(Globals::controlID, sender, message.nth(3).text(), false, true) && sender == thread)
            fromThread = true;
    }
    if (messages.empty()) return;
    refreshList();
    if (threadActive() && fromThread) refreshThread();
}

// The fleet thread in both directions: a message not sent by the fleet is the user's own reply,
// written on another device or before this install.
void MessageSync::storeFleetPulled(const std::string& answer)
{
    const AnswerReader reader(answer);
    if (!reader.ok() || !reader.root().isElement()) return;
    const auto messages = reader.root().elements();
    const std::string fleet = Contacts::fleetID;
    for (const AnswerNode& message : messages) {
        const bool mine = message.child("sent_by_fleet").text() == "false";
        const bool canReply = message.child("can_reply").text() != "false";
        storeMessage(mine ? fleet : Globals::controlID, mine ? Globals::controlID : fleet, message.child("message").text(),
                     mine, canReply);
    }
    if (messages.empty()) return;
    // The list shows the fleet's entry whichever thread was opened last.
    refreshList();
    if (threadActive() && currentControlID() == fleet) refreshThread();
}

std::string MessageSync::currentControlID() const
{
    return hooks_.currentControlID ? hooks_.currentControlID() : "";
}

bool MessageSync::threadActive() const { return hooks_.threadActive && hooks_.threadActive(); }

void MessageSync::refreshList() const
{
    if (hooks_.refreshList) hooks_.refreshList();
}

void MessageSync::refreshThread() const
{
    if (hooks_.refreshThread) hooks_.refreshThread();
}
