/*
 * Validates people, hashes their passwords and PINs and hands the result to the store. Faults in
 * the input are thrown as std::invalid_argument before anything is written. Setting a new secret
 * also clears the count of wrong guesses for that secret and person.
 */
#include "services/access/Accounts.h"

#include "http/TextCheck.h"
#include "security/PasswordHasher.h"

#include <algorithm>
#include <stdexcept>

namespace velmora {

namespace {

// Accepts ASCII digits only and exactly `size` of them: for size 4, "0042" passes while "42" and
// "12 4" fail.
bool digitsOnly(const std::string& text, std::size_t size)
{
    return text.size() == size && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Accounts::Accounts(Store& store, const PasswordHasher& hasher, std::string defaultPin)
    : store_(store), hasher_(hasher), defaultPin_(std::move(defaultPin))
{
}

void Accounts::check(const User& user)
{
    if (user.controlId.empty()) throw std::invalid_argument("a user needs a control id");
    // The app reserves these ids for the fleet office and its own team contact.
    if (user.controlId == "0" || user.controlId == "100")
        throw std::invalid_argument("control ids 0 and 100 are reserved");
    // A SIM number is optional; one that is given must be complete. Having passed as digits, it
    // needs no place in the text check below.
    if (!user.simNumber.empty() && !digitsOnly(user.simNumber, 11))
        throw std::invalid_argument("SIM number " + user.simNumber + " is not 11 digits");
    for (const auto* text : {&user.controlId, &user.username, &user.firstName, &user.middleName, &user.lastName,
                             &user.fleetCode, &user.statusCode}) {
        if (!TextCheck::isClean(*text))
            throw std::invalid_argument("user " + user.controlId + " holds bytes that are not valid text");
    }
}

std::int64_t Accounts::add(User user, const std::string& password, const std::string& pin)
{
    check(user);
    // The reverse is allowed: a person without a username may lack a password, and an empty hash
    // is then stored.
    if (!user.username.empty() && password.empty())
        throw std::invalid_argument("user " + user.controlId + " has a username but no password");
    const std::string& startPin = pin.empty() ? defaultPin_ : pin;
    // Tests the PIN that will really be used, so a configured default is held to the same form as
    // a given one.
    if (!digitsOnly(startPin, 4)) throw std::invalid_argument("a PIN must be 4 digits");
    user.passwordHash = password.empty() ? std::string() : hasher_.hash(password);
    user.pinHash = hasher_.hash(startPin);
    return store_.addUser(user);
}

void Accounts::setPassword(const std::string& controlId, const std::string& password)
{
    if (password.size() < 6) throw std::invalid_argument("a password needs at least 6 characters");
    if (!store_.setPasswordHash(controlId, hasher_.hash(password)))
        throw std::invalid_argument("no user with control id " + controlId);
    // Reached only once the new hash is stored; an unknown control id leaves the attempts as they
    // were.
    store_.clearAttempts(std::string(kPasswordChecks), controlId);
}

void Accounts::setPin(const std::string& controlId, const std::string& pin)
{
    if (!digitsOnly(pin, 4)) throw std::invalid_argument("a PIN must be 4 digits");
    if (!store_.setPinHash(controlId, hasher_.hash(pin)))
        throw std::invalid_argument("no user with control id " + controlId);
    store_.clearAttempts(std::string(kPinChecks), controlId);
}

}  // namespace velmora
