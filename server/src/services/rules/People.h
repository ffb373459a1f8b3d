#pragma once

#include "store/Store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Finding the person a request names, and the checks several services share. Each refusal
// is an HttpError with a short reason.
class People {
public:
    // How long an accepted PIN check opens the PIN-guarded operations.
    static constexpr std::int64_t kPinGrantSeconds = 300;

    // The refusal, in words the app shows, of an operation that needs a recent PIN check.
    static constexpr std::string_view kPinCheckExpired = "Your PIN check has expired. Please enter your PIN again.";

    static User bySim(Store& store, const std::string& simNumber);        // 404 when unknown
    static User byControlId(Store& store, const std::string& controlId);  // 404 when unknown
    static bool hasRecentPin(const User& user, std::int64_t now);
    static void requireRecentPin(const User& user, std::int64_t now);  // 403 without a recent PIN check
    // Whether two people are a crew member and one of the crew member's allottees.
    static bool linked(Store& store, const std::string& controlIdA, const std::string& controlIdB);
};

}  // namespace velmora
