#pragma once

#include "services/ServiceContext.h"
#include "services/agency/DeskChange.h"
#include "store/Store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// A crew member or allottee as the staff see them: who they are, never their secrets.
struct Person {
    std::string controlId;
    std::string fullName;
    UserType type = UserType::Crew;
    std::string simNumber;  // empty: none on record
    std::string username;   // empty: cannot sign in
    std::string fleetCode, statusCode;
};

// A crew member's allottee, or an allottee's crew member, and how they are related.
struct Relative {
    Person person;
    std::string relation;
};

// One wrong-guess check (password or PIN) of a person.
struct LockState {
    int wrongTries = 0;            // since the last right guess or lock-out
    std::int64_t lockedUntil = 0;  // 0 or a past time: not locked
    bool locked = false;
};

struct PersonFile {
    Person person;
    std::vector<Relative> relatives;
    std::vector<SessionRecord> sessions;  // live ones, most recently used first
    LockState password, pin;
    bool pinIsDefault = false;  // the app will make the person choose a new PIN at the next PIN check
};

// The staff's work on people: finding them, their phones' sessions, lock-outs and the PIN.
// Every change throws DeskError when it cannot be done as asked.
class PeopleDesk {
public:
    static constexpr std::int64_t kMaxResults = 50;
    static constexpr std::size_t kMaxSearchLength = 100;

    explicit PeopleDesk(ServiceContext& context);

    // By name, control id, SIM number or username; each word of `text` must match.
    [[nodiscard]] std::vector<Person> find(const std::string& text) const;
    [[nodiscard]] PersonFile open(const std::string& controlId) const;

    DeskChange endSession(const std::string& controlId, const std::string& sessionKey);
    DeskChange endAllSessions(const std::string& controlId);
    DeskChange unlockPassword(const std::string& controlId);
    DeskChange unlockPin(const std::string& controlId);
    // Back to the server's factory-default PIN, which the app makes the person change when
    // next accepted; the lock-out and any recent PIN check go with the old PIN.
    DeskChange resetPin(const std::string& controlId);

private:
    User require(const std::string& controlId) const;  // DeskError when nobody has that id
    [[nodiscard]] LockState lockState(std::string_view kind, const std::string& controlId) const;
    DeskChange unlock(std::string_view kind, std::string_view what, const std::string& controlId);

    ServiceContext& context_;
};

}  // namespace velmora
