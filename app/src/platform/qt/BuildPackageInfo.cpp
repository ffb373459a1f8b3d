/*
 * Reports the package version from a macro fixed at build time.
 */
#include "platform/qt/BuildPackageInfo.h"

#include "PackageVersion.h"

namespace platform {

std::string BuildPackageInfo::version() const
{
    return VELMORA_PACKAGE_VERSION;
}

}  // namespace platform
