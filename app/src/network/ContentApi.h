#pragma once
// The content and messaging service: paths and query parameter names. Paths are relative to
// APIURL, except the subscription paths marked "full address", which are sent as
// CMSAPIURL + BasePath + path, and the POST uploads, which go through uploadImage.

#include <string_view>

namespace ContentApi {

// Where the service lies under the server root; APIURL is CMSAPIURL followed by this.
inline constexpr std::string_view BasePath = "KDXMobileAPI/";

inline constexpr std::string_view GetModules = "api/modules/getmodules";
// The recipient's control id is appended to this path.
inline constexpr std::string_view CheckUpdatesForRecipient = "api/system/checkupdates?recipient_control_id=";
inline constexpr std::string_view GetGreetings = "api/greetings/getall";
inline constexpr std::string_view GetPrivacyPolicy = "API/system/getPrivacyPolicy";
inline constexpr std::string_view GetNews = "api/news/getall";
inline constexpr std::string_view GetPromotions = "api/promotions/getall?page_number=0";
inline constexpr std::string_view GetCareers = "api/careers/getall?page_number=0";
inline constexpr std::string_view GetLinks = "api/links/getall";
inline constexpr std::string_view GetHelp = "API/help/getAll";
inline constexpr std::string_view GetMercavo = "api/mercavo/getall";
inline constexpr std::string_view PushMessage = "api/messenger/pushmessage";
inline constexpr std::string_view RespondToFleetMessage = "api/messenger/RespondToFleetMessage";
inline constexpr std::string_view PopMessage = "api/messenger/popmessage";
inline constexpr std::string_view GetFleetMessage = "api/messenger/getfleetmessage";
inline constexpr std::string_view GetSubscriptions = "api/subscriptions/getsubscriptions";
inline constexpr std::string_view GetLockInPeriod = "api/subscriptions/getlockinperiod";
inline constexpr std::string_view GetLoadPlan = "api/subscriptions/getloadplan";
inline constexpr std::string_view GetHandsets = "api/subscriptions/gethandsets";
inline constexpr std::string_view Subscribe = "api/subscriptions/subscribe";  // full address
inline constexpr std::string_view UploadSalaryCertificate =
    "api/subscriptions/UploadSalaryCertificate";  // full address, POST
inline constexpr std::string_view UploadLatestContract =
    "api/subscriptions/UploadLatestContract";                                           // full address, POST
inline constexpr std::string_view CashOutPayment = "api/subscriptions/CashOutPayment";  // full address, POST

namespace Param {
inline constexpr std::string_view is_crew = "is_crew";
inline constexpr std::string_view page_number = "page_number";
inline constexpr std::string_view category = "category";
inline constexpr std::string_view sender_control_id = "sender_control_id";
inline constexpr std::string_view recipient_control_id = "recipient_control_id";
inline constexpr std::string_view message = "message";
inline constexpr std::string_view fleet_code = "fleet_code";
inline constexpr std::string_view status_code = "status_code";
inline constexpr std::string_view responded_by = "responded_by";
inline constexpr std::string_view count = "count";
// Delivery exactly once: the app's own id of an upload, the pulled ids it holds now, and how
// long the server may hold a pull that has nothing to give.
inline constexpr std::string_view client_id = "client_id";
inline constexpr std::string_view ack = "ack";
inline constexpr std::string_view wait = "wait";
inline constexpr std::string_view control_id = "control_id";
inline constexpr std::string_view load_plan_id = "load_plan_id";
// The application form of the sign-up wizard, in the order it is sent.
inline constexpr std::string_view subscriber_id = "subscriber_id";
inline constexpr std::string_view sim_number = "sim_number";
inline constexpr std::string_view monthly_load_plan_id = "monthly_load_plan_id";
inline constexpr std::string_view lock_in_period_id = "lock_in_period_id";
inline constexpr std::string_view fund_source_id = "fund_source_id";
inline constexpr std::string_view for_delivery = "for_delivery";
inline constexpr std::string_view contact_person = "contact_person";
inline constexpr std::string_view contact_number = "contact_number";
inline constexpr std::string_view address_line_1 = "address_line_1";
inline constexpr std::string_view address_line_2 = "address_line_2";
inline constexpr std::string_view city = "city";
inline constexpr std::string_view zip_code = "zip_code";
inline constexpr std::string_view handset_id = "handset_id";
inline constexpr std::string_view contract_duration = "contract_duration";
// Form fields of the uploads.
inline constexpr std::string_view id = "id";
inline constexpr std::string_view cash_out_payment_method = "cash_out_payment_method";
inline constexpr std::string_view or_number = "or_number";
}  // namespace Param

// Form-field names of the uploaded pictures (also the stems of their file names).
namespace File {
inline constexpr std::string_view file = "file";
inline constexpr std::string_view bank_deposit = "bank_deposit";
}  // namespace File

}  // namespace ContentApi
