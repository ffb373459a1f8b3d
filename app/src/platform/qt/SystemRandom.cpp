#include "platform/qt/SystemRandom.h"

namespace platform {

namespace {

// The whole state from the OS entropy source: one 32-bit seed would give every install one of
// only 2^32 sequences, and ids drawn from them (a message's client id) would repeat.
std::mt19937_64 seeded()
{
    std::random_device source;
    std::seed_seq seeds{source(), source(), source(), source(), source(), source(), source(), source()};
    return std::mt19937_64(seeds);
}

}  // namespace

SystemRandom::SystemRandom() : engine_(seeded()) {}

double SystemRandom::next()
{
    // The top 53 bits scaled by 2^-53: never 1.0, which std::uniform_real_distribution can
    // return through rounding.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace platform
