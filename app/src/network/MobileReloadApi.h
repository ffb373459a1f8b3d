#pragma once
// The mobile-reload service: its one operation and its query parameter names.

#include <string_view>

namespace MobileReloadApi {

// Under APIBASE; MOBILERELOADAPIURL is APIBASE followed by this, sent as a full address.
inline constexpr std::string_view VerifyLoadRequest = "MobileReloadAPI/API/MobileReload/VerifyLoadRequest";

namespace Param {
inline constexpr std::string_view srcMobileNumbers = "srcMobileNumbers";
inline constexpr std::string_view AmountToLoad = "AmountToLoad";
inline constexpr std::string_view NumberToLoad = "NumberToLoad";
inline constexpr std::string_view varRRN = "varRRN";
inline constexpr std::string_view IsFromApp = "IsFromApp";
}  // namespace Param

}  // namespace MobileReloadApi
