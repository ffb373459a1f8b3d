// Who may call what: every guarded operation refuses a missing token (401) and another
// person's token (403) and serves its own person's (200); the open ones need no token.
#include "services/access/SessionGuard.h"
#include "support/HttpClient.h"
#include "support/MultipartBody.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

#include <cctype>

namespace velmora::test {
namespace {

const std::string kVrds = "/QuorlinVRDSWebAPI/API/MobileApp/";
const std::string kKdx = "/KDXMobileAPI/";
const std::string kCrewSim = "09171234567";      // 10021, crew
const std::string kAllotteeSim = "09281234567";  // 20031, his spouse

using Params = std::map<std::string, std::string>;

struct GuardedCase {
    std::string path;
    Params params;       // the query, or the form fields of an upload
    std::string person;  // whose token is served
    std::string other;   // whose token is refused; empty: the operation names nobody
    std::string pinSim;  // a PIN check the operation needs first, if any
    bool upload = false;
};

HttpReply send(TestServer& server, const GuardedCase& c, const std::string& token)
{
    HttpClient client(server.port(), token);
    if (!c.upload) return client.get(c.path + "?" + HttpClient::query(c.params));
    const std::string part = c.params.contains("or_number") ? "bank_deposit" : "file";
    return client.post(c.path, MultipartBody::kContentType,
                       MultipartBody::build({c.params.begin(), c.params.end()}, part, MultipartBody::kJpeg));
}

class HttpAccess : public ::testing::TestWithParam<GuardedCase> {};

// Test names say the operation: "GetPayrollInfo_2".
std::string caseName(const ::testing::TestParamInfo<GuardedCase>& info)
{
    std::string name = info.param.path.substr(info.param.path.rfind('/') + 1) + "_" + std::to_string(info.index);
    std::erase_if(name, [](unsigned char c) { return !std::isalnum(c) && c != '_'; });
    return name;
}

TEST_P(HttpAccess, NeedsTheTokenOfThePersonItsParametersName)
{
    const auto& c = GetParam();
    TestServer server;
    const auto missing = send(server, c, "");
    EXPECT_EQ(missing.status, 401) << missing.body;
    EXPECT_EQ(missing.body, "Please sign in again.");
    EXPECT_EQ(missing.wwwAuthenticate, "Bearer");
    if (!c.other.empty()) {
        const auto foreign = send(server, c, server.tokenFor(c.other));
        EXPECT_EQ(foreign.status, 403) << c.other << ": " << foreign.body;
    }
    const std::string token = server.tokenFor(c.person);
    if (!c.pinSim.empty()) {
        HttpClient client(server.port(), token);
        const auto pin = client.get(kVrds + "GetValidatePIN?simsource=" + c.pinSim + "&pin=1234");
        ASSERT_EQ(XmlAnswer(pin.body).text("response"), "true");
    }
    const auto own = send(server, c, token);
    EXPECT_EQ(own.status, 200) << own.body;
}

const Params kApplication = {{"control_id", "10021"},
                             {"subscriber_id", "20032"},
                             {"sim_number", "09391234567"},
                             {"monthly_load_plan_id", "2"},
                             {"lock_in_period_id", "2"},
                             {"fund_source_id", "20031"},
                             {"for_delivery", "false"},
                             {"contact_person", ""},
                             {"contact_number", ""},
                             {"address_line_1", ""},
                             {"address_line_2", ""},
                             {"city", ""},
                             {"zip_code", ""},
                             {"handset_id", "0"},
                             {"contract_duration", "6"}};
const Params kFleet = {{"fleet_code", "FLT-ASIA1"}, {"status_code", "ONBOARD"}, {"responded_by", "10021"}};

Params with(Params params, const Params& extra)
{
    params.insert(extra.begin(), extra.end());
    return params;
}

INSTANTIATE_TEST_SUITE_P(
    CrewRecords, HttpAccess,
    ::testing::Values(
        GuardedCase{kVrds + "GetValidatePIN", {{"simsource", kCrewSim}, {"pin", "1234"}}, "10021", "20031", ""},
        GuardedCase{kVrds + "UpdatePIN", {{"simsource", kCrewSim}, {"pincode", "4321"}}, "10021", "20031", kCrewSim},
        GuardedCase{kVrds + "GetPayrollInfo", {{"simsource", kCrewSim}}, "10021", "20031", kCrewSim},
        GuardedCase{kVrds + "GetAllotmentInfo", {{"simsource", kAllotteeSim}}, "20031", "10021", kAllotteeSim},
        GuardedCase{kVrds + "GetPDOS", {{"simsource", kCrewSim}}, "10021", "10022", ""},
        GuardedCase{kVrds + "GetMonthlyLoadTrans", {{"simsource", kCrewSim}}, "10021", "20031", ""},
        GuardedCase{kVrds + "GetAllotteeWithSim", {{"kin_control_id", "20031"}}, "10021", "10022", ""},
        GuardedCase{
            kVrds + "GetCrewAllotteeInfo", {{"controlID", "10021"}, {"kinControlID", ""}}, "10021", "20031", ""},
        GuardedCase{
            kVrds + "GetCrewAllotteeInfo", {{"controlID", ""}, {"kinControlID", "20031"}}, "20031", "10021", ""},
        GuardedCase{"/MobileReloadAPI/API/MobileReload/VerifyLoadRequest",
                    {{"srcMobileNumbers", kCrewSim},
                     {"AmountToLoad", "200"},
                     {"NumberToLoad", "09281234567"},
                     {"varRRN", std::string(28, '7')},
                     {"IsFromApp", "true"}},
                    "10021",
                    "20031",
                    kCrewSim}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    ContentAndMessages, HttpAccess,
    ::testing::Values(
        GuardedCase{kKdx + "api/modules/getmodules", {{"is_crew", "1"}}, "10021", "", ""},
        GuardedCase{kKdx + "api/system/checkupdates", {{"recipient_control_id", "10021"}}, "10021", "20031", ""},
        GuardedCase{kKdx + "api/messenger/pushmessage",
                    {{"sender_control_id", "10021"}, {"recipient_control_id", "20031"}, {"message", "hi"}},
                    "10021",
                    "20031",
                    ""},
        GuardedCase{kKdx + "api/messenger/popmessage", {{"recipient_control_id", "20031"}}, "20031", "10021", ""},
        GuardedCase{kKdx + "api/messenger/getfleetmessage", with(kFleet, {{"count", "0"}}), "10021", "10022", ""},
        GuardedCase{kKdx + "api/messenger/RespondToFleetMessage", with(kFleet, {{"message", "ready"}}), "10021",
                    "10022", ""}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Subscriptions, HttpAccess,
    ::testing::Values(
        GuardedCase{kKdx + "api/subscriptions/getsubscriptions", {{"control_id", "10021"}}, "10021", "20031", ""},
        GuardedCase{kKdx + "api/subscriptions/subscribe", kApplication, "10021", "10022", ""},
        GuardedCase{kKdx + "api/subscriptions/UploadSalaryCertificate", {{"id", "1"}}, "10021", "10022", "", true},
        GuardedCase{kKdx + "api/subscriptions/UploadLatestContract", {{"id", "1"}}, "10021", "20031", "", true},
        GuardedCase{kKdx + "api/subscriptions/CashOutPayment",
                    {{"id", "1"}, {"cash_out_payment_method", "true"}, {"or_number", "OR-1"}},
                    "10021",
                    "10022",
                    "",
                    true}),
    caseName);

class HttpAccessRules : public ::testing::Test {
protected:
    TestServer server_;
};

TEST_F(HttpAccessRules, OpenOperationsNeedNoTokenAndIgnoreABadOne)
{
    const std::vector<std::pair<std::string, int>> open = {
        {kVrds + "GetUsernamePassword?Username=nobody&Password=x", 200},
        {kVrds + "GetValidateSimCardWithCode?simCardNumber=" + kCrewSim + "&code=12345", 200},
        {kVrds + "MobileAppResendCode?sim_number=" + kCrewSim, 409},  // no sign-in waiting: refused on its own grounds
        {kKdx + "API/system/getPrivacyPolicy", 200},
        {kKdx + "api/greetings/getall?page_number=0", 200},
        {kKdx + "api/news/getall?page_number=0", 200},
        {kKdx + "api/promotions/getall?page_number=0", 200},
        {kKdx + "api/careers/getall?page_number=0", 200},
        {kKdx + "api/links/getall?page_number=0", 200},
        {kKdx + "API/help/getAll?page_number=0", 200},
        {kKdx + "api/mercavo/getall?category=FASHION", 200},
        {kKdx + "api/subscriptions/getlockinperiod", 200},
        {kKdx + "api/subscriptions/getloadplan", 200},
        {kKdx + "api/subscriptions/gethandsets?load_plan_id=6", 200},
        {"/images/news/news-typhoon-advisory.jpg", 200},
    };
    for (const std::string token : {"", "not-a-session"}) {
        HttpClient client(server_.port(), token);
        for (const auto& [target, status] : open)
            EXPECT_EQ(client.get(target).status, status) << target << " with token '" << token << "'";
    }
}

TEST_F(HttpAccessRules, OnlyABearerHeaderWithALiveTokenSignsIn)
{
    const std::string token = server_.tokenFor("10021");
    const std::string path = kKdx + "api/system/checkupdates?recipient_control_id=10021";
    const std::vector<std::pair<std::string, int>> headers = {
        {"Bearer " + token, 200},
        {"bearer " + token, 200},  // the scheme's name is case-insensitive
        {"Bearer " + std::string(64, '0'), 401},
        {"Basic " + token, 401},
        {"Bearer", 401},
        {token, 401},
        {"Bearer " + token + "x", 401},
    };
    for (const auto& [header, status] : headers) {
        const auto reply = server_.router().handle("GET", path, "", header, "");
        EXPECT_EQ(reply.status, status) << header;
        EXPECT_EQ(reply.wwwAuthenticate, status == 401 ? "Bearer" : "") << header;
    }
    server_.store().deleteSessionsOf("10021");
    EXPECT_EQ(server_.router().handle("GET", path, "", "Bearer " + token, "").status, 401) << "revoked";
}

TEST_F(HttpAccessRules, ARelationMayBeNamedOnlyWhereTheRuleAllowsIt)
{
    HttpClient crew(server_.port(), server_.tokenFor("10021"));
    const std::vector<std::pair<std::string, int>> cases = {
        {kVrds + "GetAllotteeWithSim?kin_control_id=20031", 200},  // his allottee
        {kVrds + "GetAllotteeWithSim?kin_control_id=20041", 403},  // another crew member's
        {kKdx + "api/messenger/pushmessage?sender_control_id=10021&recipient_control_id=20041&message=hi", 403},
        {kKdx + "api/system/checkupdates?recipient_control_id=20031", 403},  // a relation, but not himself
        {kKdx + "api/system/checkupdates?recipient_control_id=99999", 404},  // names nobody
    };
    for (const auto& [target, status] : cases) EXPECT_EQ(crew.get(target).status, status) << target;
}

TEST(SessionGuardRules, EveryRouteNeedsARuleAndEveryRuleARoute)
{
    TestServer server;
    Sessions sessions(server.store(), server.clock());
    const SessionGuard guard(server.store(), sessions);
    auto routes = server.router().routeKeys();
    EXPECT_NO_THROW(guard.requireRulesFor(routes));
    routes.push_back("/kdxmobileapi/api/new/operation");
    EXPECT_THROW(guard.requireRulesFor(routes), std::logic_error);
    routes.pop_back();
    routes.pop_back();
    EXPECT_THROW(guard.requireRulesFor(routes), std::logic_error);
}

}  // namespace
}  // namespace velmora::test
