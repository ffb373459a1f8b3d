#pragma once
// The messenger's people: the contact directory (`contact_list`), refreshed from the
// crew-records service, and the conversations the messenger lists, built from the directory
// and the message store (`messages`). Every conversation holds both directions: a row whose
// sender is the user was written by the user, any other row came from the contact.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One entry of the conversation list, as the list shows it.
struct Conversation {
    std::string controlID;
    std::string name;           // as stored; the row capitalises it
    std::string subText;        // the newest message ("You: " before the user's own) or the no-messages text
    std::string date;           // the newest message's stored time, "" without messages
    std::int64_t newItems = 0;  // unread rows sent by the contact
    std::string imageURL;
    std::string canReply;
};

class Contacts {
public:
    Contacts() = delete;

    static constexpr const char* fleetID = "0";
    static constexpr const char* velmoraTeamID = "100";
    static constexpr const char* loadingText = "Retrieving account info...";
    static constexpr const char* noMessages = "No messages with this contact yet";
    static constexpr const char* ownPrefix = "You: ";

    // Replaces every contact but the Velmora Team with the people of the server's answer; on a
    // failure, or an answer that cannot be read, the stored contacts stay. Either callback may
    // be empty.
    static void updateContactList(std::function<void()> returnSuccess, std::function<void()> returnFailed);
    // Stores the people of an answer, in document order (the user's own record skipped); false,
    // storing nothing, when the answer cannot be read.
    static bool storeContacts(const std::string& answer);

    // Entries with messages, newest first, then those without in the order they were added;
    // for crew the fleet's conversation is added first.
    static std::vector<Conversation> conversations();

private:
    static Conversation conversationWith(const std::string& controlID, const std::string& name,
                                         const std::string& imageURL, const std::string& canReply);
    static void place(std::vector<Conversation>& list, Conversation entry);
};
