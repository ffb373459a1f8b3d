/*
 * Issues session tokens and resolves them to sessions, giving the store a digest in place of the
 * token and the oldest last use that still counts.
 */
#include "services/access/Sessions.h"

#include "security/Clock.h"
#include "security/Secrets.h"

namespace velmora {

Sessions::Sessions(Store& store, const Clock& clock) : store_(store), clock_(clock) {}

std::string Sessions::issue(const std::string& controlId, const std::string& signIn)
{
    const std::string token = Secrets::sessionToken();
    const std::int64_t now = clock_.now();
    store_.addSession(Secrets::tokenDigest(token), controlId, signIn, now, now - kLifetimeSeconds);
    return token;
}

std::optional<Session> Sessions::resolve(const std::string& token, const Read& read)
{
    const std::int64_t now = clock_.now();
    const std::string digest = Secrets::tokenDigest(token);
    auto session = read(digest, now - kLifetimeSeconds);
    // Spares a write on most requests of a busy session. With an interval of 60 and now at 1000, a
    // last use at 940 is renewed and one at 941 is not.
    if (session && session->lastUsedAt <= now - kTouchIntervalSeconds) {
        store_.touchSession(digest, now, now - kTouchIntervalSeconds + 1);
        session->lastUsedAt = now;
    }
    return session;
}

}  // namespace velmora
