#include "ui/screens/messenger/Contacts.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/CrewRecordsApi.h"

#include <algorithm>
#include <cctype>

namespace {

using namespace std::string_literals;

constexpr const char* kDeleteContacts = "DELETE FROM contact_list WHERE control_id <> :team";
constexpr const char* kInsertContact = "INSERT INTO contact_list (control_id, name) VALUES (:control_id, :name)";
constexpr const char* kSelectContacts =
    "SELECT control_id, name, can_reply, image_url FROM contact_list ORDER BY ID ASC";
// Ties in time go to the row written last.
constexpr const char* kNewestMessage =
    "SELECT sender_cid, message, datetime, can_reply FROM messages "
    "WHERE receiver_cid = :cid OR sender_cid = :cid ORDER BY datetime DESC, ID DESC LIMIT 1";
constexpr const char* kUnreadCount = "SELECT COUNT(*) AS unread FROM messages WHERE sender_cid = :cid AND read = 0";

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// An allottee's contact is the crew member, named first, middle and last.
std::string crewName(const AnswerNode& person)
{
    return person.child("CrewFirstName").text() + " " + person.child("CrewMiddleName").text() + " " +
           person.child("CrewLastName").text();
}

}  // namespace

void Contacts::updateContactList(std::function<void()> returnSuccess, std::function<void()> returnFailed)
{
    namespace P = CrewRecordsApi::Param;
    const bool crew = Globals::isCrew == "1";
    const bool allottee = Globals::isCrew == "2";
    const Globals::Variables variables = {
        {std::string(P::controlID), crew ? Globals::controlID : ""},
        {std::string(P::lastName), ""},
        {std::string(P::firstName), ""},
        {std::string(P::middleName), ""},
        {std::string(P::idNumber), ""},
        {std::string(P::kinControlID), allottee ? Globals::controlID : ""},
        {std::string(P::isCrew), "False"},
    };
    Globals::httpGet(
        Globals::GETCONTACTDETAILS,
        [returnSuccess, returnFailed](const std::string& answer) {
            const auto done = storeContacts(answer) ? returnSuccess : returnFailed;
            if (done) done();
        },
        [returnFailed](const std::string&) {
            if (returnFailed) returnFailed();
        },
        loadingText, variables, true);
}

// An answer that is not XML (an error page served as a success) holds no people: it must not
// empty the directory.
bool Contacts::storeContacts(const std::string& answer)
{
    const bool crew = Globals::isCrew == "1";
    const AnswerReader reader(answer);
    if (!reader.ok() || !reader.root().isElement()) return false;
    Globals::executeSQL(kDeleteContacts, "0", {{":team", std::string(velmoraTeamID)}});
    for (const AnswerNode& person : reader.root().elements()) {
        if (upper(person.child("Relation").text()) == "SELF") continue;
        const std::string id = person.child(crew ? "KinControlID" : "ControlID").text();
        const std::string name = crew ? person.child("FullName").text() : crewName(person);
        // The columns take no empty id or name: such a record cannot be written to.
        if (id.empty() || (crew && name.empty())) continue;
        Globals::executeSQL(kInsertContact, "0", {{":control_id", id}, {":name", name}});
    }
    return true;
}

std::vector<Conversation> Contacts::conversations()
{
    std::vector<Conversation> list;
    if (Globals::isCrew == "1") {
        Conversation fleet = conversationWith(fleetID, "Fleet Messages ("s + Globals::fleet_code + ")", "", "");
        place(list, std::move(fleet));
    }
    for (const SqlRow& contact : Globals::executeSQL(kSelectContacts, ""))
        // Read with "" for empty or zero, so that a picture address never reads as "0"; the
        // reply flag, an integer, reads as "" only when it is 0.
        place(list, conversationWith(contact["control_id"], contact["name"], contact["image_url"],
                                     contact["can_reply"].empty() ? "0" : contact["can_reply"]));
    return list;
}

// The fleet has no directory row: its reply flag is its newest message's, "0" without one.
Conversation Contacts::conversationWith(const std::string& controlID, const std::string& name,
                                        const std::string& imageURL, const std::string& canReply)
{
    Conversation entry{controlID, name, noMessages, "", 0, imageURL, canReply};
    const bool fleet = controlID == fleetID;
    if (fleet) entry.canReply = "0";
    const SqlRows newest = Globals::executeSQL(kNewestMessage, "0", {{":cid", controlID}});
    if (!newest.empty()) {
        const SqlRow& row = newest.front();
        const bool own = row["sender_cid"] == Globals::controlID;
        entry.subText = own ? ownPrefix + row["message"] : row["message"];
        entry.date = row["datetime"];
        if (fleet) entry.canReply = row["can_reply"];
    }
    const SqlRows unread = Globals::executeSQL(kUnreadCount, "0", {{":cid", controlID}});
    if (!unread.empty()) entry.newItems = std::stoll(unread.front()["unread"]);
    return entry;
}

// Stored times share one fixed form, so their text sorts as the times do.
void Contacts::place(std::vector<Conversation>& list, Conversation entry)
{
    if (entry.date.empty()) {
        list.push_back(std::move(entry));
        return;
    }
    const auto before = std::find_if(list.begin(), list.end(), [&entry](const Conversation& placed) {
        return placed.date.empty() || placed.date < entry.date;
    });
    list.insert(before, std::move(entry));
}
