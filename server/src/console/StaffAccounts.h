#pragma once

#include "store/Store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class Clock;
class PasswordHasher;

// The agency's staff: adding them, their roles, and the password check with its lock-out.
class StaffAccounts {
public:
    static constexpr int kMaxTries = 5;
    static constexpr std::int64_t kLockSeconds = 15 * 60;
    static constexpr std::size_t kMinPasswordSize = 10;

    struct SignIn {
        std::optional<StaffMember> member;  // set when the name and password match an enabled member
        bool locked = false;                // too many wrong passwords for this name just now
    };

    StaffAccounts(Store& store, const PasswordHasher& hasher, const Clock& clock);

    // Throws std::invalid_argument with a reason a person can act on. `alongside` runs in the
    // transaction that adds the member (the audit line of it).
    StaffMember add(const std::string& name, StaffRole role, const std::string& password,
                    const std::function<void(const StaffMember&)>& alongside = {});
    SignIn signIn(const std::string& name, const std::string& password);
    void unlock(const std::string& name);

    static std::string_view roleName(StaffRole role);
    static std::optional<StaffRole> parseRole(std::string_view name);

private:
    Store& store_;
    const PasswordHasher& hasher_;
    const Clock& clock_;
    // Checked against when the name is unknown, disabled or locked, so each answer costs one full check.
    std::string dummyHash_;
};

}  // namespace velmora
