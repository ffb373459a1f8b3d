#pragma once

#include "store/Fields.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// User types as the app sends them (`isCrew`, `is_crew`).
enum class UserType { Crew = 1, Allottee = 2 };

struct User {
    std::int64_t id = 0;
    std::string controlId;
    std::string username;   // empty: the person cannot sign in (an allottee without the app)
    std::string simNumber;  // empty: no SIM on record
    UserType type = UserType::Crew;
    std::string firstName, middleName, lastName;
    std::string fleetCode, statusCode;
    std::string passwordHash, pinHash;
    std::int64_t pinVerifiedAt = 0;  // last accepted PIN check, seconds since the epoch

    [[nodiscard]] std::string fullName() const;
};

// Whether two people exist and one is the other's crew member or kin, as one read gives it.
struct Correspondents {
    bool senderKnown = false;
    bool recipientKnown = false;
    bool linked = false;
};

struct Relation {
    std::string crewControlId;
    std::string kinControlId;
    std::string relation;  // SPOUSE, CHILD, PARENT ...
};

struct SimChallenge {
    std::string simNumber;
    std::string codeHash;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
    int attempts = 0;
    std::int64_t startedAt = 0;  // the password step that began this sign-in
    int resends = 0;             // codes sent after the first in this sign-in
};

// What a new SIM code must respect to replace the current one.
struct SimCodeLimits {
    std::int64_t replaceIssuedBefore = 0;  // the resend interval
    int maxResends = 0;                    // per sign-in
    std::int64_t dayStartsAfter = 0;       // codes sent after this count towards the daily cap
    int maxCodesPerDay = 0;                // per SIM
};

// A signed-in phone: who it is and when its token was last used. The token itself is never stored.
struct Session {
    std::string controlId;
    std::string simNumber;  // the person's SIM number now; empty when none is on record
    std::int64_t lastUsedAt = 0;
};

// A signed-in phone as the agency's staff see it: when it signed in and was last used. `key`
// names the session without being its token or the token's whole digest.
struct SessionRecord {
    std::string key;
    std::int64_t createdAt = 0;
    std::int64_t lastUsedAt = 0;
};

// The wrong-guess count of one check (password, PIN) of one person.
struct GuessLimit {
    int tries = 0;
    std::int64_t lockedUntil = 0;
};

struct Entry {
    std::string key;
    Fields fields;
    std::int64_t id = 0;  // given by the store when added; read back with the entry
};

enum class EntryOrder { Oldest, Newest };

// What the update check reports, read in one statement: it is the most frequent request.
struct UpdateCounters {
    std::int64_t waitingMessages = 0;
    std::int64_t news = 0;
    std::int64_t promotions = 0;
    std::int64_t careers = 0;
    std::string privacyPolicyVersion;
};

struct SessionCounters {
    Session session;
    std::optional<UpdateCounters> counters;
};

struct Message {
    std::int64_t id = 0;
    std::string senderControlId, recipientControlId, body;
    std::int64_t sentAt = 0;
    std::string clientId;                   // the sender's own key of the message, unique per sender; empty when none
    std::optional<std::string> senderName;  // the sender's full name, where the read brought it along
};

struct SessionInbox {
    Session session;
    std::optional<std::vector<Message>> messages;  // nothing when no person has the control id asked for
};

struct FleetMessage {
    std::int64_t id = 0;
    std::string fleetCode;
    std::string statusCode;  // empty: every status of the fleet
    std::string body;
    bool canReply = true;
    std::int64_t sentAt = 0;
};

// Crew members of one fleet and status, as fleet messages address them.
struct FleetGroup {
    std::string fleetCode, statusCode;
    std::int64_t crew = 0;
};

struct FleetResponse {
    std::int64_t id = 0;
    std::int64_t fleetMessageId = 0;
    std::string respondedBy, body;
    std::int64_t respondedAt = 0;
    std::string clientId;  // the responder's own key of the reply, unique per responder; empty when none
};

struct Subscription {
    std::int64_t id = 0;
    std::string controlId;     // the applicant
    std::string subscriberId;  // the allottee subscribed
    std::string name, status, simNumber;
    std::string loadPlanId, lockInPeriodId, fundSourceId;
    bool forDelivery = false;
    std::string contactPerson, contactNumber, addressLine1, addressLine2, city, zipCode;
    std::string handsetId, contractDuration;
    std::string cashOutMethod, orNumber;
    std::int64_t createdAt = 0;
};

// The agency's staff, who use the console. Roles rank: each may do what the ones below it do.
enum class StaffRole { Viewer = 1, Operator = 2, Administrator = 3 };

struct StaffMember {
    std::int64_t id = 0;
    std::string name;
    StaffRole role = StaffRole::Viewer;
    std::string passwordHash;
    bool disabled = false;
    std::int64_t createdAt = 0;
};

// One line of the audit log: who did what, when, to whom.
struct AuditEntry {
    std::int64_t id = 0;
    std::int64_t at = 0;
    std::string staffName;
    std::string action;   // "person.end-sessions", "staff.add" ...
    std::string subject;  // whom or what it was done to: a control id, a staff name, an entry
    std::string detail;   // never a secret
};

// Raised by a store when the database cannot do what was asked (connection lost, busy, broken file).
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything the back-end keeps. Implementations must make each call atomic on its own;
// inTransaction() groups several calls into one.
class Store {
public:
    virtual ~Store() = default;

    virtual void inTransaction(const std::function<void()>& work) = 0;

    // People: crew members and allottees, with or without sign-in.
    virtual std::int64_t addUser(const User& user) = 0;
    virtual std::optional<User> userByUsername(const std::string& username) = 0;
    virtual std::optional<User> userBySim(const std::string& simNumber) = 0;
    virtual std::optional<User> userByControlId(const std::string& controlId) = 0;
    virtual bool setPasswordHash(const std::string& controlId, const std::string& hash) = 0;
    virtual bool setPinHash(const std::string& controlId, const std::string& hash) = 0;
    virtual void markPinVerified(const std::string& controlId, std::int64_t at) = 0;
    virtual std::int64_t countUsers() = 0;
    // People whose control id, SIM number, username or name holds every one of `patterns`
    // (LIKE patterns with `\` as the escape, matched without regard to letter case; at most
    // kMaxSearchPatterns), by last name, first name and control id.
    static constexpr std::size_t kMaxSearchPatterns = 4;
    virtual std::vector<User> findUsers(const std::vector<std::string>& patterns, std::int64_t limit) = 0;

    virtual void addRelation(const Relation& relation) = 0;
    virtual std::vector<Relation> relationsOfCrew(const std::string& crewControlId) = 0;
    virtual std::optional<Relation> relationOfKin(const std::string& kinControlId) = 0;
    virtual Correspondents correspondents(const std::string& senderControlId,
                                          const std::string& recipientControlId) = 0;

    // Wrong-guess limits (passwords, PINs). claimAttempt counts an attempt before it is
    // checked, so parallel guesses cannot exceed the limit; it gives the attempt's number,
    // or nothing while the subject is locked or out of attempts.
    virtual std::optional<int> claimAttempt(const std::string& kind, const std::string& subject, std::int64_t now,
                                            int maxAttempts) = 0;
    virtual void lockOut(const std::string& kind, const std::string& subject, std::int64_t until) = 0;
    virtual void clearAttempts(const std::string& kind, const std::string& subject) = 0;
    virtual std::optional<GuessLimit> guessLimit(const std::string& kind, const std::string& subject) = 0;

    // SIM verification codes, one live code per SIM number; a code stays for its life, also
    // once confirmed (the user may confirm it again).
    // Stores a new code unless the current one was issued at or after replaceIssuedBefore and
    // has signed nobody in, the SIM had its daily codes, or (same startedAt: a resend) the
    // sign-in had its resends; true when stored. A resend keeps the sign-in's tries; a code
    // of another sign-in starts it afresh, never with an earlier startedAt.
    virtual bool putSimChallenge(const SimChallenge& challenge, const SimCodeLimits& limits) = 0;
    virtual std::optional<SimChallenge> simChallenge(const std::string& simNumber) = 0;
    // Counts one try against a live code and gives the code with the new count; nothing when
    // the code is missing, expired or out of tries.
    virtual std::optional<SimChallenge> claimSimAttempt(const std::string& simNumber, std::int64_t now,
                                                        int maxAttempts) = 0;

    // Sessions, keyed by the hash of their token. A person may hold several (several phones).
    // Adding one also drops that person's sessions last used before dropUnusedBefore. A
    // session of a sign-in (the confirmed code's hash; "" for none) replaces the one that
    // sign-in gave before.
    virtual void addSession(const std::string& tokenHash, const std::string& controlId, const std::string& signIn,
                            std::int64_t now, std::int64_t dropUnusedBefore) = 0;
    // Nothing when the token is unknown or was last used before usedSince.
    virtual std::optional<Session> session(const std::string& tokenHash, std::int64_t usedSince) = 0;
    // Moves the last use to now unless it is already later than touchedBefore; one conditional
    // statement, so servers sharing the store write it at most once per interval between them.
    virtual void touchSession(const std::string& tokenHash, std::int64_t now, std::int64_t touchedBefore) = 0;
    virtual std::int64_t countSessions(std::int64_t usedSince) = 0;
    // Signs a person out everywhere; gives the number of sessions ended.
    virtual std::int64_t deleteSessionsOf(const std::string& controlId) = 0;
    // The person's sessions used since `usedSince`, most recently used first.
    virtual std::vector<SessionRecord> sessionsOf(const std::string& controlId, std::int64_t usedSince) = 0;
    // Ends the person's session of that key; false when the person has none of that key.
    virtual bool deleteSession(const std::string& controlId, const std::string& key) = 0;

    // Ordered collections of records: feeds, crew records, catalogues, plans, modules.
    virtual std::int64_t addEntry(const std::string& collection, const std::string& owner, const Entry& entry) = 0;
    virtual std::vector<Entry> entries(const std::string& collection, const std::string& owner, EntryOrder order,
                                       std::int64_t offset, std::int64_t limit) = 0;
    virtual std::optional<Entry> entry(const std::string& collection, const std::string& owner,
                                       const std::string& key) = 0;
    virtual std::int64_t countEntries(const std::string& collection, const std::string& owner) = 0;
    // Change one entry of a collection in place, so it keeps its place in the order; false when
    // the collection has no entry of that id.
    virtual bool updateEntry(const std::string& collection, std::int64_t id, const Entry& entry) = 0;
    virtual std::optional<Entry> entryById(const std::string& collection, const std::string& owner,
                                           std::int64_t id) = 0;
    // Gives an entry of `fromOwner` to `toOwner`, in place; false when it is not `fromOwner`'s.
    virtual bool moveEntry(const std::string& collection, std::int64_t id, const std::string& fromOwner,
                           const std::string& toOwner) = 0;
    // Nothing when no person has that control id.
    // The live session of a token digest (as session() reads it) and, in the same read, the
    // update counters of `controlId` (nothing when no one has that id).
    virtual std::optional<SessionCounters> sessionAndUpdateCounters(const std::string& tokenHash,
                                                                    std::int64_t usedSince,
                                                                    const std::string& controlId) = 0;

    // Person-to-person messages. A pull leases the waiting messages to one answer; the lease is
    // settled once the answer has been written (delivered) or has failed (handed out again).
    // Gives the message's id; a message whose client id its sender used before is not stored
    // again, and the id is the first one's (one statement, so servers sharing the store agree).
    virtual std::int64_t addMessage(const Message& message) = 0;
    // Whether a pull at `now` would find a message; nothing when no person has that control id.
    // One statement, as most pulls find nothing and this is all they need.
    virtual std::optional<bool> anyLeasable(const std::string& recipientControlId, std::int64_t now) = 0;
    virtual std::vector<Message> leaseMessages(const std::string& recipientControlId, const std::string& leaseToken,
                                               std::int64_t now, std::int64_t leaseUntil, std::int64_t limit) = 0;
    virtual void settleLease(const std::string& leaseToken, bool delivered) = 0;
    // Acknowledged delivery, in place of leases: a message stays undelivered until the app says
    // it has stored it. Marks those of `ids` that are addressed to the recipient delivered;
    // other and unknown ids change nothing.
    virtual void acknowledgeMessages(const std::string& recipientControlId, const std::vector<std::int64_t>& ids) = 0;
    // The recipient's oldest undelivered messages, leased or not, in id order; nothing when no
    // person has that control id. One read.
    virtual std::optional<std::vector<Message>> undeliveredMessages(const std::string& recipientControlId,
                                                                    std::int64_t limit) = 0;
    // The live session of a token digest (as session() reads it) and, in the same read, what
    // undeliveredMessages() gives, each message with its sender's name.
    virtual std::optional<SessionInbox> sessionAndUndelivered(const std::string& tokenHash, std::int64_t usedSince,
                                                              const std::string& recipientControlId,
                                                              std::int64_t limit) = 0;
    virtual std::int64_t countWaitingMessages(const std::string& recipientControlId) = 0;
    // One trivial statement: the store is reachable and answers.
    virtual void ping() = 0;
    // Every recipient's undelivered messages, oldest first.
    virtual std::vector<Message> waitingMessages(std::int64_t limit) = 0;

    virtual std::int64_t addFleetMessage(const FleetMessage& message) = 0;
    // For the agency: the fleets and statuses crew members have now, and each fleet's messages
    // and replies of every status, newest first.
    virtual std::vector<FleetGroup> fleetGroups() = 0;
    virtual std::vector<FleetMessage> fleetMessagesOf(const std::string& fleetCode, std::int64_t limit) = 0;
    virtual std::vector<FleetResponse> fleetRepliesOf(const std::string& fleetCode, std::int64_t limit) = 0;
    // Oldest first; messages for the status code and for the whole fleet.
    virtual std::vector<FleetMessage> fleetMessages(const std::string& fleetCode, const std::string& statusCode) = 0;
    // Like addMessage: a client id the responder used before gives the first reply's id.
    virtual std::int64_t addFleetResponse(const FleetResponse& response) = 0;
    virtual std::optional<std::int64_t> fleetResponseByClientId(const std::string& respondedBy,
                                                                const std::string& clientId) = 0;
    virtual std::vector<FleetResponse> fleetResponses(const std::string& fleetCode, const std::string& statusCode,
                                                      const std::string& respondedBy) = 0;

    virtual std::int64_t addSubscription(const Subscription& subscription) = 0;
    virtual std::vector<Subscription> subscriptionsOf(const std::string& controlId) = 0;
    virtual std::optional<Subscription> subscription(std::int64_t id) = 0;
    // Newest first; every status when `status` is empty.
    virtual std::vector<Subscription> subscriptionsInStatus(const std::string& status, std::int64_t limit) = 0;
    // Moves a subscription from one status to another; false when it was not in `fromStatus`.
    virtual bool moveSubscription(std::int64_t id, const std::string& fromStatus, const std::string& toStatus) = 0;
    // Moves a subscription from one status to another with its payment details; false when
    // it was not in the expected status.
    virtual bool recordCashOut(std::int64_t id, const std::string& method, const std::string& orNumber,
                               const std::string& fromStatus, const std::string& toStatus) = 0;
    virtual std::int64_t countSubscriptionsWithStatus(const std::string& status) = 0;
    // Messages that wait for any recipient.
    virtual std::int64_t countAllWaitingMessages() = 0;

    // Staff. Names are unique; a disabled member keeps their name and audit lines.
    virtual std::int64_t addStaff(const StaffMember& member) = 0;
    virtual std::optional<StaffMember> staffByName(const std::string& name) = 0;
    virtual std::vector<StaffMember> staffMembers() = 0;
    virtual bool setStaffDisabled(const std::string& name, bool disabled) = 0;
    // Staff sessions, keyed by the digest of their token. Adding one drops every expired one.
    virtual void addStaffSession(const std::string& tokenHash, std::int64_t staffId, std::int64_t now,
                                 std::int64_t expiresAt) = 0;
    // The member of a session that has not expired at `now`; nothing when unknown, expired or disabled.
    virtual std::optional<StaffMember> staffSession(const std::string& tokenHash, std::int64_t now) = 0;
    virtual void deleteStaffSession(const std::string& tokenHash) = 0;
    virtual std::int64_t deleteStaffSessionsOf(std::int64_t staffId) = 0;
    virtual void addAudit(const AuditEntry& entry) = 0;
    // Newest first.
    virtual std::vector<AuditEntry> auditEntries(std::int64_t offset, std::int64_t limit) = 0;
};

}  // namespace velmora
