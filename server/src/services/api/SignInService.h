#pragma once

#include "http/Request.h"
#include "http/Response.h"
#include "services/ServiceContext.h"

#include <string_view>

namespace velmora {

class Router;
class Sessions;

// Sign-in with password and SIM code, the code resend, and the PIN check and change of the
// crew-records service. A right SIM code ends sign-in with a session token.
class SignInService {
public:
    static constexpr int kMaxGuesses = 5;
    static constexpr std::int64_t kLockSeconds = 15 * 60;
    static constexpr std::int64_t kCodeLifetimeSeconds = 5 * 60;
    static constexpr std::int64_t kResendIntervalSeconds = 60;
    // A sign-in's codes are good only this long after its password step; resends never extend it.
    static constexpr std::int64_t kSignInWindowSeconds = 30 * 60;
    static constexpr int kMaxResends = 3;
    static constexpr int kMaxCodesPerDay = 10;
    static constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

    // Refusals of a resend, as the app shows them.
    static constexpr std::string_view kNoSignInWaiting = "No sign-in is waiting for this number. Please sign in again.";
    static constexpr std::string_view kResendTooSoon =
        "A code was sent less than a minute ago. Please wait a moment before asking again.";
    static constexpr std::string_view kTooManyCodes =
        "Too many codes were sent to this number. Please sign in again later.";

    // Refusals of a PIN change, as the app shows them.
    static constexpr std::string_view kNewPinNotFourDigits = "Your new PIN must be 4 digits.";
    static constexpr std::string_view kNewPinIsDefault = "Please enter a new 4-digit PIN number";

    SignInService(ServiceContext& context, Sessions& sessions);
    void addRoutes(Router& router);

    Response login(const Request& request);
    Response validateSimCode(const Request& request);
    Response resendCode(const Request& request);
    Response validatePin(const Request& request);
    Response updatePin(const Request& request);

private:
    // Sends a new code for the sign-in whose password step was at startedAt, within the resend
    // and daily limits; true when sent.
    bool issueCode(const std::string& simNumber, std::int64_t startedAt);
    // Checks a secret against its hash under the guess limit of `kind`; false when wrong or locked.
    bool checkGuarded(const std::string& kind, const std::string& subject, const std::string& secret,
                      const std::string& hash);

    ServiceContext& context_;
    Sessions& sessions_;
    std::string dummyHash_;
};

}  // namespace velmora
