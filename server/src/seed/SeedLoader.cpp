/*
 * Fills the store from one JSON file. load() parses it, refuses unknown top-level sections, then
 * works through the known ones inside one store transaction. Small readers turn JSON members into
 * checked values, and carry a `where` path such as users[2] so that an error names the spot. The
 * order matters: relations and subscriptions look up people in the store, so users are added
 * first. Every section may be left out, and ages in minutes are counted back from a single reading
 * of the clock.
 */
#include "seed/SeedLoader.h"

#include "http/TextCheck.h"
#include "security/Clock.h"
#include "services/access/Accounts.h"
#include "services/rules/Collections.h"
#include "store/Store.h"

#include <simdjson.h>

#include <algorithm>
#include <initializer_list>

namespace velmora {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Being [[noreturn]], this can end a failing branch in the readers below without a return after
// it.
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw SeedError("seed " + where + ": " + what);
}

// simdjson's get() returns an error code that is zero on success, so a true condition here and in
// the readers below means failure.
object asObject(element value, const std::string& where)
{
    object out;
    if (value.get_object().get(out)) fail(where, "expected an object");
    return out;
}

array asArray(element value, const std::string& where)
{
    array out;
    if (value.get_array().get(out)) fail(where, "expected a list");
    return out;
}

// Optional members fall back to a default when absent, so without this check a misspelt name would
// be dropped without a word.
void allowOnly(object value, std::initializer_list<std::string_view> keys, const std::string& where)
{
    for (auto field : value) {
        if (std::find(keys.begin(), keys.end(), field.key) == keys.end())
            fail(where, "unknown member \"" + std::string(field.key) + "\"");
    }
}

// `required` concerns the member's presence only. With it off, a missing member gives empty text,
// but one that is there must still be a string, so an explicit null is refused rather than taken
// as absent.
std::string text(object value, std::string_view key, const std::string& where, bool required = true)
{
    element member;
    if (value[key].get(member)) {
        if (required) fail(where, "missing \"" + std::string(key) + "\"");
        return {};
    }
    std::string_view out;
    if (member.get_string().get(out)) fail(where + "." + std::string(key), "expected text");
    if (!TextCheck::isClean(out)) fail(where + "." + std::string(key), "holds bytes that are not valid text");
    return std::string(out);
}

// A missing member counts as 0. Negative numbers, fractions and values too large for a signed
// 64-bit integer are refused.
std::int64_t integer(object value, std::string_view key, const std::string& where)
{
    element member;
    if (value[key].get(member)) return 0;
    std::int64_t out = 0;
    if (member.get_int64().get(out) || out < 0)
        fail(where + "." + std::string(key), "expected a whole number of at least 0");
    return out;
}

// The fallback is for an absent member only; a value of another type, such as 1 or "true", is an
// error.
bool boolean(object value, std::string_view key, const std::string& where, bool fallback)
{
    element member;
    if (value[key].get(member)) return fallback;
    bool out = false;
    if (member.get_bool().get(out)) fail(where + "." + std::string(key), "expected true or false");
    return out;
}

// Hands each item of a top-level list to `each` as an object, with its path; the first message is
// messages[0]. An absent section is skipped, while one that is not a list is an error.
template <typename Each>
void eachItem(object root, std::string_view key, const Each& each)
{
    element section;
    if (root[key].get(section)) return;
    std::size_t index = 0;
    for (element item : asArray(section, std::string(key))) {
        const std::string where = std::string(key) + "[" + std::to_string(index++) + "]";
        each(asObject(item, where), where);
    }
}

// Names are checked against the spec before any value is read; the values are then taken in the
// spec's order, not the file's.
Entry readEntry(const CollectionSpec& spec, object value, const std::string& where)
{
    Entry entry;
    for (auto field : value) {
        if (std::find(spec.fields.begin(), spec.fields.end(), field.key) == spec.fields.end())
            fail(where, "\"" + std::string(field.key) + "\" is not a field of " + std::string(spec.name));
    }
    // Absent fields are set too, as empty text.
    for (auto field : spec.fields) entry.fields.set(field, text(value, field, where, false));
    if (!spec.keyField.empty()) {
        entry.key = entry.fields.get(spec.keyField);
        // An absent key field was read as empty text above, so this one test catches both a
        // missing and an empty key.
        if (entry.key.empty()) fail(where, "needs its \"" + std::string(spec.keyField) + "\"");
    }
    return entry;
}

// Newest-first collections are listed newest first in the file, so they go in backwards.
void addEntries(Store& store, const CollectionSpec& spec, const std::string& owner, element list,
                const std::string& where)
{
    // The whole list is read before anything is added, so a bad entry stops the load before any
    // entry of this list reaches the store.
    std::vector<Entry> entries;
    std::size_t index = 0;
    for (element item : asArray(list, where)) {
        const std::string at = where + "[" + std::to_string(index++) + "]";
        entries.push_back(readEntry(spec, asObject(item, at), at));
    }
    // With A, B, C in the file the store is given C, B, A, so A is added last and counts as the
    // newest.
    if (spec.order == EntryOrder::Newest) std::reverse(entries.begin(), entries.end());
    for (const auto& entry : entries) store.addEntry(std::string(spec.name), owner, entry);
}

// `owned` tells which section is asking, so a collection listed in the wrong one is refused with a
// message naming the right one.
const CollectionSpec& specFor(std::string_view name, bool owned, const std::string& where)
{
    const auto* spec = Collections::find(name);
    if (!spec) fail(where, "no collection named \"" + std::string(name) + "\"");
    if (spec->owned != owned)
        fail(where, std::string(name) + (owned ? " has no owners; list it under collections"
                                               : " belongs to owners; list it under owned"));
    return *spec;
}

}  // namespace

SeedLoader::SeedLoader(Store& store, Accounts& accounts, const Clock& clock)
    : store_(store), accounts_(accounts), clock_(clock)
{
}

bool SeedLoader::loadIfEmpty(const std::filesystem::path& file)
{
    // A single user is enough to leave the file unread. load() has no such check and adds to
    // whatever the store holds.
    if (store_.countUsers() > 0) return false;
    load(file);
    return true;
}

void SeedLoader::load(const std::filesystem::path& file)
{
    // Owns the memory behind `document` and the objects, lists and string views taken from it, so
    // it must live until the load is done.
    simdjson::dom::parser parser;
    element document;
    if (const auto error = parser.load(file.string()).get(document))
        throw SeedError("seed " + file.string() + ": " + simdjson::error_message(error));
    const object root = asObject(document, "file");
    allowOnly(root, {"users", "relations", "collections", "owned", "messages", "fleet_messages", "subscriptions"},
              "file");
    // Read once, so that all ages in the file are measured from the same moment.
    const std::int64_t now = clock_.now();
    // Parsing and the check of section names come before the transaction, so a malformed file
    // fails before anything is written.
    store_.inTransaction([&] {
        eachItem(root, "users", [&](object value, const std::string& where) {
            allowOnly(value,
                      {"control_id", "username", "password", "pin", "sim_number", "type", "first_name", "middle_name",
                       "last_name", "fleet_code", "status_code"},
                      where);
            User user;
            user.controlId = text(value, "control_id", where);
            user.username = text(value, "username", where, false);
            user.simNumber = text(value, "sim_number", where, false);
            const std::string type = text(value, "type", where);
            if (type != "crew" && type != "allottee") fail(where + ".type", "expected crew or allottee");
            // Only two words get past the check above, so anything but crew is an allottee here.
            user.type = type == "crew" ? UserType::Crew : UserType::Allottee;
            user.firstName = text(value, "first_name", where);
            user.middleName = text(value, "middle_name", where, false);
            user.lastName = text(value, "last_name", where);
            user.fleetCode = text(value, "fleet_code", where, false);
            user.statusCode = text(value, "status_code", where, false);
            // Accounts reports a refused user as std::invalid_argument; it is caught here because
            // only this place knows which item of the file was meant.
            try {
                accounts_.add(user, text(value, "password", where, false), text(value, "pin", where, false));
            } catch (const std::invalid_argument& refusal) {
                fail(where, refusal.what());
            }
        });
        eachItem(root, "relations", [&](object value, const std::string& where) {
            allowOnly(value, {"crew", "kin", "relation"}, where);
            const Relation relation{text(value, "crew", where), text(value, "kin", where),
                                    text(value, "relation", where)};
            // Both people are looked up in the store, which works because the users section has
            // already been added. Each must also have the right type, so a pair with crew and kin
            // swapped is refused.
            const auto crew = store_.userByControlId(relation.crewControlId);
            const auto kin = store_.userByControlId(relation.kinControlId);
            if (!crew || crew->type != UserType::Crew || !kin || kin->type != UserType::Allottee)
                fail(where, "needs a crew member and an allottee listed under users");
            store_.addRelation(relation);
        });
        element section;
        if (!root["collections"].get(section)) {
            for (auto collection : asObject(section, "collections")) {
                // Here the member names are collection names, so specFor() does the work that
                // allowOnly() does elsewhere.
                const std::string where = "collections." + std::string(collection.key);
                addEntries(store_, specFor(collection.key, false, where), "", collection.value, where);
            }
        }
        if (!root["owned"].get(section)) {
            for (auto collection : asObject(section, "owned")) {
                const std::string where = "owned." + std::string(collection.key);
                const auto& spec = specFor(collection.key, true, where);
                // One level deeper than collections: collection, then owner, then the list. An
                // error in an owner's first entry is therefore reported at
                // owned.<collection>.<owner>[0].
                for (auto owner : asObject(collection.value, where))
                    addEntries(store_, spec, std::string(owner.key), owner.value, where + "." + std::string(owner.key));
            }
        }
        eachItem(root, "messages", [&](object value, const std::string& where) {
            allowOnly(value, {"from", "to", "body", "minutes_ago"}, where);
            // An age of 90 minutes gives a time 5400 seconds before `now`; without minutes_ago the
            // message is dated `now`.
            store_.addMessage(Message{0, text(value, "from", where), text(value, "to", where),
                                      text(value, "body", where), now - 60 * integer(value, "minutes_ago", where)});
        });
        eachItem(root, "fleet_messages", [&](object value, const std::string& where) {
            allowOnly(value, {"fleet_code", "status_code", "body", "can_reply", "minutes_ago"}, where);
            store_.addFleetMessage(FleetMessage{0, text(value, "fleet_code", where),
                                                text(value, "status_code", where, false), text(value, "body", where),
                                                boolean(value, "can_reply", where, true),
                                                now - 60 * integer(value, "minutes_ago", where)});
        });
        eachItem(root, "subscriptions", [&](object value, const std::string& where) {
            allowOnly(value,
                      {"control_id", "subscriber_id", "status", "load_plan_id", "lock_in_period_id", "handset_id",
                       "contract_duration", "minutes_ago"},
                      where);
            Subscription s;
            s.controlId = text(value, "control_id", where);
            s.subscriberId = text(value, "subscriber_id", where);
            // The name and SIM number below come from this stored user, so the subscriber must
            // exist before the subscription is built.
            const auto subscriber = store_.userByControlId(s.subscriberId);
            if (!subscriber) fail(where, "the subscriber is not listed under users");
            s.name = subscriber->fullName();
            s.simNumber = subscriber->simNumber;
            // The subscriber is also the fund source; the file has no member for it, and
            // allowOnly() would refuse one.
            s.fundSourceId = s.subscriberId;
            s.status = text(value, "status", where);
            s.loadPlanId = text(value, "load_plan_id", where);
            s.lockInPeriodId = text(value, "lock_in_period_id", where);
            s.handsetId = text(value, "handset_id", where, false);
            s.contractDuration = text(value, "contract_duration", where, false);
            s.createdAt = now - 60 * integer(value, "minutes_ago", where);
            store_.addSubscription(s);
        });
    });
}

}  // namespace velmora
