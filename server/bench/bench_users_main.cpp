// velmora-bench-users: adds COUNT crew members, each with one allottee, to a store through the
// store's own API and signs each of them in, so the benchmark can spread its requests over many
// distinct people. Prints one line a pair: crew control id, allottee control id, their tokens.
#include "security/Clock.h"
#include "security/PasswordHasher.h"
#include "security/Secrets.h"
#include "services/access/Sessions.h"
#include "store/StoreFactory.h"

#include <charconv>
#include <iostream>
#include <string>

namespace {

using namespace velmora;

// Far from the demo seed's ids, so the bench people never meet the demo ones.
constexpr long kFirstCrewId = 7000000;
constexpr long kFirstKinId = 8000000;
// One transaction per batch keeps the load fast without one transaction holding the store for long.
constexpr long kBatch = 500;

User benchUser(long controlId, UserType type, const std::string& hash)
{
    User user;
    user.controlId = std::to_string(controlId);
    user.type = type;
    user.firstName = "BENCH";
    user.lastName = user.controlId;
    user.fleetCode = "FLT-BENCH";
    user.statusCode = "ONBOARD";
    // No username: nobody signs in with a password; the sessions are issued below.
    user.passwordHash = hash;
    user.pinHash = hash;
    return user;
}

}  // namespace

int main(int argc, char** argv)
{
    long count = 0;
    if (argc != 3 ||
        std::from_chars(argv[2], argv[2] + std::char_traits<char>::length(argv[2]), count).ec != std::errc() ||
        count < 1) {
        std::cerr << "usage: velmora-bench-users sqlite:FILE|postgresql://... COUNT\n";
        return 2;
    }
    try {
        const auto store = StoreFactory::open(argv[1], 1);
        const SystemClock clock;
        Sessions sessions(*store, clock);
        // Nobody knows this secret; the hash only fills the column.
        const std::string hash = PasswordHasher(PasswordHasher::Cost::Minimal).hash(Secrets::token());
        for (long from = 0; from < count; from += kBatch) {
            store->inTransaction([&] {
                for (long i = from; i < std::min(count, from + kBatch); ++i) {
                    const User crew = benchUser(kFirstCrewId + i, UserType::Crew, hash);
                    const User kin = benchUser(kFirstKinId + i, UserType::Allottee, hash);
                    store->addUser(crew);
                    store->addUser(kin);
                    store->addRelation(Relation{crew.controlId, kin.controlId, "SPOUSE"});
                    std::cout << crew.controlId << ' ' << kin.controlId << ' ' << sessions.issue(crew.controlId) << ' '
                              << sessions.issue(kin.controlId) << '\n';
                }
            });
        }
    } catch (const std::exception& failure) {
        std::cerr << "velmora-bench-users: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
