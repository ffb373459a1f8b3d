#pragma once

#include "store/Store.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class Clock;

// Console sessions: a random token in the staff member's cookie, only its digest in the store.
class StaffSessions {
public:
    // One working shift; then the console asks for the password again.
    static constexpr std::int64_t kLifetimeSeconds = 8 * 60 * 60;

    StaffSessions(Store& store, const Clock& clock);

    std::string issue(const StaffMember& member);
    // The member behind a token; nothing when unknown, expired or the member is disabled.
    std::optional<StaffMember> resolve(const std::string& token);
    void end(const std::string& token);
    // The form token of a session: derived from the session token, so nothing more is stored,
    // and a page of another site, which cannot read the cookie, cannot compute it.
    static std::string formToken(const std::string& sessionToken);
    // Whether a form sent that token; compared in constant time, so timing tells nothing of it.
    static bool matchesFormToken(std::string_view sent, const std::string& expected);

private:
    Store& store_;
    const Clock& clock_;
};

}  // namespace velmora
