/*
 * Keeps the console's staff accounts: adding members, checking passwords with a lock-out after too
 * many tries, and turning roles into names and back. Passwords are stored only as hashes, and
 * accounts and counted tries live in the store.
 */
#include "console/StaffAccounts.h"

#include "security/Clock.h"
#include "security/PasswordHasher.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace velmora {

namespace {

// Claiming, clearing and locking must all use this kind, or they would work on different counters.
constexpr std::string_view kGuessKind = "staff";
// The one table behind roleName and parseRole, so both directions agree.
constexpr std::array<std::pair<StaffRole, std::string_view>, 3> kRoles = {{
    {StaffRole::Viewer, "viewer"},
    {StaffRole::Operator, "operator"},
    {StaffRole::Administrator, "administrator"},
}};

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

}  // namespace

// The dummy hash is made once here, for signIn to check against when there is no usable account.
StaffAccounts::StaffAccounts(Store& store, const PasswordHasher& hasher, const Clock& clock)
    : store_(store), hasher_(hasher), clock_(clock), dummyHash_(hasher.hash("no such staff member"))
{
}

StaffMember StaffAccounts::add(const std::string& name, StaffRole role, const std::string& password,
                               const std::function<void(const StaffMember&)>& alongside)
{
    if (name.size() < 2 || name.size() > 64 || !std::all_of(name.begin(), name.end(), isNameCharacter))
        throw std::invalid_argument("a staff name is 2 to 64 letters, digits, dots, dashes or underscores");
    if (password.size() < kMinPasswordSize)
        throw std::invalid_argument("a staff password needs at least " + std::to_string(kMinPasswordSize) +
                                    " characters");
    StaffMember member{0, name, role, hasher_.hash(password), false, clock_.now()};
    // The name check and the insert share one transaction, so no other writer can take the name in
    // between. The id is set before alongside runs, and a throw from either leaves through the
    // transaction.
    store_.inTransaction([&] {
        if (store_.staffByName(name)) throw std::invalid_argument("there is already a staff member named " + name);
        member.id = store_.addStaff(member);
        if (alongside) alongside(member);
    });
    return member;
}

StaffAccounts::SignIn StaffAccounts::signIn(const std::string& name, const std::string& password)
{
    const std::int64_t now = clock_.now();
    // Counted by the name typed, known or not, so a lock-out does not tell which names exist.
    const auto attempt = store_.claimAttempt(std::string(kGuessKind), name, now, kMaxTries);
    // Without a granted attempt the member is not even looked up, so the right password fails too
    // during a lock-out.
    const auto member = attempt ? store_.staffByName(name) : std::nullopt;
    const bool usable = member && !member->disabled;
    // The verify call stands before "&& usable" on purpose: unknown and disabled names cost the
    // same hashing work as real ones, so timing does not give them away.
    const bool matches = hasher_.verify(password, usable ? member->passwordHash : dummyHash_) && usable;
    if (matches) {
        store_.clearAttempts(std::string(kGuessKind), name);
        return SignIn{member, false};
    }
    // The try that reaches kMaxTries sets the lock but is itself still answered as a wrong
    // password; only a refused attempt reports locked.
    if (attempt && *attempt >= kMaxTries) store_.lockOut(std::string(kGuessKind), name, now + kLockSeconds);
    return SignIn{std::nullopt, !attempt};
}

void StaffAccounts::unlock(const std::string& name)
{
    store_.clearAttempts(std::string(kGuessKind), name);
}

std::string_view StaffAccounts::roleName(StaffRole role)
{
    for (const auto& [value, text] : kRoles)
        if (value == role) return text;
    return "unknown";
}

// Matches exactly, so "Operator" with a capital gives no role.
std::optional<StaffRole> StaffAccounts::parseRole(std::string_view name)
{
    for (const auto& [value, text] : kRoles)
        if (text == name) return value;
    return std::nullopt;
}

}  // namespace velmora
