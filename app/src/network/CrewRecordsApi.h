#pragma once
// The crew-records service: operation names and query parameter names. Every operation is a
// GET of VRDSAPIURL + its name, sent with a full address.

#include <string_view>

namespace CrewRecordsApi {

// Where the service lies under the server root; VRDSAPIURL is the root followed by this.
inline constexpr std::string_view BasePath = "QuorlinVRDSWebAPI/API/MobileApp/";

inline constexpr std::string_view GetUsernamePassword = "GetUsernamePassword";
inline constexpr std::string_view GetValidateSimCardWithCode = "GetValidateSimCardWithCode";
inline constexpr std::string_view MobileAppResendCode = "MobileAppResendCode";
inline constexpr std::string_view GetValidatePIN = "GetValidatePIN";
inline constexpr std::string_view UpdatePIN = "UpdatePIN";
inline constexpr std::string_view GetPayrollInfo = "GetPayrollInfo";
inline constexpr std::string_view GetAllotmentInfo = "GetAllotmentInfo";
inline constexpr std::string_view GetPDOS = "GetPDOS";
inline constexpr std::string_view GetFinalBriefInfo = "GetFinalBriefInfo";
inline constexpr std::string_view GetJoinInfo = "GetJoinInfo";
inline constexpr std::string_view GetPEME = "GetPEME";
inline constexpr std::string_view GetDocumentCrewInfo = "GetDocumentCrewInfo";
inline constexpr std::string_view GetDocumentList = "GetDocumentList";
inline constexpr std::string_view GetTravelInfo = "GetTravelInfo";
inline constexpr std::string_view GetTravelInfoList = "GetTravelInfoList";
// These two take the SIM number as their one query parameter `simsource`.
inline constexpr std::string_view GetUSVISABrf = "GetUSVISABrf";
inline constexpr std::string_view GetUSVISAInt = "GetUSVISAInt";
inline constexpr std::string_view GetMonthlyLoadTrans = "GetMonthlyLoadTrans";
inline constexpr std::string_view GetAllotteeWithSim = "GetAllotteeWithSim";
inline constexpr std::string_view GetCrewAllotteeInfo = "GetCrewAllotteeInfo";

namespace Param {
inline constexpr std::string_view Username = "Username";
inline constexpr std::string_view Password = "Password";
inline constexpr std::string_view simCardNumber = "simCardNumber";
inline constexpr std::string_view code = "code";
inline constexpr std::string_view sim_number = "sim_number";
inline constexpr std::string_view simsource = "simsource";  // always the user's SIM number
inline constexpr std::string_view pin = "pin";
inline constexpr std::string_view pincode = "pincode";
inline constexpr std::string_view kin_control_id = "kin_control_id";
inline constexpr std::string_view controlID = "controlID";
inline constexpr std::string_view lastName = "lastName";
inline constexpr std::string_view firstName = "firstName";
inline constexpr std::string_view middleName = "middleName";
inline constexpr std::string_view idNumber = "idNumber";
inline constexpr std::string_view kinControlID = "kinControlID";
inline constexpr std::string_view isCrew = "isCrew";
}  // namespace Param

}  // namespace CrewRecordsApi
