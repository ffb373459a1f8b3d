/*
 * Answers the sign-in and PIN operations in XML. A right password makes login text a SIM code;
 * validateSimCode trades that code for a session token, and resendCode replaces it while the
 * sign-in is recent enough. Separately, validatePin marks the user as PIN-verified, which
 * updatePin then relies on. The store carries the state from call to call: the SIM challenge, the
 * guess counts with their locks, and the PIN mark. A wrong password, code or PIN comes back as an
 * ordinary answer, while a refused resend throws an HTTP error.
 */
#include "services/api/SignInService.h"

#include "http/HttpError.h"
#include "http/Router.h"
#include "http/XmlWriter.h"
#include "security/Clock.h"
#include "security/PasswordHasher.h"
#include "security/Secrets.h"
#include "services/access/Accounts.h"
#include "services/access/Sessions.h"
#include "services/api/ServicePaths.h"
#include "services/gateways/SmsGateway.h"
#include "services/rules/People.h"

#include <algorithm>

namespace velmora {

namespace {

Response verdict(std::string_view root, std::string_view value)
{
    return Response::xml(XmlWriter(root).element("response", value).finish());
}

// A "false" verdict with the reason, in words for the person.
Response refusal(std::string_view root, std::string_view message)
{
    return Response::xml(XmlWriter(root).element("response", "false").element("message", message).finish());
}

// The PIN stays text, so "0042" passes and keeps its leading zeros.
bool isFourDigits(const std::string& pin)
{
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The dummy hash is made once, by the same hasher as real ones, so that a check against it costs
// about as much as a check for a real user.
SignInService::SignInService(ServiceContext& context, Sessions& sessions)
    : context_(context), sessions_(sessions), dummyHash_(context.hasher.hash("no such user"))
{
}

void SignInService::addRoutes(Router& router)
{
    using Query = Router::Query;
    // Query::Secret goes on the routes whose query carries a password, code or PIN; the resend
    // route carries a SIM number and goes without. A new route that takes a secret needs the mark
    // too.
    router.add(
        "GET", ServicePaths::under(ServicePaths::kCrewRecords, "GetUsernamePassword"),
        [this](const Request& r) { return login(r); }, Query::Secret);
    router.add(
        "GET", ServicePaths::under(ServicePaths::kCrewRecords, "GetValidateSimCardWithCode"),
        [this](const Request& r) { return validateSimCode(r); }, Query::Secret);
    router.add("GET", ServicePaths::under(ServicePaths::kCrewRecords, "MobileAppResendCode"),
               [this](const Request& r) { return resendCode(r); });
    router.add(
        "GET", ServicePaths::under(ServicePaths::kCrewRecords, "GetValidatePIN"),
        [this](const Request& r) { return validatePin(r); }, Query::Secret);
    router.add(
        "GET", ServicePaths::under(ServicePaths::kCrewRecords, "UpdatePIN"),
        [this](const Request& r) { return updatePin(r); }, Query::Secret);
}

bool SignInService::checkGuarded(const std::string& kind, const std::string& subject, const std::string& secret,
                                 const std::string& hash)
{
    const std::int64_t now = context_.clock.now();
    // The attempt is claimed before the hash is checked, so a guess is counted before its result
    // is known, even when several arrive together.
    const auto attempt = context_.store.claimAttempt(kind, subject, now, kMaxGuesses);
    if (!attempt) {
        // Locked: the same work as a check, so timing does not tell a locked account from another.
        (void)context_.hasher.verify(secret, dummyHash_);
        return false;
    }
    if (context_.hasher.verify(secret, hash)) {
        context_.store.clearAttempts(kind, subject);
        return true;
    }
    // With kMaxGuesses at 5, a wrong fifth guess gives 5 >= 5 and locks the subject for 900
    // seconds. A right fifth guess has already cleared the count and returned above.
    if (*attempt >= kMaxGuesses) context_.store.lockOut(kind, subject, now + kLockSeconds);
    return false;
}

bool SignInService::issueCode(const std::string& simNumber, std::int64_t startedAt)
{
    const std::int64_t now = context_.clock.now();
    const std::string code = Secrets::numericCode(5);
    // The earlier limit wins. With the password step at 0 and a resend at 1700, the code's own
    // life would end at 2000, but the sign-in window closes at 1800, so 1800 is stored.
    const std::int64_t expiresAt = std::min(now + kCodeLifetimeSeconds, startedAt + kSignInWindowSeconds);
    const SimChallenge challenge{simNumber, Secrets::digestCode(code), now, expiresAt, 0, startedAt, 0};
    // The + 1 keeps this limit in step with resendCode's tooSoon test: at now = 1000 the bound is
    // 941, so a code issued at 940 is a full 60 seconds old and no longer blocks the next one.
    const SimCodeLimits limits{now - kResendIntervalSeconds + 1, kMaxResends, now - kDaySeconds, kMaxCodesPerDay};
    if (!context_.store.putSimChallenge(challenge, limits)) return false;
    context_.sms.send(simNumber, "Your Velmora verification code is " + code + ". It expires in 5 minutes.");
    return true;
}

Response SignInService::login(const Request& request)
{
    const std::string& username = request.params.require("Username");
    const std::string& password = request.params.require("Password");
    const auto user = context_.store.userByUsername(username);
    if (!user) {
        // Same work as for a real user, so timing does not tell which usernames exist.
        (void)context_.hasher.verify(password, dummyHash_);
        return Response::xml(XmlWriter("Login").finish());
    }
    // The password is checked before the SIM number is looked at, so the guess counts either way.
    // A wrong password, a locked account and a user without a SIM number all get the same empty
    // Login element as an unknown username.
    if (!checkGuarded(std::string(Accounts::kPasswordChecks), user->controlId, password, user->passwordHash) ||
        user->simNumber.empty())
        return Response::xml(XmlWriter("Login").finish());
    issueCode(user->simNumber, context_.clock.now());
    XmlWriter xml("Login");
    xml.element("ID", user->controlId)
        .element("MobileNo", user->simNumber)
        .element("isCrew", user->type == UserType::Crew ? "1" : "2")
        .element("FullName", user->fullName());
    if (!user->statusCode.empty()) xml.element("statusCode", user->statusCode);
    if (!user->fleetCode.empty()) xml.element("fleetCode", user->fleetCode);
    return Response::xml(xml.finish());
}

Response SignInService::validateSimCode(const Request& request)
{
    const std::string& simNumber = request.params.require("simCardNumber");
    const std::string& code = request.params.require("code");
    const auto challenge = context_.store.claimSimAttempt(simNumber, context_.clock.now(), kMaxGuesses);
    if (!challenge) return verdict("SimValidation", "EXPIRED");
    if (!Secrets::matchesDigest(code, challenge->codeHash)) return verdict("SimValidation", "INVALID");
    const auto user = context_.store.userBySim(simNumber);
    if (!user) return verdict("SimValidation", "EXPIRED");  // the person was removed while signing in
    // The code stays good for its life: after a declined privacy policy the app confirms it
    // again. Each confirmation ends the session the code gave before, so one code holds one.
    return Response::xml(XmlWriter("SimValidation")
                             .element("response", "VALID")
                             .element("session_token", sessions_.issue(user->controlId, challenge->codeHash))
                             .finish());
}

Response SignInService::resendCode(const Request& request)
{
    const std::string& simNumber = request.params.require("sim_number");
    const std::int64_t now = context_.clock.now();
    const auto pending = context_.store.simChallenge(simNumber);
    if (!pending || pending->startedAt <= now - kSignInWindowSeconds)
        throw HttpError(409, std::string(kNoSignInWaiting));
    // startedAt is passed on unchanged, so a resend cannot lengthen the sign-in. When no code goes
    // out, the challenge read above tells why: used-up resends mean signing in again (409), a code
    // under 60 seconds old means waiting (429), and what remains is put down to the daily limit
    // (429).
    if (issueCode(simNumber, pending->startedAt)) return verdict("ResendCode", "SENT");
    if (pending->resends >= kMaxResends) throw HttpError(409, std::string(kNoSignInWaiting));
    const bool tooSoon = pending->issuedAt > now - kResendIntervalSeconds;
    throw HttpError(429, std::string(tooSoon ? kResendTooSoon : kTooManyCodes));
}

Response SignInService::validatePin(const Request& request)
{
    const User user = People::bySim(context_.store, request.params.require("simsource"));
    const std::string& pin = request.params.require("pin");
    if (!checkGuarded(std::string(Accounts::kPinChecks), user.controlId, pin, user.pinHash))
        return verdict("PinValidation", "false");
    // Both updatePin and the reload purchase ask People::hasRecentPin, so this mark opens them for
    // a while after a right PIN.
    context_.store.markPinVerified(user.controlId, context_.clock.now());
    return verdict("PinValidation", "true");
}

Response SignInService::updatePin(const Request& request)
{
    const User user = People::bySim(context_.store, request.params.require("simsource"));
    const std::string& pin = request.params.require("pincode");
    // Refusals are answers the app shows; an error status would read there as a lost connection.
    if (!isFourDigits(pin)) return refusal("UpdatePIN", kNewPinNotFourDigits);
    if (pin == context_.settings.defaultPin) return refusal("UpdatePIN", kNewPinIsDefault);
    // The change names no old PIN, so it is open only right after an accepted PIN check.
    if (!People::hasRecentPin(user, context_.clock.now())) return refusal("UpdatePIN", People::kPinCheckExpired);
    context_.store.setPinHash(user.controlId, context_.hasher.hash(pin));
    return verdict("UpdatePIN", "true");
}

}  // namespace velmora
