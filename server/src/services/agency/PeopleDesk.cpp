/*
 * Looks up crew members and allottees for the staff and changes their sign-in state: sessions,
 * wrong-guess counters and the PIN. Everything is read and written through the store in the shared
 * ServiceContext; the desk keeps no state of its own. Each change first calls require, so an
 * unknown control id ends in a DeskError before anything is written, and then returns a DeskChange
 * saying what was done. open and unlock both judge a lock-out through lockState, so what the staff
 * see and what they can lift follow one rule.
 */
#include "services/agency/PeopleDesk.h"

#include "security/Clock.h"
#include "security/PasswordHasher.h"
#include "services/access/Accounts.h"
#include "services/access/Sessions.h"
#include "services/agency/DeskError.h"
#include "services/rules/TimeText.h"

#include <sstream>

namespace velmora {

namespace {

// A word as a LIKE pattern that matches it anywhere, its wildcards taken literally.
std::string containing(const std::string& word)
{
    std::string pattern = "%";
    for (char c : word) {
        // Without the backslash a typed "_" would match any character: "a_b" becomes "%a\_b%".
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + '%';
}

Person personOf(const User& user)
{
    return Person{user.controlId, user.fullName(), user.type,      user.simNumber,
                  user.username,  user.fleetCode,  user.statusCode};
}

}  // namespace

PeopleDesk::PeopleDesk(ServiceContext& context) : context_(context) {}

std::vector<Person> PeopleDesk::find(const std::string& text) const
{
    // The length is counted in bytes and checked before the text is split.
    if (text.size() > kMaxSearchLength)
        throw DeskError("Search with at most " + std::to_string(kMaxSearchLength) + " characters.");
    std::istringstream words(text);
    std::vector<std::string> patterns;
    // Splitting at whitespace drops repeated and outer spaces, so "ana  cruz" gives "%ana%" and
    // "%cruz%", and a text of spaces alone gives no pattern and is refused below.
    for (std::string word; words >> word;) patterns.push_back(containing(word));
    if (patterns.empty()) throw DeskError("Type a name, control id or SIM number to search for.");
    if (patterns.size() > Store::kMaxSearchPatterns)
        throw DeskError("Search with at most " + std::to_string(Store::kMaxSearchPatterns) + " words.");
    std::vector<Person> out;
    for (const auto& user : context_.store.findUsers(patterns, kMaxResults)) out.push_back(personOf(user));
    return out;
}

User PeopleDesk::require(const std::string& controlId) const
{
    auto user = context_.store.userByControlId(controlId);
    if (!user) throw DeskError("No one has the control id " + controlId + ".");
    return *user;
}

LockState PeopleDesk::lockState(std::string_view kind, const std::string& controlId) const
{
    // No stored limit means no wrong guesses, hence the all-zero LockState. The lock ends at the
    // very moment lockedUntil is reached, since only a later time counts as locked.
    const auto limit = context_.store.guessLimit(std::string(kind), controlId);
    if (!limit) return {};
    return LockState{limit->tries, limit->lockedUntil, limit->lockedUntil > context_.clock.now()};
}

PersonFile PeopleDesk::open(const std::string& controlId) const
{
    const User user = require(controlId);
    PersonFile file;
    file.person = personOf(user);
    auto& store = context_.store;
    // A crew member can have several relations, while anyone else is looked up as the kin of one
    // crew member. A relation whose other side has no user is left out rather than failing the
    // whole file.
    if (user.type == UserType::Crew) {
        for (const auto& relation : store.relationsOfCrew(user.controlId)) {
            if (auto kin = store.userByControlId(relation.kinControlId))
                file.relatives.push_back(Relative{personOf(*kin), relation.relation});
        }
    } else if (const auto relation = store.relationOfKin(user.controlId)) {
        if (auto crew = store.userByControlId(relation->crewControlId))
            file.relatives.push_back(Relative{personOf(*crew), relation->relation});
    }
    file.sessions = store.sessionsOf(user.controlId, context_.clock.now() - Sessions::kLifetimeSeconds);
    file.password = lockState(Accounts::kPasswordChecks, user.controlId);
    file.pin = lockState(Accounts::kPinChecks, user.controlId);
    // Only a hash of the PIN is at hand, so the default PIN is tried against it.
    file.pinIsDefault = context_.hasher.verify(context_.settings.defaultPin, user.pinHash);
    return file;
}

DeskChange PeopleDesk::endSession(const std::string& controlId, const std::string& sessionKey)
{
    require(controlId);
    if (!context_.store.deleteSession(controlId, sessionKey))
        throw DeskError("That session of " + controlId + " has ended already.");
    return DeskChange{controlId, "ended the session " + sessionKey};
}

DeskChange PeopleDesk::endAllSessions(const std::string& controlId)
{
    require(controlId);
    const auto ended = context_.store.deleteSessionsOf(controlId);
    if (ended == 0) throw DeskError(controlId + " is not signed in on any phone.");
    return DeskChange{controlId, "ended all " + std::to_string(ended) + " sessions"};
}

DeskChange PeopleDesk::unlock(std::string_view kind, std::string_view what, const std::string& controlId)
{
    require(controlId);
    // Read before the attempts are cleared, because the summary needs the old count and lock time.
    const LockState state = lockState(kind, controlId);
    // Wrong tries without a lock can be cleared too: two of them give "cleared 2 wrong PIN tries".
    // A lock that has run out with no tries since is refused as not locked.
    if (!state.locked && state.wrongTries == 0)
        throw DeskError("The " + std::string(what) + " of " + controlId + " is not locked.");
    context_.store.clearAttempts(std::string(kind), controlId);
    const std::string done =
        state.locked ? "lifted the " + std::string(what) + " lock-out (locked until " +
                           TimeText::dateTime(state.lockedUntil) + " UTC)"
                     : "cleared " + std::to_string(state.wrongTries) + " wrong " + std::string(what) + " tries";
    return DeskChange{controlId, done};
}

DeskChange PeopleDesk::unlockPassword(const std::string& controlId)
{
    return unlock(Accounts::kPasswordChecks, "password", controlId);
}

DeskChange PeopleDesk::unlockPin(const std::string& controlId)
{
    return unlock(Accounts::kPinChecks, "PIN", controlId);
}

DeskChange PeopleDesk::resetPin(const std::string& controlId)
{
    require(controlId);
    // Hashed before the transaction: the hash takes a while, and the write lock should not.
    const std::string hash = context_.hasher.hash(context_.settings.defaultPin);
    auto& store = context_.store;
    // The three writes belong together: a failure between them must not leave the new PIN with the
    // old lock-out or the old PIN check.
    store.inTransaction([&] {
        store.setPinHash(controlId, hash);
        store.clearAttempts(std::string(Accounts::kPinChecks), controlId);
        store.markPinVerified(controlId, 0);
    });
    return DeskChange{controlId, "reset the PIN to the factory default"};
}

}  // namespace velmora
