#pragma once

#include "platform/Services.h"

namespace platform {

// The version the build declares (the CMake project version).
class BuildPackageInfo : public PackageInfo {
public:
    std::string version() const override;
};

}  // namespace platform
