/*
 * Implements the Store interface in SQL once for two engines, which supply only a SqlDialect and a
 * ConnectionPool through the protected constructor. Callers work with typed records, while the
 * private helpers deal in statement text, bound values and rows. State shared between calls is the
 * dialect, the pool and one prepared piece of statement text; the data itself lives in the
 * database. Construction comes first, because it brings the schema up to date before any other
 * method can count on its tables.
 */
#pragma once

#include "metrics/LatencyHistogram.h"
#include "store/ConnectionPool.h"
#include "store/Store.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// What differs between the SQL engines behind the store.
struct SqlDialect {
    // The text members are views and own nothing, so they must point at storage that outlives the
    // store, as string literals do; copying the struct copies only the pointers.
    std::string_view idColumn;    // an auto-numbered 64-bit primary key
    // SQLite can leave this empty because SqliteConnection::begin() opens with BEGIN IMMEDIATE,
    // which takes the write lock at once instead of at the first write.
    std::string_view schemaLock;  // run first in the migration transaction; empty when BEGIN already serialises
    // SQLite has one writer at a time, serialised by the lock its connections share, so there are
    // no rows held by a second writer to skip.
    std::string_view skipLocked;  // row-lock clause that skips rows other writers hold; empty without row locks
    bool localStatements;         // a statement costs no round trip (the engine runs in this process)
};

// The store in plain SQL, shared by SqliteStore and PostgresStore. Creates and migrates its
// schema on construction; every statement is a named constant with bound parameters.
class SqlStore : public Store {
public:
    // The newest schema this build creates and understands.
    static std::int64_t schemaVersion();
    // Every statement's time, both engines and every store of the process together.
    static LatencyHistogram& statementTimes();

    void ping() override;

    // Keep the work short: on SQLite, begin() holds the shared write lock until commit or
    // rollback, and every other writer on that lock waits. Statements run on that connection
    // meanwhile go to the writer, so they see the transaction's own uncommitted changes, which a
    // reader's snapshot would not show.
    void inTransaction(const std::function<void()>& work) override;

    std::int64_t addUser(const User& user) override;
    // On SQLite a plain read may come from a snapshot that is reused for a short time. A commit
    // counted in this process ends the reuse, but one from another process does not: with a reuse
    // of 5000 microseconds, a read at 4000 can still miss a row that process wrote at 1000, and a
    // read at 5000 takes a new snapshot.
    std::optional<User> userByUsername(const std::string& username) override;
    std::optional<User> userBySim(const std::string& simNumber) override;
    std::optional<User> userByControlId(const std::string& controlId) override;
    bool setPasswordHash(const std::string& controlId, const std::string& hash) override;
    bool setPinHash(const std::string& controlId, const std::string& hash) override;
    void markPinVerified(const std::string& controlId, std::int64_t at) override;
    std::int64_t countUsers() override;
    std::vector<User> findUsers(const std::vector<std::string>& patterns, std::int64_t limit) override;

    void addRelation(const Relation& relation) override;
    std::vector<Relation> relationsOfCrew(const std::string& crewControlId) override;
    std::optional<Relation> relationOfKin(const std::string& kinControlId) override;
    Correspondents correspondents(const std::string& senderControlId, const std::string& recipientControlId) override;

    std::optional<int> claimAttempt(const std::string& kind, const std::string& subject, std::int64_t now,
                                    int maxAttempts) override;
    void lockOut(const std::string& kind, const std::string& subject, std::int64_t until) override;
    void clearAttempts(const std::string& kind, const std::string& subject) override;
    std::optional<GuessLimit> guessLimit(const std::string& kind, const std::string& subject) override;

    bool putSimChallenge(const SimChallenge& challenge, const SimCodeLimits& limits) override;
    std::optional<SimChallenge> simChallenge(const std::string& simNumber) override;
    std::optional<SimChallenge> claimSimAttempt(const std::string& simNumber, std::int64_t now,
                                                int maxAttempts) override;

    void addSession(const std::string& tokenHash, const std::string& controlId, const std::string& signIn,
                    std::int64_t now, std::int64_t dropUnusedBefore) override;
    // The caller supplies the time limit, so the SQL needs no clock. SQLite's memo returns stored
    // rows only for the same statement with equal values: 6400 asked twice within one snapshot is
    // read once, while 6400 and then 6401 are read separately.
    std::optional<Session> session(const std::string& tokenHash, std::int64_t usedSince) override;
    void touchSession(const std::string& tokenHash, std::int64_t now, std::int64_t touchedBefore) override;
    std::int64_t countSessions(std::int64_t usedSince) override;
    std::int64_t deleteSessionsOf(const std::string& controlId) override;
    std::vector<SessionRecord> sessionsOf(const std::string& controlId, std::int64_t usedSince) override;
    bool deleteSession(const std::string& controlId, const std::string& key) override;

    std::int64_t addEntry(const std::string& collection, const std::string& owner, const Entry& entry) override;
    std::vector<Entry> entries(const std::string& collection, const std::string& owner, EntryOrder order,
                               std::int64_t offset, std::int64_t limit) override;
    std::optional<Entry> entry(const std::string& collection, const std::string& owner,
                               const std::string& key) override;
    std::int64_t countEntries(const std::string& collection, const std::string& owner) override;
    bool updateEntry(const std::string& collection, std::int64_t id, const Entry& entry) override;
    std::optional<Entry> entryById(const std::string& collection, const std::string& owner, std::int64_t id) override;
    bool moveEntry(const std::string& collection, std::int64_t id, const std::string& fromOwner,
                   const std::string& toOwner) override;
    std::optional<SessionCounters> sessionAndUpdateCounters(const std::string& tokenHash, std::int64_t usedSince,
                                                            const std::string& controlId) override;

    std::int64_t addMessage(const Message& message) override;
    // There are three outcomes: true, false and no value. Testing the result directly tells only
    // whether there is an answer, so look at the contained bool as well.
    std::optional<bool> anyLeasable(const std::string& recipientControlId, std::int64_t now) override;
    // The caller chooses the token, and settleLease gets nothing else to find these messages by,
    // so each lease needs a token of its own, kept until it is settled.
    std::vector<Message> leaseMessages(const std::string& recipientControlId, const std::string& leaseToken,
                                       std::int64_t now, std::int64_t leaseUntil, std::int64_t limit) override;
    void settleLease(const std::string& leaseToken, bool delivered) override;
    void acknowledgeMessages(const std::string& recipientControlId, const std::vector<std::int64_t>& ids) override;
    // No value is different from an empty list, so check for a value before reading the messages.
    std::optional<std::vector<Message>> undeliveredMessages(const std::string& recipientControlId,
                                                            std::int64_t limit) override;
    std::optional<SessionInbox> sessionAndUndelivered(const std::string& tokenHash, std::int64_t usedSince,
                                                      const std::string& recipientControlId,
                                                      std::int64_t limit) override;
    std::int64_t countWaitingMessages(const std::string& recipientControlId) override;
    std::vector<Message> waitingMessages(std::int64_t limit) override;

    std::int64_t addFleetMessage(const FleetMessage& message) override;
    std::vector<FleetGroup> fleetGroups() override;
    std::vector<FleetMessage> fleetMessagesOf(const std::string& fleetCode, std::int64_t limit) override;
    std::vector<FleetResponse> fleetRepliesOf(const std::string& fleetCode, std::int64_t limit) override;
    std::vector<FleetMessage> fleetMessages(const std::string& fleetCode, const std::string& statusCode) override;
    std::int64_t addFleetResponse(const FleetResponse& response) override;
    std::optional<std::int64_t> fleetResponseByClientId(const std::string& respondedBy,
                                                        const std::string& clientId) override;
    std::vector<FleetResponse> fleetResponses(const std::string& fleetCode, const std::string& statusCode,
                                              const std::string& respondedBy) override;

    std::int64_t addSubscription(const Subscription& subscription) override;
    std::vector<Subscription> subscriptionsOf(const std::string& controlId) override;
    std::optional<Subscription> subscription(std::int64_t id) override;
    std::vector<Subscription> subscriptionsInStatus(const std::string& status, std::int64_t limit) override;
    // The statuses go in from-then-to order, as the owners do in moveEntry. Both are strings, so
    // the compiler accepts a swapped pair.
    bool moveSubscription(std::int64_t id, const std::string& fromStatus, const std::string& toStatus) override;
    bool recordCashOut(std::int64_t id, const std::string& method, const std::string& orNumber,
                       const std::string& fromStatus, const std::string& toStatus) override;
    std::int64_t countSubscriptionsWithStatus(const std::string& status) override;
    std::int64_t countAllWaitingMessages() override;

    std::int64_t addStaff(const StaffMember& member) override;
    std::optional<StaffMember> staffByName(const std::string& name) override;
    std::vector<StaffMember> staffMembers() override;
    bool setStaffDisabled(const std::string& name, bool disabled) override;
    // A staff session gets its expiry here, when it is created. addSession takes none; there the
    // age limit arrives with each lookup as usedSince.
    void addStaffSession(const std::string& tokenHash, std::int64_t staffId, std::int64_t now,
                         std::int64_t expiresAt) override;
    std::optional<StaffMember> staffSession(const std::string& tokenHash, std::int64_t now) override;
    void deleteStaffSession(const std::string& tokenHash) override;
    std::int64_t deleteStaffSessionsOf(std::int64_t staffId) override;
    void addAudit(const AuditEntry& entry) override;
    std::vector<AuditEntry> auditEntries(std::int64_t offset, std::int64_t limit) override;

protected:
    // The store becomes the pool's only owner. The pool must already be able to run statements
    // when it is passed in, since the schema work happens before the derived class's constructor
    // body.
    SqlStore(SqlDialect dialect, std::unique_ptr<ConnectionPool> pool);

private:
    // For calls whose number of values is fixed in the source; the list lives only until the call
    // ends.
    SqlRows run(std::string_view sql, std::initializer_list<SqlValue> params);
    // Takes values whose number is known only at run time. On SQLite, a read-only statement uses
    // the reader and other statements join a write group, unless a transaction is open. Grouped
    // writes fail separately: if the second of three throws, it is rolled back to its savepoint
    // and the first and third still commit. If the COMMIT fails, all three fail.
    SqlRows run(std::string_view sql, std::span<const SqlValue> params);
    std::optional<User> oneUser(std::string_view sql, const std::string& key);
    // SqliteBackup reads the number kept in schema_version and accepts 1 up to schemaVersion(). If
    // this build knows 7, a file at 7 passes, while 8 or a missing version is refused, so a schema
    // change must raise both numbers together.
    void migrate();

    // Declared first and therefore initialised first, so the members below may be built from it.
    SqlDialect dialect_;
    std::unique_ptr<ConnectionPool> pool_;
    // Owned by the store, so a view of it passed to run() stays valid for the whole call.
    std::string leaseMessagesSql_;
};

}  // namespace velmora
