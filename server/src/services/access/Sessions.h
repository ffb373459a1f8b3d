#pragma once

#include "store/Store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmora {

class Clock;

// Sign-in tokens: issued at the end of sign-in, sent back by the app on every request.
// The store keeps only their digests.
class Sessions {
public:
    // A session ends this long after its last use.
    static constexpr std::int64_t kLifetimeSeconds = 30 * 24 * 60 * 60;
    // The last use is written at most this often, so the hot reads stay reads.
    static constexpr std::int64_t kTouchIntervalSeconds = 60 * 60;

    Sessions(Store& store, const Clock& clock);

    // A new token for the person; earlier tokens stay valid (other phones), except the one
    // issued before for the same sign-in (a confirmed code's hash), which ends.
    std::string issue(const std::string& controlId, const std::string& signIn = {});
    // Reads the live session of a token digest (used since the given time), maybe with more in the same statement.
    using Read = std::function<std::optional<Session>(const std::string& digest, std::int64_t usedSince)>;

    // The live session of a token as `read` finds it, its last use moved on when due; nothing
    // when unknown or expired.
    std::optional<Session> resolve(const std::string& token, const Read& read);

private:
    Store& store_;
    const Clock& clock_;
};

}  // namespace velmora
