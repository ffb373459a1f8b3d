/*
 * Turns store operations into SQL statements kept as constants, and turns the rows that come back
 * into plain structs by column position. A statement borrows a pooled connection for itself,
 * unless the thread is inside inTransaction(), whose connection a thread-local record hands to the
 * nested calls. The constructor migrates the schema before the store can be used, and the dialect
 * fills in what differs between databases. Limits, leases and status changes are decided inside
 * single conditional statements, where a returned row tells that the condition held.
 */
#include "store/SqlStore.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace velmora {

namespace {

// The schema, newest last. `{id}` stands for the dialect's auto-numbered key.
const std::vector<std::vector<std::string_view>> kMigrations = {
    {
        "CREATE TABLE users (id {id}, control_id TEXT NOT NULL UNIQUE, username TEXT UNIQUE,"
        " sim_number TEXT UNIQUE, user_type BIGINT NOT NULL, first_name TEXT NOT NULL,"
        " middle_name TEXT NOT NULL, last_name TEXT NOT NULL, fleet_code TEXT NOT NULL,"
        " status_code TEXT NOT NULL, password_hash TEXT NOT NULL, pin_hash TEXT NOT NULL,"
        " pin_verified_at BIGINT NOT NULL DEFAULT 0)",
        "CREATE TABLE relations (kin_control_id TEXT PRIMARY KEY, crew_control_id TEXT NOT NULL,"
        " relation TEXT NOT NULL)",
        "CREATE INDEX relations_crew ON relations (crew_control_id)",
        "CREATE TABLE guess_limits (kind TEXT NOT NULL, subject TEXT NOT NULL, tries BIGINT NOT NULL,"
        " locked_until BIGINT NOT NULL, PRIMARY KEY (kind, subject))",
        "CREATE TABLE sim_challenges (sim_number TEXT PRIMARY KEY, code_hash TEXT NOT NULL,"
        " issued_at BIGINT NOT NULL, expires_at BIGINT NOT NULL, attempts BIGINT NOT NULL)",
        "CREATE TABLE entries (id {id}, collection TEXT NOT NULL, owner TEXT NOT NULL,"
        " entry_key TEXT NOT NULL, fields TEXT NOT NULL)",
        "CREATE INDEX entries_lookup ON entries (collection, owner, id)",
        "CREATE TABLE messages (id {id}, sender TEXT NOT NULL, recipient TEXT NOT NULL, body TEXT NOT NULL,"
        " sent_at BIGINT NOT NULL, delivered BIGINT NOT NULL DEFAULT 0, lease_token TEXT,"
        " lease_until BIGINT NOT NULL DEFAULT 0)",
        "CREATE INDEX messages_waiting ON messages (recipient, delivered, id)",
        "CREATE INDEX messages_lease ON messages (lease_token)",
        "CREATE TABLE fleet_messages (id {id}, fleet_code TEXT NOT NULL, status_code TEXT NOT NULL,"
        " body TEXT NOT NULL, can_reply BIGINT NOT NULL, sent_at BIGINT NOT NULL)",
        "CREATE TABLE fleet_responses (id {id}, fleet_message_id BIGINT NOT NULL REFERENCES fleet_messages (id),"
        " responded_by TEXT NOT NULL, body TEXT NOT NULL, responded_at BIGINT NOT NULL)",
        "CREATE TABLE subscriptions (id {id}, control_id TEXT NOT NULL, subscriber_id TEXT NOT NULL,"
        " name TEXT NOT NULL, status TEXT NOT NULL, sim_number TEXT NOT NULL, load_plan_id TEXT NOT NULL,"
        " lock_in_period_id TEXT NOT NULL, fund_source_id TEXT NOT NULL, for_delivery BIGINT NOT NULL,"
        " contact_person TEXT NOT NULL, contact_number TEXT NOT NULL, address_line_1 TEXT NOT NULL,"
        " address_line_2 TEXT NOT NULL, city TEXT NOT NULL, zip_code TEXT NOT NULL, handset_id TEXT NOT NULL,"
        " contract_duration TEXT NOT NULL, cash_out_method TEXT NOT NULL, or_number TEXT NOT NULL,"
        " created_at BIGINT NOT NULL)",
    },
    {
        "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, control_id TEXT NOT NULL, created_at BIGINT NOT NULL,"
        " last_used_at BIGINT NOT NULL)",
        "CREATE INDEX sessions_person ON sessions (control_id, last_used_at)",
    },
    {
        // Uploads sent again after a lost answer are recognised by the key the app gave them;
        // rows without one (NULL) never collide.
        "ALTER TABLE messages ADD COLUMN client_id TEXT",
        "CREATE UNIQUE INDEX messages_client ON messages (sender, client_id)",
        "ALTER TABLE fleet_responses ADD COLUMN client_id TEXT",
        "CREATE UNIQUE INDEX fleet_responses_client ON fleet_responses (responded_by, client_id)",
    },
    {
        // The session each confirmation of a SIM code gave, keyed by that code: confirming the
        // code again replaces it, so one code holds one live session. Sessions made otherwise
        // (NULL) never collide.
        "ALTER TABLE sessions ADD COLUMN sign_in TEXT",
        "CREATE UNIQUE INDEX sessions_sign_in ON sessions (sign_in)",
    },
    {
        // A sign-in's window and tries survive its resends; the daily count caps codes per SIM.
        "ALTER TABLE sim_challenges ADD COLUMN started_at BIGINT NOT NULL DEFAULT 0",
        "ALTER TABLE sim_challenges ADD COLUMN resends BIGINT NOT NULL DEFAULT 0",
        "ALTER TABLE sim_challenges ADD COLUMN day_started_at BIGINT NOT NULL DEFAULT 0",
        "ALTER TABLE sim_challenges ADD COLUMN day_codes BIGINT NOT NULL DEFAULT 0",
    },
    {
        // The agency's staff and what they did in the console. Wrong passwords count in
        // guess_limits (kind "staff"), keyed by the name typed, known or not.
        "CREATE TABLE staff (id {id}, name TEXT NOT NULL UNIQUE, role BIGINT NOT NULL, password_hash TEXT NOT NULL,"
        " disabled BIGINT NOT NULL DEFAULT 0, created_at BIGINT NOT NULL)",
        "CREATE TABLE staff_sessions (token_hash TEXT PRIMARY KEY, staff_id BIGINT NOT NULL REFERENCES staff (id),"
        " created_at BIGINT NOT NULL, expires_at BIGINT NOT NULL)",
        "CREATE INDEX staff_sessions_member ON staff_sessions (staff_id)",
        "CREATE TABLE audit_log (id {id}, at BIGINT NOT NULL, staff_name TEXT NOT NULL, action TEXT NOT NULL,"
        " subject TEXT NOT NULL, detail TEXT NOT NULL)",
    },
};

// Run at each start, so a new database and an old one take the same path through migrate().
constexpr std::string_view kCreateVersionTable = "CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)";
// migrate() keeps a single row here, inserted by the first run and updated by later ones.
constexpr std::string_view kSelectVersion = "SELECT version FROM schema_version";
constexpr std::string_view kInsertVersion = "INSERT INTO schema_version (version) VALUES (?)";
// Needs no WHERE, as the table holds that one row.
constexpr std::string_view kUpdateVersion = "UPDATE schema_version SET version = ?";

// readUser() takes these thirteen columns by position, so the two must change together. The
// trailing space lets a lookup append its WHERE clause.
constexpr std::string_view kUserColumns =
    "SELECT id, control_id, COALESCE(username, ''), COALESCE(sim_number, ''), user_type, first_name, middle_name,"
    " last_name, fleet_code, status_code, password_hash, pin_hash, pin_verified_at FROM users ";
// pin_verified_at is left to its default of 0, which People::hasRecentPin() takes as no check yet.
constexpr std::string_view kInsertUser =
    "INSERT INTO users (control_id, username, sim_number, user_type, first_name, middle_name, last_name,"
    " fleet_code, status_code, password_hash, pin_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id";
// RETURNING is there to be counted: a row means the person exists, no row means nobody has that
// control id.
constexpr std::string_view kUpdatePassword = "UPDATE users SET password_hash = ? WHERE control_id = ? RETURNING id";
constexpr std::string_view kUpdatePin = "UPDATE users SET pin_hash = ? WHERE control_id = ? RETURNING id";
constexpr std::string_view kUpdatePinVerified = "UPDATE users SET pin_verified_at = ? WHERE control_id = ?";
constexpr std::string_view kCountUsers = "SELECT COUNT(*) FROM users";
// Every pattern must match somewhere in the person's keys and name; unused places hold '%'.
const std::string kFindUsers = [] {
    // lower() on both sides makes the match ignore case. COALESCE matters because one NULL would
    // turn the whole joined text into NULL, and the person could then never be found. A backslash
    // in a pattern makes the % or _ after it literal.
    constexpr std::string_view haystack =
        "lower(control_id || ' ' || COALESCE(sim_number, '') || ' ' || COALESCE(username, '') || ' ' ||"
        " first_name || ' ' || middle_name || ' ' || last_name) LIKE lower(CAST(? AS TEXT)) ESCAPE '\\'";
    std::string sql = std::string(kUserColumns) + "WHERE " + std::string(haystack);
    // One condition is already in place, so the loop starts at 1 and the statement ends with
    // kMaxSearchPatterns of them. The fixed number gives every search the same SQL text, so a
    // connection that caches prepared statements by text needs just one.
    for (std::size_t i = 1; i < Store::kMaxSearchPatterns; ++i) sql += " AND " + std::string(haystack);
    return sql + " ORDER BY last_name, first_name, control_id LIMIT ?";
}();

// The kin's control id is the primary key, so a second relation for the same kin fails instead of
// replacing the first.
constexpr std::string_view kInsertRelation =
    "INSERT INTO relations (kin_control_id, crew_control_id, relation) VALUES (?, ?, ?)";
constexpr std::string_view kSelectRelationsOfCrew =
    "SELECT crew_control_id, kin_control_id, relation FROM relations WHERE crew_control_id = ? ORDER BY kin_control_id";
// Gives at most one row, again because of that primary key.
constexpr std::string_view kSelectRelationOfKin =
    "SELECT crew_control_id, kin_control_id, relation FROM relations WHERE kin_control_id = ?";
// A push's checks of both people and their link: one read instead of four.
constexpr std::string_view kSelectCorrespondents =
    "SELECT (SELECT COUNT(*) FROM users WHERE control_id = ?), (SELECT COUNT(*) FROM users WHERE control_id = ?),"
    " (SELECT COUNT(*) FROM relations WHERE (kin_control_id = ? AND crew_control_id = ?)"
    " OR (kin_control_id = ? AND crew_control_id = ?))";

// The first try inserts a row with tries at 1; later ones add one while the subject is neither
// locked nor out of tries. With a maximum of 5, a count of 4 becomes 5 and is returned, and the
// next claim changes nothing and returns no row. Testing and counting in one statement keeps two
// parallel guesses from sharing the last try.
constexpr std::string_view kClaimAttempt =
    "INSERT INTO guess_limits (kind, subject, tries, locked_until) VALUES (?, ?, 1, 0)"
    " ON CONFLICT (kind, subject) DO UPDATE SET tries = guess_limits.tries + 1"
    " WHERE guess_limits.locked_until <= ? AND guess_limits.tries < ? RETURNING tries";
// tries goes back to 0, so the subject has a full set again once the lock ends; until then
// locked_until alone stops the claims.
constexpr std::string_view kLockOut =
    "UPDATE guess_limits SET tries = 0, locked_until = ? WHERE kind = ? AND subject = ?";
// With the row gone, the next claim inserts a new one at 1.
constexpr std::string_view kClearAttempts = "DELETE FROM guess_limits WHERE kind = ? AND subject = ?";
constexpr std::string_view kSelectGuessLimit =
    "SELECT tries, locked_until FROM guess_limits WHERE kind = ? AND subject = ?";

// Stores a first code or replaces the one on file; the WHERE decides whether replacing is allowed,
// and no returned row means it was not. An equal started_at marks a resend, which keeps attempts
// and adds 1 to resends, while a later one sets both to 0. The day count works alike: inside the
// running day 2 becomes 3, otherwise a new day opens with 1. The right-hand sides read the old
// row, so the order of the assignments does not matter. An older started_at is refused, so a late
// request cannot undo a newer sign-in.
constexpr std::string_view kPutSimChallenge =
    "INSERT INTO sim_challenges (sim_number, code_hash, issued_at, expires_at, attempts, started_at, resends,"
    " day_started_at, day_codes) VALUES (?, ?, ?, ?, 0, ?, 0, ?, 1)"
    " ON CONFLICT (sim_number) DO UPDATE SET code_hash = excluded.code_hash, issued_at = excluded.issued_at,"
    " expires_at = excluded.expires_at,"
    " attempts = CASE WHEN sim_challenges.started_at = excluded.started_at THEN sim_challenges.attempts ELSE 0 END,"
    " resends = CASE WHEN sim_challenges.started_at = excluded.started_at THEN sim_challenges.resends + 1 ELSE 0 END,"
    " started_at = excluded.started_at,"
    " day_codes = CASE WHEN sim_challenges.day_started_at > ? THEN sim_challenges.day_codes + 1 ELSE 1 END,"
    " day_started_at = CASE WHEN sim_challenges.day_started_at > ? THEN sim_challenges.day_started_at"
    " ELSE excluded.issued_at END"
    " WHERE (sim_challenges.issued_at < ?"
    // A code that has signed someone in is no longer waiting: a new sign-in gets its own at once.
    " OR EXISTS (SELECT 1 FROM sessions WHERE sessions.sign_in = sim_challenges.code_hash))"
    " AND excluded.started_at >= sim_challenges.started_at"
    " AND (excluded.started_at > sim_challenges.started_at OR sim_challenges.resends < ?)"
    " AND (sim_challenges.day_started_at <= ? OR sim_challenges.day_codes < ?) RETURNING sim_number";
// readChallenge() depends on this column order, which the RETURNING list of kClaimSimAttempt
// repeats.
constexpr std::string_view kSelectSimChallenge =
    "SELECT sim_number, code_hash, issued_at, expires_at, attempts, started_at, resends FROM sim_challenges"
    " WHERE sim_number = ?";
// Counts the attempt and hands out the code's hash in one step, so two parallel checks cannot both
// use the last attempt. The returned count includes this one: with a maximum of 3, attempts 2
// comes back as 3, and a further claim finds no row.
constexpr std::string_view kClaimSimAttempt =
    "UPDATE sim_challenges SET attempts = attempts + 1 WHERE sim_number = ? AND expires_at > ? AND attempts < ?"
    " RETURNING sim_number, code_hash, issued_at, expires_at, attempts, started_at, resends";

// The conflict is on sign_in alone. The row on file takes the new token's hash, after which the
// earlier token finds no session. A token hash already held by another row still fails on the
// primary key.
constexpr std::string_view kInsertSession =
    "INSERT INTO sessions (token_hash, control_id, created_at, last_used_at, sign_in) VALUES (?, ?, ?, ?, ?)"
    " ON CONFLICT (sign_in) DO UPDATE SET token_hash = excluded.token_hash, control_id = excluded.control_id,"
    " created_at = excluded.created_at, last_used_at = excluded.last_used_at";
// A session last used exactly at the cutoff stays, in line with the >= of the statements that read
// sessions.
constexpr std::string_view kDropUnusedSessions = "DELETE FROM sessions WHERE control_id = ? AND last_used_at < ?";
// The person's SIM number comes along, so the hot requests check their parameters in this one read.
constexpr std::string_view kSelectSession =
    "SELECT s.control_id, COALESCE(u.sim_number, ''), s.last_used_at FROM sessions s"
    " JOIN users u ON u.control_id = s.control_id WHERE s.token_hash = ? AND s.last_used_at >= ?";
// The last condition spares busy sessions a write: with a cutoff 60 seconds back, one touched 10
// seconds ago is left alone. It also keeps last_used_at from being written twice by two requests
// that arrive together.
constexpr std::string_view kTouchSession =
    "UPDATE sessions SET last_used_at = ? WHERE token_hash = ? AND last_used_at < ?";
// Rows of long unused sessions stay until their owner signs in again, so the count needs the time
// bound to leave them out.
constexpr std::string_view kCountSessions = "SELECT COUNT(*) FROM sessions WHERE last_used_at >= ?";
// One returned row per deleted session, which is how the deletions are counted.
constexpr std::string_view kDeleteSessionsOf = "DELETE FROM sessions WHERE control_id = ? RETURNING token_hash";
// A session's key is the head of its token's digest: enough to tell a person's phones apart,
// too little to look the session up by.
constexpr std::string_view kSelectSessionsOf =
    "SELECT substr(token_hash, 1, 16), created_at, last_used_at FROM sessions WHERE control_id = ?"
    " AND last_used_at >= ? ORDER BY last_used_at DESC, created_at DESC";
// Compares the same 16 characters that kSelectSessionsOf hands out. The control id in the
// condition keeps one person's request from ending another's session.
constexpr std::string_view kDeleteSession =
    "DELETE FROM sessions WHERE control_id = ? AND substr(token_hash, 1, 16) = ? RETURNING token_hash";

constexpr std::string_view kInsertEntry =
    "INSERT INTO entries (collection, owner, entry_key, fields) VALUES (?, ?, ?, ?) RETURNING id";
// Ids grow as entries are added, so they give the order of age without a time column. The limit is
// bound before the offset, the reverse of the arguments of entries().
constexpr std::string_view kSelectEntriesOldest =
    "SELECT entry_key, fields, id FROM entries WHERE collection = ? AND owner = ? ORDER BY id LIMIT ? OFFSET ?";
constexpr std::string_view kSelectEntriesNewest =
    "SELECT entry_key, fields, id FROM entries WHERE collection = ? AND owner = ? ORDER BY id DESC LIMIT ? OFFSET ?";
// Nothing makes entry_key unique; when a key repeats, the entry with the lowest id is the one
// found.
constexpr std::string_view kSelectEntry =
    "SELECT entry_key, fields, id FROM entries WHERE collection = ? AND owner = ? AND entry_key = ? ORDER BY id LIMIT "
    "1";
constexpr std::string_view kCountEntries = "SELECT COUNT(*) FROM entries WHERE collection = ? AND owner = ?";
// Finds the entry by id within its collection, whoever owns it, and leaves the owner as it is;
// changing that is left to kMoveEntry.
constexpr std::string_view kUpdateEntry =
    "UPDATE entries SET entry_key = ?, fields = ? WHERE collection = ? AND id = ? RETURNING id";
// Asking for the collection and owner as well keeps a bare id from reaching an entry that belongs
// elsewhere.
constexpr std::string_view kSelectEntryById =
    "SELECT entry_key, fields, id FROM entries WHERE collection = ? AND owner = ? AND id = ?";
// The old owner in the condition lets one move win: when two callers take an entry away from the
// same owner, the second finds it changed and gets no row.
constexpr std::string_view kMoveEntry =
    "UPDATE entries SET owner = ? WHERE collection = ? AND id = ? AND owner = ? RETURNING id";

// The session's columns as kSelectSession has them, then whether the person named exists and
// how many messages wait for them.
constexpr std::string_view kSessionAndWaitingColumns =
    "SELECT s.control_id, COALESCE(u.sim_number, ''), s.last_used_at, CASE WHEN t.id IS NULL THEN 0 ELSE 1 END,"
    " (SELECT COUNT(*) FROM messages WHERE recipient = t.control_id AND delivered = 0)";
// The plain JOIN gives no row without a live session, while the LEFT JOIN keeps the row when the
// person asked for is unknown and leaves t.id NULL. The person's placeholder stands before the
// token's, which sets the order of the parameters.
constexpr std::string_view kSessionAndPersonFrom =
    " FROM sessions s JOIN users u ON u.control_id = s.control_id LEFT JOIN users t ON t.control_id = ?"
    " WHERE s.token_hash = ? AND s.last_used_at >= ?";
// The update counters every person shares. The feeds count every item ever published, those the
// agency withdrew (given to another owner) too, so a counter never falls and a new item always
// shows in the app's badge, even when another was withdrawn meanwhile.
constexpr std::string_view kSharedCounterColumns =
    "(SELECT COUNT(*) FROM entries WHERE collection = 'news'),"
    " (SELECT COUNT(*) FROM entries WHERE collection = 'promotions'),"
    " (SELECT COUNT(*) FROM entries WHERE collection = 'careers'),"
    " (SELECT fields FROM entries WHERE collection = 'privacy_policy' AND owner = '' ORDER BY id DESC LIMIT 1)";
// All in one statement, so the update check costs a networked store one round trip.
const std::string kSelectSessionAndUpdateCounters = std::string(kSessionAndWaitingColumns) + ", " +
                                                    std::string(kSharedCounterColumns) +
                                                    std::string(kSessionAndPersonFrom);
// Begins with the same five columns as the statement above, so one piece of code reads both.
const std::string kSelectSessionAndWaiting =
    std::string(kSessionAndWaitingColumns) + std::string(kSessionAndPersonFrom);
// Takes no parameters and starts with the news count at column 0, where the joint statement has it
// at column 5.
const std::string kSelectSharedCounters = "SELECT " + std::string(kSharedCounterColumns);

// A repeated client id updates nothing that matters, so the row it names gives its id back.
constexpr std::string_view kInsertMessage =
    "INSERT INTO messages (sender, recipient, body, sent_at, client_id) VALUES (?, ?, ?, ?, ?)"
    " ON CONFLICT (sender, client_id) DO UPDATE SET client_id = excluded.client_id RETURNING id";
// Most pulls find nothing; this read spares them the write lock, and answers for the person too.
constexpr std::string_view kAnyLeasable =
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM messages WHERE recipient = u.control_id AND delivered = 0"
    " AND lease_until <= ?) THEN 1 ELSE 0 END FROM users u WHERE u.control_id = ?";
// The lease conditions stand in the outer WHERE too: a concurrent pull that waited for the
// row lock re-checks them against the committed row and skips what the first pull took.
// `{skip_locked}` lets PostgreSQL pass over rows another pull is taking instead of waiting
// for them, so two pulls never wait on each other in opposite orders.
constexpr std::string_view kLeaseMessages =
    "UPDATE messages SET lease_token = ?, lease_until = ?"
    " WHERE recipient = ? AND delivered = 0 AND lease_until <= ? AND id IN"
    " (SELECT id FROM messages WHERE recipient = ? AND delivered = 0 AND lease_until <= ? ORDER BY id LIMIT ?"
    "{skip_locked})"
    " RETURNING id, sender, recipient, body, sent_at";
// Clearing the token makes a second settling of the same lease match nothing.
constexpr std::string_view kDeliverLease =
    "UPDATE messages SET delivered = 1, lease_token = NULL WHERE lease_token = ?";
// A lease_until of 0 lets the next pull take the messages at once, instead of after the lease
// would have run out.
constexpr std::string_view kReleaseLease =
    "UPDATE messages SET lease_until = 0, lease_token = NULL WHERE lease_token = ? AND delivered = 0";
// The recipient, then kAckBatch ids; places left over are NULL, which matches no id.
constexpr std::size_t kAckBatch = 50;
const std::string kAcknowledgeMessages = [] {
    // The recipient stands in the condition so that nobody can acknowledge a message addressed to
    // someone else, even with its id.
    std::string sql =
        "UPDATE messages SET delivered = 1, lease_token = NULL WHERE recipient = ? AND delivered = 0"
        " AND id IN (?";
    // One id place is already written, so the loop adds 49 to make 50; with the recipient the
    // statement takes 51 parameters.
    for (std::size_t i = 1; i < kAckBatch; ++i) sql += ", ?";
    return sql + ")";
}();
// The person's row comes along (with NULLs when nothing waits), so an unknown person shows in this one read.
constexpr std::string_view kSelectUndelivered =
    "SELECT m.id, m.sender, m.recipient, m.body, m.sent_at FROM users u"
    " LEFT JOIN messages m ON m.recipient = u.control_id AND m.delivered = 0"
    " WHERE u.control_id = ? ORDER BY m.id LIMIT ?";
// The session's columns as kSelectSession has them, whether the person asked for exists, then
// what kSelectUndelivered gives with each sender's names: a pull costs one read.
constexpr std::string_view kSelectSessionAndUndelivered =
    "SELECT s.control_id, COALESCE(u.sim_number, ''), s.last_used_at, r.id,"
    " m.id, m.sender, m.recipient, m.body, m.sent_at, w.first_name, w.middle_name, w.last_name"
    " FROM sessions s JOIN users u ON u.control_id = s.control_id LEFT JOIN users r ON r.control_id = ?"
    " LEFT JOIN messages m ON m.recipient = r.control_id AND m.delivered = 0"
    " LEFT JOIN users w ON w.control_id = m.sender"
    " WHERE s.token_hash = ? AND s.last_used_at >= ? ORDER BY m.id LIMIT ?";
constexpr std::string_view kPing = "SELECT 1";
constexpr std::string_view kSelectAllWaiting =
    "SELECT id, sender, recipient, body, sent_at FROM messages WHERE delivered = 0 ORDER BY id LIMIT ?";
// Leased messages count as well, since a lease leaves delivered at 0.
constexpr std::string_view kCountWaiting = "SELECT COUNT(*) FROM messages WHERE recipient = ? AND delivered = 0";

constexpr std::string_view kInsertFleetMessage =
    "INSERT INTO fleet_messages (fleet_code, status_code, body, can_reply, sent_at) VALUES (?, ?, ?, ?, ?)"
    " RETURNING id";
// A message stored with an empty status code is for the whole fleet, so it matches whatever status
// is asked for.
constexpr std::string_view kSelectFleetMessages =
    "SELECT id, fleet_code, status_code, body, can_reply, sent_at FROM fleet_messages"
    " WHERE fleet_code = ? AND (status_code = ? OR status_code = '') ORDER BY id";
// 1 is the number readUser() takes as crew. People without a fleet code form no group.
constexpr std::string_view kSelectFleetGroups =
    "SELECT fleet_code, status_code, COUNT(*) FROM users WHERE user_type = 1 AND fleet_code <> ''"
    " GROUP BY fleet_code, status_code ORDER BY fleet_code, status_code";
// Ignores the status code and goes newest first, unlike kSelectFleetMessages.
constexpr std::string_view kSelectFleetMessagesOf =
    "SELECT id, fleet_code, status_code, body, can_reply, sent_at FROM fleet_messages WHERE fleet_code = ?"
    " ORDER BY id DESC LIMIT ?";
// A response names just its message, so the join is what ties it to a fleet.
constexpr std::string_view kSelectFleetRepliesOf =
    "SELECT r.id, r.fleet_message_id, r.responded_by, r.body, r.responded_at FROM fleet_responses r"
    " JOIN fleet_messages m ON m.id = r.fleet_message_id WHERE m.fleet_code = ? ORDER BY r.id DESC LIMIT ?";
// Setting client_id to itself makes a repeat return the id of the row on file, which DO NOTHING
// would not. The first body and time stay.
constexpr std::string_view kInsertFleetResponse =
    "INSERT INTO fleet_responses (fleet_message_id, responded_by, body, responded_at, client_id)"
    " VALUES (?, ?, ?, ?, ?)"
    " ON CONFLICT (responded_by, client_id) DO UPDATE SET client_id = excluded.client_id RETURNING id";
// The unique index on these two columns allows at most one row. Responses sent without a client id
// hold NULL and are not found this way.
constexpr std::string_view kSelectFleetResponseByClient =
    "SELECT id FROM fleet_responses WHERE responded_by = ? AND client_id = ?";
// Applies the status rule of kSelectFleetMessages and narrows the result to one person's own
// responses.
constexpr std::string_view kSelectFleetResponses =
    "SELECT r.id, r.fleet_message_id, r.responded_by, r.body, r.responded_at FROM fleet_responses r"
    " JOIN fleet_messages m ON m.id = r.fleet_message_id"
    " WHERE m.fleet_code = ? AND (m.status_code = ? OR m.status_code = '') AND r.responded_by = ? ORDER BY r.id";

// readSubscription() takes these 21 columns by position. Adding a new one at the end leaves the
// existing numbers as they are.
constexpr std::string_view kSubscriptionColumns =
    "SELECT id, control_id, subscriber_id, name, status, sim_number, load_plan_id, lock_in_period_id,"
    " fund_source_id, for_delivery, contact_person, contact_number, address_line_1, address_line_2, city,"
    " zip_code, handset_id, contract_duration, cash_out_method, or_number, created_at FROM subscriptions ";
// The twenty values follow the order in addSubscription(). Most are text, so a swapped pair would
// be stored without any error.
constexpr std::string_view kInsertSubscription =
    "INSERT INTO subscriptions (control_id, subscriber_id, name, status, sim_number, load_plan_id,"
    " lock_in_period_id, fund_source_id, for_delivery, contact_person, contact_number, address_line_1,"
    " address_line_2, city, zip_code, handset_id, contract_duration, cash_out_method, or_number, created_at)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id";
// An empty status matches every subscription.
constexpr std::string_view kStatusIs = "WHERE (? = '' OR UPPER(status) = UPPER(?)) ";
// The old status in the condition makes this a compare and set: when two people act on one
// subscription, the second finds the status changed and gets no row. UPPER on both sides lets
// "pending" match "PENDING".
constexpr std::string_view kMoveSubscription =
    "UPDATE subscriptions SET status = ? WHERE id = ? AND UPPER(status) = UPPER(?) RETURNING id";
// Method, number and new status are written together under the same condition, so a refused move
// leaves no cash-out details behind.
constexpr std::string_view kRecordCashOut =
    "UPDATE subscriptions SET cash_out_method = ?, or_number = ?, status = ? WHERE id = ? AND UPPER(status) = UPPER(?)"
    " RETURNING id";

constexpr std::string_view kCountSubscriptionsWithStatus =
    "SELECT COUNT(*) FROM subscriptions WHERE UPPER(status) = UPPER(?)";
constexpr std::string_view kCountAllWaitingMessages = "SELECT COUNT(*) FROM messages WHERE delivered = 0";

// readStaff() takes these six columns by position, and the other two staff reads list them alike.
// Disabled members are found too, so a caller has to look at that flag.
constexpr std::string_view kSelectStaffByName =
    "SELECT id, name, role, password_hash, disabled, created_at FROM staff WHERE name = ?";
constexpr std::string_view kSelectStaffMembers =
    "SELECT id, name, role, password_hash, disabled, created_at FROM staff ORDER BY name";
// The name is UNIQUE, so adding a second member with the same name fails.
constexpr std::string_view kInsertStaff =
    "INSERT INTO staff (name, role, password_hash, disabled, created_at) VALUES (?, ?, ?, ?, ?) RETURNING id";
// Leaves the member's session rows in place. kSelectStaffSession passes over them while the flag
// is set, and those not yet expired count again once it is cleared.
constexpr std::string_view kUpdateStaffDisabled = "UPDATE staff SET disabled = ? WHERE name = ? RETURNING id";
// The <= complements the > in kSelectStaffSession: a session that ends exactly now is over for
// both.
constexpr std::string_view kDropExpiredStaffSessions = "DELETE FROM staff_sessions WHERE expires_at <= ?";
constexpr std::string_view kInsertStaffSession =
    "INSERT INTO staff_sessions (token_hash, staff_id, created_at, expires_at) VALUES (?, ?, ?, ?)";
// Reading the member along with the session makes a disabled account lose access at its next
// request, with no session deleted.
constexpr std::string_view kSelectStaffSession =
    "SELECT m.id, m.name, m.role, m.password_hash, m.disabled, m.created_at FROM staff_sessions s"
    " JOIN staff m ON m.id = s.staff_id WHERE s.token_hash = ? AND s.expires_at > ? AND m.disabled = 0";
constexpr std::string_view kDeleteStaffSession = "DELETE FROM staff_sessions WHERE token_hash = ?";
constexpr std::string_view kDeleteStaffSessionsOf =
    "DELETE FROM staff_sessions WHERE staff_id = ? RETURNING token_hash";
// The staff name is stored as plain text, not as a reference, so an entry reads the same whatever
// becomes of the staff row.
constexpr std::string_view kInsertAudit =
    "INSERT INTO audit_log (at, staff_name, action, subject, detail) VALUES (?, ?, ?, ?, ?)";
// Ordering by id keeps entries of the same second in the order they were written.
constexpr std::string_view kSelectAudit =
    "SELECT id, at, staff_name, action, subject, detail FROM audit_log ORDER BY id DESC LIMIT ? OFFSET ?";

// The connection of the transaction this thread is running, if any, per store.
struct CurrentTransaction {
    // Tells whose transaction it is, so a call on another store does not pick up this one's
    // connection.
    const SqlStore* store = nullptr;
    // Borrowed from the lease held in inTransaction(), and valid until that function clears it.
    SqlConnection* connection = nullptr;
};
// One per thread, so a transaction is joined just by calls made on the thread that opened it; work
// handed to another thread would run outside it.
thread_local CurrentTransaction tCurrent;

// A UNIQUE column takes many NULLs but a single empty text, so storing "" would let just one
// person go without a SIM number.
SqlValue nullWhenEmpty(const std::string& text)
{
    return text.empty() ? SqlValue(nullptr) : SqlValue(text);
}

std::string withToken(std::string_view sql, std::string_view token, std::string_view value)
{
    std::string out(sql);
    // The search goes on behind the inserted value, so a value containing the token is not
    // expanded again and the loop ends. With the PostgreSQL dialect "id {id}" becomes "id
    // BIGSERIAL PRIMARY KEY".
    for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + value.size()))
        out.replace(at, token.size(), value);
    return out;
}

User readUser(const SqlRow& row)
{
    User user;
    user.id = row.integer(0);
    user.controlId = row.text(1);
    user.username = row.text(2);
    user.simNumber = row.text(3);
    // Any number but 1 reads as an allottee. addUser() writes the enum's own number, so Crew has
    // to keep the value 1.
    user.type = row.integer(4) == 1 ? UserType::Crew : UserType::Allottee;
    user.firstName = row.text(5);
    user.middleName = row.text(6);
    user.lastName = row.text(7);
    user.fleetCode = row.text(8);
    user.statusCode = row.text(9);
    user.passwordHash = row.text(10);
    user.pinHash = row.text(11);
    user.pinVerifiedAt = row.integer(12);
    return user;
}

// The columns id, sender, recipient, body, sent_at, from `first` on.
Message readMessage(const SqlRow& row, std::size_t first = 0)
{
    // The offset serves kSelectSessionAndUndelivered, whose message columns start at 4. The client
    // id is not among the columns, so a message read back has none.
    return Message{row.integer(first), row.text(first + 1), row.text(first + 2), row.text(first + 3),
                   row.integer(first + 4)};
}

// The columns id, fleet_code, status_code, body, can_reply, sent_at.
FleetMessage readFleetMessage(const SqlRow& row)
{
    // The flag is stored as a number: addFleetMessage() writes 1 or 0, and anything but 0 reads as
    // true.
    return FleetMessage{row.integer(0), row.text(1), row.text(2), row.text(3), row.integer(4) != 0, row.integer(5)};
}

// The columns id, fleet_message_id, responded_by, body, responded_at.
FleetResponse readFleetResponse(const SqlRow& row)
{
    return FleetResponse{row.integer(0), row.integer(1), row.text(2), row.text(3), row.integer(4)};
}

Relation readRelation(const SqlRow& row)
{
    // Both relation reads list the crew member before the kin, although the table has them the
    // other way round.
    return Relation{row.text(0), row.text(1), row.text(2)};
}

SimChallenge readChallenge(const SqlRow& row)
{
    // The daily columns are not read back; kPutSimChallenge tests and updates them inside the
    // database.
    return SimChallenge{row.text(0),
                        row.text(1),
                        row.integer(2),
                        row.integer(3),
                        static_cast<int>(row.integer(4)),
                        row.integer(5),
                        static_cast<int>(row.integer(6))};
}

Entry readEntry(const SqlRow& row)
{
    // The fields come back in the order they were saved, as they travel in one encoded text.
    return Entry{row.text(0), Fields::decode(row.text(1)), row.integer(2)};
}

Subscription readSubscription(const SqlRow& row)
{
    Subscription s;
    s.id = row.integer(0);
    s.controlId = row.text(1);
    s.subscriberId = row.text(2);
    s.name = row.text(3);
    s.status = row.text(4);
    s.simNumber = row.text(5);
    s.loadPlanId = row.text(6);
    s.lockInPeriodId = row.text(7);
    s.fundSourceId = row.text(8);
    // Stored as 1 or 0 by addSubscription(), since SqlValue has no boolean.
    s.forDelivery = row.integer(9) != 0;
    s.contactPerson = row.text(10);
    s.contactNumber = row.text(11);
    s.addressLine1 = row.text(12);
    s.addressLine2 = row.text(13);
    s.city = row.text(14);
    s.zipCode = row.text(15);
    s.handsetId = row.text(16);
    s.contractDuration = row.text(17);
    s.cashOutMethod = row.text(18);
    s.orNumber = row.text(19);
    s.createdAt = row.integer(20);
    return s;
}

}  // namespace

// Joins the parts that are not empty with single spaces: "A", "" and "C" give "A C", and three
// empty parts give an empty name.
std::string User::fullName() const
{
    std::string name = firstName;
    for (const auto* part : {&middleName, &lastName}) {
        if (part->empty()) continue;
        // Without this test a missing first name would leave a space at the front.
        if (!name.empty()) name += ' ';
        name += *part;
    }
    return name;
}

// The lease statement depends on the dialect alone, so it is built once here. migrate() needs the
// pool and the dialect and therefore runs in the body, after the members are set. If it throws,
// the construction fails and nobody gets a store with an outdated schema.
SqlStore::SqlStore(SqlDialect dialect, std::unique_ptr<ConnectionPool> pool)
    : dialect_(dialect),
      pool_(std::move(pool)),
      leaseMessagesSql_(withToken(kLeaseMessages, "{skip_locked}", dialect.skipLocked))
{
    migrate();
}

// Goes through run() like other statements, so it may first wait for a free connection, and it
// throws when the database cannot answer.
void SqlStore::ping()
{
    run(kPing, {});
}

// The version this code brings a database to, which is the number of migration steps. It is not
// read from the database.
std::int64_t SqlStore::schemaVersion()
{
    return static_cast<std::int64_t>(kMigrations.size());
}

// Runs the steps the database has not had yet, in one transaction with the version number, so a
// failing step rolls both back. Version n means the first n lists are done: with six lists and
// version 4, the lists at index 4 and 5 run and 6 is stored. New steps go at the end, and one that
// databases have already run must stay as it is, because it will not run there again.
void SqlStore::migrate()
{
    inTransaction([this] {
        // Taken before the version is read, so a second server starting at the same moment waits
        // here and then reads the version the first one stored.
        if (!dialect_.schemaLock.empty()) run(dialect_.schemaLock, {});
        run(kCreateVersionTable, {});
        const auto rows = run(kSelectVersion, {});
        // No row means a fresh database, for which the steps run from the first one.
        const std::int64_t version = rows.empty() ? 0 : rows.front().integer(0);
        // Without this test the loop would do nothing for a higher version, and the write at the
        // end would then lower the stored number.
        if (version > static_cast<std::int64_t>(kMigrations.size()))
            throw StoreError("the database schema (version " + std::to_string(version) +
                             ") is newer than this server knows; upgrade the server");
        for (auto step = static_cast<std::size_t>(version); step < kMigrations.size(); ++step) {
            for (std::string_view statement : kMigrations[step])
                run(withToken(statement, "{id}", dialect_.idColumn), {});
        }
        const auto latest = static_cast<std::int64_t>(kMigrations.size());
        // When no step was due, this writes the number that is already there.
        run(rows.empty() ? kInsertVersion : kUpdateVersion, {latest});
    });
}

// Lets callers list parameters in braces. The list outlives the call, so a span over it is enough
// and nothing is copied.
SqlRows SqlStore::run(std::string_view sql, std::initializer_list<SqlValue> params)
{
    return run(sql, std::span<const SqlValue>(params.begin(), params.size()));
}

SqlRows SqlStore::run(std::string_view sql, std::span<const SqlValue> params)
{
    // Timed from the caller's side: waiting for a free connection is part of what a request waits.
    const LatencyHistogram::Scope timed(statementTimes());
    // Inside a transaction the statement has to use that connection: another one would not see the
    // uncommitted changes, and could wait for locks that this very thread holds.
    if (tCurrent.store == this) return tCurrent.connection->run(sql, params);
    // The lease ends with this function, so a statement on its own occupies a connection no longer
    // than it runs.
    auto lease = pool_->acquire();
    return (*lease).run(sql, params);
}

LatencyHistogram& SqlStore::statementTimes()
{
    // Static, so all stores of the process record into the same histogram, which is created at the
    // first use.
    static LatencyHistogram times;
    return times;
}

// Runs the work on one connection between begin and commit, and on an exception rolls back and
// passes it on. A nested call joins the open transaction: nothing is committed until the outermost
// call ends, and an inner failure undoes the whole once it reaches that call. An exception caught
// on the way there leads to no rollback here.
void SqlStore::inTransaction(const std::function<void()>& work)
{
    if (tCurrent.store == this) {
        work();
        return;
    }
    auto lease = pool_->acquire();
    SqlConnection& connection = *lease;
    // Comes before tCurrent is set, so a begin that throws does not leave the thread tied to a
    // connection it gives back.
    connection.begin();
    tCurrent = {this, &connection};
    try {
        work();
        // Cleared before the lease ends; a pointer left behind would send this thread's later
        // statements to a connection another thread may be using.
        tCurrent = {};
        // Stands inside the try, so a failed commit also goes through the rollback and reaches the
        // caller.
        connection.commit();
    } catch (...) {
        tCurrent = {};
        connection.rollback();
        throw;
    }
}

// Returns the id the database gave; the id and pinVerifiedAt in the argument are not used. A
// control id, username or SIM number already taken makes the insert throw.
std::int64_t SqlStore::addUser(const User& user)
{
    const auto rows =
        run(kInsertUser, {user.controlId, nullWhenEmpty(user.username), nullWhenEmpty(user.simNumber),
                          static_cast<std::int64_t>(user.type), user.firstName, user.middleName, user.lastName,
                          user.fleetCode, user.statusCode, user.passwordHash, user.pinHash});
    return rows.at(0).integer(0);
}

// The three lookups below search UNIQUE columns, so the first row is also the last.
std::optional<User> SqlStore::oneUser(std::string_view sql, const std::string& key)
{
    const auto rows = run(sql, {key});
    if (rows.empty()) return std::nullopt;
    return readUser(rows.front());
}

// An empty username finds nobody, because addUser() stores it as NULL and NULL equals nothing. The
// same goes for an empty SIM number in userBySim().
std::optional<User> SqlStore::userByUsername(const std::string& username)
{
    // Static, so the text is put together at the first call and reused.
    static const std::string sql = std::string(kUserColumns) + "WHERE username = ?";
    return oneUser(sql, username);
}

std::optional<User> SqlStore::userBySim(const std::string& simNumber)
{
    static const std::string sql = std::string(kUserColumns) + "WHERE sim_number = ?";
    return oneUser(sql, simNumber);
}

std::optional<User> SqlStore::userByControlId(const std::string& controlId)
{
    static const std::string sql = std::string(kUserColumns) + "WHERE control_id = ?";
    return oneUser(sql, controlId);
}

// False when nobody has this control id. Sessions stay open; ending them takes a call of
// deleteSessionsOf().
bool SqlStore::setPasswordHash(const std::string& controlId, const std::string& hash)
{
    return !run(kUpdatePassword, {hash, controlId}).empty();
}

bool SqlStore::setPinHash(const std::string& controlId, const std::string& hash)
{
    return !run(kUpdatePin, {hash, controlId}).empty();
}

// Sets the time from which People::hasRecentPin() counts its 300 seconds; passing 0 takes the
// permission back. An unknown control id changes nothing and is not reported.
void SqlStore::markPinVerified(const std::string& controlId, std::int64_t at)
{
    run(kUpdatePinVerified, {at, controlId});
}

std::int64_t SqlStore::countUsers()
{
    return run(kCountUsers, {}).at(0).integer(0);
}

// Finds people whose keys and name match all the patterns, ordered by last name. The patterns are
// bound as given, so the caller supplies the wildcards: "%12%" matches anywhere, while "12" would
// have to equal the whole joined text. An empty list matches everyone, up to the limit.
std::vector<User> SqlStore::findUsers(const std::vector<std::string>& patterns, std::int64_t limit)
{
    // Must come before the copy, which would otherwise write past the end of values.
    if (patterns.size() > kMaxSearchPatterns) throw std::invalid_argument("too many search patterns");
    // A lone % matches any text, so the unused conditions let every person through.
    std::vector<SqlValue> values(kMaxSearchPatterns, SqlValue(std::string("%")));
    std::copy(patterns.begin(), patterns.end(), values.begin());
    // Bound last, because LIMIT is the statement's final placeholder.
    values.emplace_back(limit);
    std::vector<User> out;
    for (const auto& row : run(kFindUsers, values)) out.push_back(readUser(row));
    return out;
}

// The table has no reference to users, so this does not check that either person exists.
void SqlStore::addRelation(const Relation& relation)
{
    run(kInsertRelation, {relation.kinControlId, relation.crewControlId, relation.relation});
}

std::vector<Relation> SqlStore::relationsOfCrew(const std::string& crewControlId)
{
    std::vector<Relation> out;
    for (const auto& row : run(kSelectRelationsOfCrew, {crewControlId})) out.push_back(readRelation(row));
    return out;
}

std::optional<Relation> SqlStore::relationOfKin(const std::string& kinControlId)
{
    const auto rows = run(kSelectRelationOfKin, {kinControlId});
    if (rows.empty()) return std::nullopt;
    return readRelation(rows.front());
}

Correspondents SqlStore::correspondents(const std::string& senderControlId, const std::string& recipientControlId)
{
    // The first two values ask whether each person exists. The other four give the pair in both
    // orders, as either of them may be the kin.
    const auto rows = run(kSelectCorrespondents, {senderControlId, recipientControlId, senderControlId,
                                                  recipientControlId, recipientControlId, senderControlId});
    // A SELECT made of counts gives one row even when nobody is found, so at(0) does not throw.
    const auto& row = rows.at(0);
    return Correspondents{row.integer(0) != 0, row.integer(1) != 0, row.integer(2) != 0};
}

// Returns the number of this try, counted from 1, or nothing when the subject is locked or out of
// tries. Claim before the guess is checked, or parallel guesses slip past the limit. Reaching the
// maximum sets no end time by itself: the claims stay refused until lockOut() resets the count or
// clearAttempts() removes the row.
std::optional<int> SqlStore::claimAttempt(const std::string& kind, const std::string& subject, std::int64_t now,
                                          int maxAttempts)
{
    const auto rows = run(kClaimAttempt, {kind, subject, now, static_cast<std::int64_t>(maxAttempts)});
    if (rows.empty()) return std::nullopt;
    return static_cast<int>(rows.front().integer(0));
}

// Updates an existing row, which a claim has made by then, and does nothing for a subject without
// one. Claims succeed again from the second `until` itself, as the test is locked_until <= now.
void SqlStore::lockOut(const std::string& kind, const std::string& subject, std::int64_t until)
{
    run(kLockOut, {until, kind, subject});
}

void SqlStore::clearAttempts(const std::string& kind, const std::string& subject)
{
    run(kClearAttempts, {kind, subject});
}

// Reads the state without using up a try. No row means that nothing is counted against the
// subject, while a returned one may hold a lock that has already run out.
std::optional<GuessLimit> SqlStore::guessLimit(const std::string& kind, const std::string& subject)
{
    const auto rows = run(kSelectGuessLimit, {kind, subject});
    if (rows.empty()) return std::nullopt;
    return GuessLimit{static_cast<int>(rows.front().integer(0)), rows.front().integer(1)};
}

// False means the statement refused the new code: the waiting one is too recent, the resends or
// the day's codes are used up, or the request belongs to an older sign-in. The first code for a
// SIM number is inserted without these tests. issuedAt is bound twice, the second time as the
// start of the day, and dayStartsAfter three times.
bool SqlStore::putSimChallenge(const SimChallenge& challenge, const SimCodeLimits& limits)
{
    return !run(kPutSimChallenge,
                {challenge.simNumber, challenge.codeHash, challenge.issuedAt, challenge.expiresAt, challenge.startedAt,
                 challenge.issuedAt, limits.dayStartsAfter, limits.dayStartsAfter, limits.replaceIssuedBefore,
                 static_cast<std::int64_t>(limits.maxResends), limits.dayStartsAfter,
                 static_cast<std::int64_t>(limits.maxCodesPerDay)})
                .empty();
}

// Returns the challenge even when it has expired; the expiry is tested when an attempt is claimed.
std::optional<SimChallenge> SqlStore::simChallenge(const std::string& simNumber)
{
    const auto rows = run(kSelectSimChallenge, {simNumber});
    if (rows.empty()) return std::nullopt;
    return readChallenge(rows.front());
}

// An empty result has three causes that are not told apart: no challenge, an expired one, or no
// attempts left. A challenge whose expiry equals `now` has expired.
std::optional<SimChallenge> SqlStore::claimSimAttempt(const std::string& simNumber, std::int64_t now, int maxAttempts)
{
    const auto rows = run(kClaimSimAttempt, {simNumber, now, static_cast<std::int64_t>(maxAttempts)});
    if (rows.empty()) return std::nullopt;
    return readChallenge(rows.front());
}

// Drops the person's long unused sessions and adds the new one. Doing both in one transaction
// means a failed insert does not cost the person the old ones.
void SqlStore::addSession(const std::string& tokenHash, const std::string& controlId, const std::string& signIn,
                          std::int64_t now, std::int64_t dropUnusedBefore)
{
    // NULL keeps sessions without a sign-in out of the unique index, where a second empty text
    // would replace the first person's session.
    const SqlValue signInValue = signIn.empty() ? SqlValue(nullptr) : SqlValue(signIn);
    inTransaction([&] {
        run(kDropUnusedSessions, {controlId, dropUnusedBefore});
        run(kInsertSession, {tokenHash, controlId, now, now, signInValue});
    });
}

// A session last used before usedSince reads as absent although its row may still be there.
// Reading does not count as use; that takes touchSession().
std::optional<Session> SqlStore::session(const std::string& tokenHash, std::int64_t usedSince)
{
    const auto rows = run(kSelectSession, {tokenHash, usedSince});
    if (rows.empty()) return std::nullopt;
    return Session{rows.front().text(0), rows.front().text(1), rows.front().integer(2)};
}

void SqlStore::touchSession(const std::string& tokenHash, std::int64_t now, std::int64_t touchedBefore)
{
    run(kTouchSession, {now, tokenHash, touchedBefore});
}

std::int64_t SqlStore::countSessions(std::int64_t usedSince)
{
    return run(kCountSessions, {usedSince}).at(0).integer(0);
}

std::int64_t SqlStore::deleteSessionsOf(const std::string& controlId)
{
    return static_cast<std::int64_t>(run(kDeleteSessionsOf, {controlId}).size());
}

// The text in each record is the key that deleteSession() accepts, not the full hash, so session()
// cannot find anything with it.
std::vector<SessionRecord> SqlStore::sessionsOf(const std::string& controlId, std::int64_t usedSince)
{
    std::vector<SessionRecord> out;
    for (const auto& row : run(kSelectSessionsOf, {controlId, usedSince}))
        out.push_back(SessionRecord{row.text(0), row.integer(1), row.integer(2)});
    return out;
}

// False when no session of this person has the key, for instance because it was ended a moment
// ago.
bool SqlStore::deleteSession(const std::string& controlId, const std::string& key)
{
    return !run(kDeleteSession, {controlId, key}).empty();
}

// The id inside the entry is not used; the database numbers the row and that number is returned.
// The same key may be added again.
std::int64_t SqlStore::addEntry(const std::string& collection, const std::string& owner, const Entry& entry)
{
    return run(kInsertEntry, {collection, owner, entry.key, entry.fields.encode()}).at(0).integer(0);
}

// Pages by offset, so an entry added between two calls moves the newest-first pages along by one,
// and the last item of one page shows again at the top of the next.
std::vector<Entry> SqlStore::entries(const std::string& collection, const std::string& owner, EntryOrder order,
                                     std::int64_t offset, std::int64_t limit)
{
    const auto sql = order == EntryOrder::Newest ? kSelectEntriesNewest : kSelectEntriesOldest;
    std::vector<Entry> out;
    for (const auto& row : run(sql, {collection, owner, limit, offset})) out.push_back(readEntry(row));
    return out;
}

std::optional<Entry> SqlStore::entry(const std::string& collection, const std::string& owner, const std::string& key)
{
    const auto rows = run(kSelectEntry, {collection, owner, key});
    if (rows.empty()) return std::nullopt;
    return readEntry(rows.front());
}

std::int64_t SqlStore::countEntries(const std::string& collection, const std::string& owner)
{
    return run(kCountEntries, {collection, owner}).at(0).integer(0);
}

// Replaces the key and the whole field list. A field missing from the argument is gone afterwards,
// so read the entry first to change a single value.
bool SqlStore::updateEntry(const std::string& collection, std::int64_t id, const Entry& entry)
{
    return !run(kUpdateEntry, {entry.key, entry.fields.encode(), collection, id}).empty();
}

std::optional<Entry> SqlStore::entryById(const std::string& collection, const std::string& owner, std::int64_t id)
{
    const auto rows = run(kSelectEntryById, {collection, owner, id});
    if (rows.empty()) return std::nullopt;
    return readEntry(rows.front());
}

// False when the entry is not with fromOwner, whether it never was or somebody moved it first. The
// row keeps its id and thereby its place in the order.
bool SqlStore::moveEntry(const std::string& collection, std::int64_t id, const std::string& fromOwner,
                         const std::string& toOwner)
{
    return !run(kMoveEntry, {toOwner, collection, id, fromOwner}).empty();
}

// Has three outcomes: nothing without a live session, a session without counters when the person
// asked for is unknown, and both otherwise. The caller can thus tell a refused session from a
// wrong control id.
std::optional<SessionCounters> SqlStore::sessionAndUpdateCounters(const std::string& tokenHash, std::int64_t usedSince,
                                                                  const std::string& controlId)
{
    // A local store pays nothing a statement, and the counters everyone shares, as a statement of
    // their own, come from the memo of the read snapshot; over a network one statement is one round trip.
    const bool shareCounters = dialect_.localStatements;
    const auto rows = run(shareCounters ? kSelectSessionAndWaiting : kSelectSessionAndUpdateCounters,
                          {controlId, tokenHash, usedSince});
    if (rows.empty()) return std::nullopt;
    const auto& row = rows.front();
    SessionCounters out{Session{row.text(0), row.text(1), row.integer(2)}, std::nullopt};
    if (row.integer(3) == 0) return out;
    // Run after both checks, so a request without a session or with an unknown person does not
    // cost the second statement.
    const SqlRows shared = shareCounters ? run(kSelectSharedCounters, {}) : SqlRows{};
    // Refers into either shared or rows; both live until the function returns.
    const SqlRow& counts = shareCounters ? shared.at(0) : row;
    // In the joint statement the columns 0 to 4 belong to the session and the person, so the
    // shared ones are 5 to 8; in their own statement they are 0 to 3.
    const std::size_t first = shareCounters ? 0 : 5;
    // Without a stored policy its subquery gives NULL, which reads as empty text and decodes to no
    // fields, so the version is empty.
    out.counters = UpdateCounters{row.integer(4), counts.integer(first), counts.integer(first + 1),
                                  counts.integer(first + 2), Fields::decode(counts.text(first + 3)).get("version")};
    return out;
}

// A repeat with the same sender and client id returns the first row's id and keeps its recipient,
// body and time. An empty client id is stored as NULL, so such a message is added anew each time.
std::int64_t SqlStore::addMessage(const Message& message)
{
    return run(kInsertMessage, {message.senderControlId, message.recipientControlId, message.body, message.sentAt,
                                nullWhenEmpty(message.clientId)})
        .at(0)
        .integer(0);
}

// Empty for an unknown person, otherwise whether something could be leased now. A yes is no
// promise: another pull may take the messages before leaseMessages() runs, which then returns an
// empty list.
std::optional<bool> SqlStore::anyLeasable(const std::string& recipientControlId, std::int64_t now)
{
    const auto rows = run(kAnyLeasable, {now, recipientControlId});
    if (rows.empty()) return std::nullopt;
    return rows.front().integer(0) != 0;
}

// Takes up to limit of the oldest free messages under one token. They stay undelivered until
// settleLease() is called. If that never happens, they become free by themselves: leased until
// 130, they are passed over at 129 and can be taken again at 130.
std::vector<Message> SqlStore::leaseMessages(const std::string& recipientControlId, const std::string& leaseToken,
                                             std::int64_t now, std::int64_t leaseUntil, std::int64_t limit)
{
    std::vector<Message> out;
    // The recipient and the current time are bound twice, once for the outer conditions and once
    // for the inner SELECT.
    for (const auto& row :
         run(leaseMessagesSql_, {leaseToken, leaseUntil, recipientControlId, now, recipientControlId, now, limit}))
        out.push_back(readMessage(row));
    // RETURNING gives no order; the app stores messages in the order it reads them.
    std::sort(out.begin(), out.end(), [](const Message& a, const Message& b) { return a.id < b.id; });
    return out;
}

// Marks the lease's messages as delivered or frees them for the next pull. If the lease ran out
// and another pull took them, they carry that pull's token, so a late call with the old one
// changes nothing.
void SqlStore::settleLease(const std::string& leaseToken, bool delivered)
{
    run(delivered ? kDeliverLease : kReleaseLease, {leaseToken});
}

// Ids that belong to someone else, are unknown or were delivered before are passed over without an
// error, so sending the same list again does no harm.
void SqlStore::acknowledgeMessages(const std::string& recipientControlId, const std::vector<std::int64_t>& ids)
{
    // With 120 ids the batches start at 0, 50 and 100; the last one fills 20 places and leaves 30
    // NULL. The text stays the same for each batch, so the prepared statement is reused.
    const auto batch = [&](std::size_t from) {
        std::vector<SqlValue> values(kAckBatch + 1, SqlValue(nullptr));
        values[0] = recipientControlId;
        // Place 0 holds the recipient, hence the + 1: for the batch starting at 50, ids[50] goes
        // to place 1.
        for (std::size_t i = from; i < std::min(ids.size(), from + kAckBatch); ++i) values[i - from + 1] = ids[i];
        run(kAcknowledgeMessages, values);
    };
    // The app's usual pull acknowledges one batch or less: one statement is atomic on its own
    // and spares the transaction's two extra steps under the write lock.
    if (ids.size() <= kAckBatch) {
        // An empty list runs no statement.
        if (!ids.empty()) batch(0);
        return;
    }
    // Several batches need the transaction so that a failure half way acknowledges none of them.
    inTransaction([&] {
        for (std::size_t from = 0; from < ids.size(); from += kAckBatch) batch(from);
    });
}

// An empty optional means an unknown person, an empty list one for whom nothing waits. The limit
// must be at least 1: with 0 no row comes back and a known person would read as unknown.
std::optional<std::vector<Message>> SqlStore::undeliveredMessages(const std::string& recipientControlId,
                                                                  std::int64_t limit)
{
    const auto rows = run(kSelectUndelivered, {recipientControlId, limit});
    if (rows.empty()) return std::nullopt;
    std::vector<Message> out;
    for (const auto& row : rows) {
        // A person without waiting messages still gives one row, whose message columns are NULL;
        // it must not become a message with id 0.
        if (!row.isNull(0)) out.push_back(readMessage(row));
    }
    return out;
}

// No result means no live session, a result without a list means an unknown recipient, and an
// empty list means that nothing waits. As above, a limit of 0 would hide the session, because the
// limit counts joined rows.
std::optional<SessionInbox> SqlStore::sessionAndUndelivered(const std::string& tokenHash, std::int64_t usedSince,
                                                            const std::string& recipientControlId, std::int64_t limit)
{
    const auto rows = run(kSelectSessionAndUndelivered, {recipientControlId, tokenHash, usedSince, limit});
    if (rows.empty()) return std::nullopt;
    // The session's columns repeat on each row, so the first one is enough.
    const auto& first = rows.front();
    SessionInbox out{Session{first.text(0), first.text(1), first.integer(2)}, std::nullopt};
    if (first.isNull(3)) return out;
    // Set before the loop, so a person without messages ends with an empty list and not with none
    // at all.
    out.messages.emplace();
    for (const auto& row : rows) {
        if (row.isNull(4)) continue;
        // Columns 0 to 3 hold the session and the recipient's id, 4 to 8 the message, and 9 to 11
        // the sender's names.
        Message message = readMessage(row, 4);
        // An unknown sender reads as no name, as the answer has always shown it.
        User sender;
        sender.firstName = row.text(9);
        sender.middleName = row.text(10);
        sender.lastName = row.text(11);
        // Built by fullName(), so a missing middle name leaves no double space.
        message.senderName = sender.fullName();
        out.messages->push_back(std::move(message));
    }
    return out;
}

// Spans all recipients, oldest first, and includes messages that are out on a lease.
std::vector<Message> SqlStore::waitingMessages(std::int64_t limit)
{
    std::vector<Message> out;
    for (const auto& row : run(kSelectAllWaiting, {limit})) out.push_back(readMessage(row));
    return out;
}

std::int64_t SqlStore::countWaitingMessages(const std::string& recipientControlId)
{
    return run(kCountWaiting, {recipientControlId}).at(0).integer(0);
}

std::int64_t SqlStore::addFleetMessage(const FleetMessage& message)
{
    return run(kInsertFleetMessage, {message.fleetCode, message.statusCode, message.body,
                                     static_cast<std::int64_t>(message.canReply ? 1 : 0), message.sentAt})
        .at(0)
        .integer(0);
}

std::vector<FleetMessage> SqlStore::fleetMessages(const std::string& fleetCode, const std::string& statusCode)
{
    std::vector<FleetMessage> out;
    for (const auto& row : run(kSelectFleetMessages, {fleetCode, statusCode})) out.push_back(readFleetMessage(row));
    return out;
}

std::vector<FleetGroup> SqlStore::fleetGroups()
{
    std::vector<FleetGroup> out;
    for (const auto& row : run(kSelectFleetGroups, {}))
        out.push_back(FleetGroup{row.text(0), row.text(1), row.integer(2)});
    return out;
}

std::vector<FleetMessage> SqlStore::fleetMessagesOf(const std::string& fleetCode, std::int64_t limit)
{
    std::vector<FleetMessage> out;
    for (const auto& row : run(kSelectFleetMessagesOf, {fleetCode, limit})) out.push_back(readFleetMessage(row));
    return out;
}

std::vector<FleetResponse> SqlStore::fleetRepliesOf(const std::string& fleetCode, std::int64_t limit)
{
    std::vector<FleetResponse> out;
    for (const auto& row : run(kSelectFleetRepliesOf, {fleetCode, limit})) out.push_back(readFleetResponse(row));
    return out;
}

// A retry with the same client id gets the id of the response already stored, and the new text is
// dropped. The message answered has to exist, as the column refers to fleet_messages.
std::int64_t SqlStore::addFleetResponse(const FleetResponse& response)
{
    return run(kInsertFleetResponse, {response.fleetMessageId, response.respondedBy, response.body,
                                      response.respondedAt, nullWhenEmpty(response.clientId)})
        .at(0)
        .integer(0);
}

std::optional<std::int64_t> SqlStore::fleetResponseByClientId(const std::string& respondedBy,
                                                              const std::string& clientId)
{
    const auto rows = run(kSelectFleetResponseByClient, {respondedBy, clientId});
    if (rows.empty()) return std::nullopt;
    return rows.front().integer(0);
}

std::vector<FleetResponse> SqlStore::fleetResponses(const std::string& fleetCode, const std::string& statusCode,
                                                    const std::string& respondedBy)
{
    std::vector<FleetResponse> out;
    for (const auto& row : run(kSelectFleetResponses, {fleetCode, statusCode, respondedBy}))
        out.push_back(readFleetResponse(row));
    return out;
}

// The status is stored as given, with no check against a list, and the id in the argument is not
// used.
std::int64_t SqlStore::addSubscription(const Subscription& s)
{
    return run(kInsertSubscription, {s.controlId,
                                     s.subscriberId,
                                     s.name,
                                     s.status,
                                     s.simNumber,
                                     s.loadPlanId,
                                     s.lockInPeriodId,
                                     s.fundSourceId,
                                     static_cast<std::int64_t>(s.forDelivery ? 1 : 0),
                                     s.contactPerson,
                                     s.contactNumber,
                                     s.addressLine1,
                                     s.addressLine2,
                                     s.city,
                                     s.zipCode,
                                     s.handsetId,
                                     s.contractDuration,
                                     s.cashOutMethod,
                                     s.orNumber,
                                     s.createdAt})
        .at(0)
        .integer(0);
}

std::vector<Subscription> SqlStore::subscriptionsOf(const std::string& controlId)
{
    const std::string sql = std::string(kSubscriptionColumns) + "WHERE control_id = ? ORDER BY id";
    std::vector<Subscription> out;
    for (const auto& row : run(sql, {controlId})) out.push_back(readSubscription(row));
    return out;
}

std::optional<Subscription> SqlStore::subscription(std::int64_t id)
{
    const std::string sql = std::string(kSubscriptionColumns) + "WHERE id = ?";
    const auto rows = run(sql, {id});
    if (rows.empty()) return std::nullopt;
    return readSubscription(rows.front());
}

// The status is bound twice, first to test it for being empty and then to compare it. An empty one
// lists the newest subscriptions whatever their status.
std::vector<Subscription> SqlStore::subscriptionsInStatus(const std::string& status, std::int64_t limit)
{
    static const std::string sql =
        std::string(kSubscriptionColumns) + std::string(kStatusIs) + "ORDER BY id DESC LIMIT ?";
    std::vector<Subscription> out;
    for (const auto& row : run(sql, {status, status, limit})) out.push_back(readSubscription(row));
    return out;
}

// True for the caller whose change took effect. False covers both an unknown id and a status that
// is no longer fromStatus, so read the subscription again to tell which.
bool SqlStore::moveSubscription(std::int64_t id, const std::string& fromStatus, const std::string& toStatus)
{
    return !run(kMoveSubscription, {toStatus, id, fromStatus}).empty();
}

bool SqlStore::recordCashOut(std::int64_t id, const std::string& method, const std::string& orNumber,
                             const std::string& fromStatus, const std::string& toStatus)
{
    return !run(kRecordCashOut, {method, orNumber, toStatus, id, fromStatus}).empty();
}

// Unlike in subscriptionsInStatus(), an empty status is no wildcard here: it counts the
// subscriptions whose own status is empty.
std::int64_t SqlStore::countSubscriptionsWithStatus(const std::string& status)
{
    return run(kCountSubscriptionsWithStatus, {status}).at(0).integer(0);
}

std::int64_t SqlStore::countAllWaitingMessages()
{
    return run(kCountAllWaitingMessages, {}).at(0).integer(0);
}

namespace {

// The role's number, written by addStaff(), is cast straight back, so renumbering StaffRole would
// change the meaning of rows already stored.
StaffMember readStaff(const SqlRow& row)
{
    return StaffMember{row.integer(0), row.text(1),         static_cast<StaffRole>(row.integer(2)),
                       row.text(3),    row.integer(4) != 0, row.integer(5)};
}

}  // namespace

std::int64_t SqlStore::addStaff(const StaffMember& member)
{
    return run(kInsertStaff, {member.name, static_cast<std::int64_t>(member.role), member.passwordHash,
                              static_cast<std::int64_t>(member.disabled ? 1 : 0), member.createdAt})
        .at(0)
        .integer(0);
}

std::optional<StaffMember> SqlStore::staffByName(const std::string& name)
{
    const auto rows = run(kSelectStaffByName, {name});
    if (rows.empty()) return std::nullopt;
    return readStaff(rows.front());
}

// Lists disabled members as well, by name. The records carry the password hash, so leave it out of
// whatever is shown.
std::vector<StaffMember> SqlStore::staffMembers()
{
    std::vector<StaffMember> out;
    for (const auto& row : run(kSelectStaffMembers, {})) out.push_back(readStaff(row));
    return out;
}

// False when nobody has the name; setting the flag to the value it already has still gives true.
bool SqlStore::setStaffDisabled(const std::string& name, bool disabled)
{
    return !run(kUpdateStaffDisabled, {static_cast<std::int64_t>(disabled ? 1 : 0), name}).empty();
}

// Also removes expired sessions of the whole staff, so the table is tidied at each sign-in. One
// transaction covers both steps.
void SqlStore::addStaffSession(const std::string& tokenHash, std::int64_t staffId, std::int64_t now,
                               std::int64_t expiresAt)
{
    inTransaction([&] {
        run(kDropExpiredStaffSessions, {now});
        run(kInsertStaffSession, {tokenHash, staffId, now, expiresAt});
    });
}

// Gives the member as the row stands now, so a changed flag or role shows at the next request. No
// statement here moves expires_at, so a session ends at the time set in addStaffSession(), however
// much it is used.
std::optional<StaffMember> SqlStore::staffSession(const std::string& tokenHash, std::int64_t now)
{
    const auto rows = run(kSelectStaffSession, {tokenHash, now});
    if (rows.empty()) return std::nullopt;
    return readStaff(rows.front());
}

void SqlStore::deleteStaffSession(const std::string& tokenHash)
{
    run(kDeleteStaffSession, {tokenHash});
}

// Counts the rows removed, which include expired sessions not yet cleared out.
std::int64_t SqlStore::deleteStaffSessionsOf(std::int64_t staffId)
{
    return static_cast<std::int64_t>(run(kDeleteStaffSessionsOf, {staffId}).size());
}

// The entry's own id is not used. Called inside inTransaction(), the entry is kept or undone
// together with the change it describes.
void SqlStore::addAudit(const AuditEntry& entry)
{
    run(kInsertAudit, {entry.at, entry.staffName, entry.action, entry.subject, entry.detail});
}

std::vector<AuditEntry> SqlStore::auditEntries(std::int64_t offset, std::int64_t limit)
{
    std::vector<AuditEntry> out;
    // The limit is bound before the offset, as the statement has them, although the function takes
    // them the other way round.
    for (const auto& row : run(kSelectAudit, {limit, offset}))
        out.push_back(AuditEntry{row.integer(0), row.integer(1), row.text(2), row.text(3), row.text(4), row.text(5)});
    return out;
}

}  // namespace velmora
