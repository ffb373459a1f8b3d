#pragma once

#include "store/Store.h"

#include <string>
#include <string_view>

namespace velmora {

class PasswordHasher;

// Creating people and setting their secrets; shared by the seed and the admin tool.
// Secrets are hashed here and exist in the clear nowhere else.
class Accounts {
public:
    // The wrong-guess limits of the two secrets, per control id.
    static constexpr std::string_view kPasswordChecks = "password";
    static constexpr std::string_view kPinChecks = "pin";

    Accounts(Store& store, const PasswordHasher& hasher, std::string defaultPin);

    // `password` is needed when the user has a username; an empty `pin` means the factory default.
    std::int64_t add(User user, const std::string& password, const std::string& pin);
    void setPassword(const std::string& controlId, const std::string& password);
    void setPin(const std::string& controlId, const std::string& pin);

    // Throws std::invalid_argument with the reason when the user cannot be stored.
    static void check(const User& user);

private:
    Store& store_;
    const PasswordHasher& hasher_;
    std::string defaultPin_;
};

}  // namespace velmora
