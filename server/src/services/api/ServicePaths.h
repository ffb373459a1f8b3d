#pragma once
// Where each service's operations live under the server root, in one place for the services
// that answer them and for the access rules that guard them.

#include <string>
#include <string_view>

namespace velmora::ServicePaths {

inline constexpr std::string_view kCrewRecords = "/QuorlinVRDSWebAPI/API/MobileApp/";
inline constexpr std::string_view kContent = "/KDXMobileAPI/";
inline constexpr std::string_view kMessenger = "/KDXMobileAPI/api/messenger/";
inline constexpr std::string_view kSubscriptions = "/KDXMobileAPI/api/subscriptions/";
inline constexpr std::string_view kReload = "/MobileReloadAPI/API/MobileReload/";

inline std::string under(std::string_view base, std::string_view operation)
{
    return std::string(base).append(operation);
}

}  // namespace velmora::ServicePaths
