/*
 * Keeps the one set of installed services that services() hands out and install() replaces.
 */
#include "platform/Services.h"

namespace platform {

namespace {
ServiceSet& installed()
{
    static ServiceSet set;
    return set;
}
}  // namespace

ServiceSet& services()
{
    return installed();
}

void install(ServiceSet set)
{
    installed() = std::move(set);
}

}  // namespace platform
