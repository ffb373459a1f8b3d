/*
 * Looks people up and checks what they may do: an unknown person or a missing PIN check ends in an
 * HttpError, while hasRecentPin and linked answer yes or no.
 */
#include "services/rules/People.h"

#include "http/HttpError.h"

namespace velmora {

User People::bySim(Store& store, const std::string& simNumber)
{
    auto user = store.userBySim(simNumber);
    if (!user) throw HttpError(404, "unknown SIM number");
    return *user;
}

User People::byControlId(Store& store, const std::string& controlId)
{
    auto user = store.userByControlId(controlId);
    if (!user) throw HttpError(404, "unknown control id");
    return *user;
}

bool People::hasRecentPin(const User& user, std::int64_t now)
{
    // 0 means no check is on record. A PIN accepted at 1000 still counts at 1300 but not at 1301.
    return user.pinVerifiedAt != 0 && now - user.pinVerifiedAt <= kPinGrantSeconds;
}

void People::requireRecentPin(const User& user, std::int64_t now)
{
    if (!hasRecentPin(user, now)) throw HttpError(403, "confirm your PIN first");
}

bool People::linked(Store& store, const std::string& controlIdA, const std::string& controlIdB)
{
    // Either id may be the kin, so both orders are tried.
    for (const auto& [kin, crew] : {std::pair{controlIdA, controlIdB}, std::pair{controlIdB, controlIdA}}) {
        const auto relation = store.relationOfKin(kin);
        if (relation && relation->crewControlId == crew) return true;
    }
    return false;
}

}  // namespace velmora
