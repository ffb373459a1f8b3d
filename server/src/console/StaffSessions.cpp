/*
 * Hands out session tokens and finds or ends the session behind one, hashing the token before each
 * store call so that the plain value goes back to the caller alone.
 */
#include "console/StaffSessions.h"

#include "security/Clock.h"
#include "security/Secrets.h"

#include <sodium.h>

namespace velmora {

StaffSessions::StaffSessions(Store& store, const Clock& clock) : store_(store), clock_(clock) {}

std::string StaffSessions::issue(const StaffMember& member)
{
    std::string token = Secrets::sessionToken();
    const std::int64_t now = clock_.now();
    store_.addStaffSession(Secrets::tokenDigest(token), member.id, now, now + kLifetimeSeconds);
    return token;
}

std::optional<StaffMember> StaffSessions::resolve(const std::string& token)
{
    if (token.empty()) return std::nullopt;
    return store_.staffSession(Secrets::tokenDigest(token), clock_.now());
}

void StaffSessions::end(const std::string& token)
{
    if (!token.empty()) store_.deleteStaffSession(Secrets::tokenDigest(token));
}

std::string StaffSessions::formToken(const std::string& sessionToken)
{
    // The prefix makes this differ from the digest under which the session is stored.
    return Secrets::tokenDigest("form:" + sessionToken);
}

bool StaffSessions::matchesFormToken(std::string_view sent, const std::string& expected)
{
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both;
    // an empty expected token matches nothing.
    return !expected.empty() && sent.size() == expected.size() &&
           sodium_memcmp(sent.data(), expected.data(), expected.size()) == 0;
}

}  // namespace velmora
