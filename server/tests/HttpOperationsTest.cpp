// Every operation's main path over HTTP: the elements the app reads, in the order it reads them.
#include "support/HttpClient.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The operations are spread over two roots. Their paths, and the element names in the answers, are
// written with the mixed case the app uses.
const std::string kVrds = "/QuorlinVRDSWebAPI/API/MobileApp/";
const std::string kKdx = "/KDXMobileAPI/";
// These numbers do more than fill the query: the test also looks up by them whom to sign in.
const std::string kCrewSim = "09171234567";
const std::string kAllotteeSim = "09281234567";
// The demo crew member still has the factory-default PIN; the allottee Maria too.
const std::string kDefaultPin = "1234";

using Names = std::vector<std::string>;

// One row of the tables below: a request and the shape its answer must have. Only element names
// are compared, so the seed's values can change without touching the tables.
struct OperationCase {
    std::string path;
    // May be empty for operations that take no parameters.
    std::map<std::string, std::string> params;
    std::string pinSim;  // the PIN check that must come first, if any
    std::string list;    // "": the root holds the fields; ".": the root holds the items; else the list element
    // The exact children in order; an extra, missing or moved element fails the case.
    Names fields;
};

// The cases share one server instead of starting one each, which is fine as long as they do not
// change what another case reads. A case that writes belongs in a fixture with a server of its
// own, such as HttpContent.
class HttpOperations : public ::testing::TestWithParam<OperationCase> {
protected:
    // Runs before the first case of a suite. Each instantiation below is a suite of its own, so
    // each gets its own server.
    static void SetUpTestSuite() { server_ = new TestServer(); }
    static void TearDownTestSuite() { delete server_; }
    static TestServer* server_;
};
// A static member needs this definition outside the class; it stays null until the suite is set
// up.
TestServer* HttpOperations::server_ = nullptr;

TEST_P(HttpOperations, AnswersTheElementsTheAppReadsInOrder)
{
    const auto& c = GetParam();
    // Signed in as the person whose SIM number the case names, else as the crew member.
    const auto simsource = c.params.find("simsource");
    // Without a SIM number in the case, or with one nobody has, this is empty and the crew member
    // 10021 is used.
    const auto person = simsource == c.params.end() ? std::nullopt : server_->store().userBySim(simsource->second);
    // Some records are personal, so the token has to belong to the person the query names.
    HttpClient client(server_->port(), server_->tokenFor(person ? person->controlId : "10021"));
    // Sent through the same client and before the operation itself, which would otherwise lack the
    // PIN check it asks for.
    if (!c.pinSim.empty()) {
        const auto pin =
            client.get(kVrds + "GetValidatePIN?" + HttpClient::query({{"simsource", c.pinSim}, {"pin", kDefaultPin}}));
        // The result of the check is in the answer's text, so the status alone would not show a
        // wrong PIN. Stopping here keeps that from looking like a fault of the operation.
        ASSERT_EQ(XmlAnswer(pin.body).text("response"), "true");
    }
    const auto reply = client.get(c.path + "?" + HttpClient::query(c.params));
    // The body is printed on failure, since it carries the server's reason.
    ASSERT_EQ(reply.status, 200) << reply.body;
    const XmlAnswer answer(reply.body);
    ASSERT_TRUE(answer.ok()) << reply.body;
    // No list: the root's own children are the fields, and there is nothing to loop over.
    if (c.list.empty()) {
        EXPECT_EQ(XmlAnswer::childNames(answer.root()), c.fields);
        return;
    }
    // If the named list is missing, the holder is an empty node without children, and the check
    // for items below fails.
    const auto holder = c.list == "." ? answer.root() : answer.root().child(c.list.c_str());
    const auto items = XmlAnswer::children(holder);
    // Without this an empty list would pass, as the loop below would have nothing to compare.
    ASSERT_FALSE(items.empty()) << reply.body;
    // Every item is checked, not just the first, so an element left out when its value is missing
    // shows up too.
    for (const auto& item : items) EXPECT_EQ(XmlAnswer::childNames(item), c.fields) << item.name();
}

// Payroll and allotment are the two that ask for a PIN first, each with its own person's number.
// GetAllotteeWithSim appears twice because its answer has two shapes: the SIM details for 20031,
// and a reason in their place for 20033.
INSTANTIATE_TEST_SUITE_P(
    CrewRecords, HttpOperations,
    ::testing::Values(
        OperationCase{kVrds + "GetPayrollInfo",
                      {{"simsource", kCrewSim}},
                      kCrewSim,
                      "",
                      {"PayrollDate", "GrossAmount", "DeductionAmount", "NetAmount", "ForexRate"}},
        OperationCase{kVrds + "GetAllotmentInfo",
                      {{"simsource", kAllotteeSim}},
                      kAllotteeSim,
                      "",
                      {"AllotmentPeriod", "AllotteeName", "Amount", "DepositedDate"}},
        OperationCase{kVrds + "GetPDOS", {{"simsource", kCrewSim}}, "", "", {"SeminarDate", "SeminarTime", "Venue"}},
        OperationCase{kVrds + "GetPEME", {{"simsource", kCrewSim}}, "", "", {"PEMEMESSAGE", "Clinic", "ExamDate"}},
        OperationCase{kVrds + "GetFinalBriefInfo", {{"simsource", kCrewSim}}, "", "", {"Schedule", "CrewName"}},
        OperationCase{kVrds + "GetJoinInfo", {{"simsource", kCrewSim}}, "", "", {"JoinDate", "Port", "Vessel"}},
        OperationCase{
            kVrds + "GetDocumentCrewInfo",
            {{"simsource", kCrewSim}},
            "",
            "",
            {"CrewName", "Rank", "Vessel", "Principal", "DocumentStatus", "CompletedDocuments", "LastUpdated"}},
        OperationCase{kVrds + "GetDocumentList",
                      {{"simsource", kCrewSim}},
                      "",
                      ".",
                      {"DocumentType", "DocumentName", "DocumentNumber", "ExpiryDate", "Status"}},
        OperationCase{kVrds + "GetTravelInfo",
                      {{"simsource", kCrewSim}},
                      "",
                      "",
                      {"DepartureDate", "Origin", "Destination", "TravelAgent"}},
        OperationCase{kVrds + "GetTravelInfoList",
                      {{"simsource", kCrewSim}},
                      "",
                      ".",
                      {"Status", "FlightNumber", "DepartureAirport", "ArrivalAirport", "DepartureTime"}},
        OperationCase{
            kVrds + "GetUSVISABrf", {{"simsource", kCrewSim}}, "", "", {"ScheduleDate", "ScheduleTime", "Venue"}},
        OperationCase{
            kVrds + "GetUSVISAInt", {{"simsource", kCrewSim}}, "", "", {"ScheduleDate", "ScheduleTime", "Venue"}},
        OperationCase{kVrds + "GetMonthlyLoadTrans",
                      {{"simsource", kCrewSim}},
                      "",
                      ".",
                      {"TransactionDate", "Amount", "NumberLoaded", "Status"}},
        OperationCase{kVrds + "GetAllotteeWithSim",
                      {{"kin_control_id", "20031"}},
                      "",
                      "",
                      {"KinControlID", "FullName", "sim_number", "Relation"}},
        OperationCase{kVrds + "GetAllotteeWithSim", {{"kin_control_id", "20033"}}, "", "", {"KinControlID", "Reason"}},
        OperationCase{
            kVrds + "GetCrewAllotteeInfo",
            {{"controlID", "10021"},
             {"lastName", ""},
             {"firstName", ""},
             {"middleName", ""},
             {"idNumber", ""},
             {"kinControlID", ""},
             {"isCrew", "False"}},
            "",
            ".",
            {"Relation", "ControlID", "KinControlID", "FullName", "CrewFirstName", "CrewMiddleName", "CrewLastName"}}));

// No case here names a SIM number, so all are sent as the crew member 10021. Where the items sit
// differs by operation: feeds wrap them in a named list, with a capital in Help, while modules and
// subscriptions put them directly under the root.
INSTANTIATE_TEST_SUITE_P(
    Content, HttpOperations,
    ::testing::Values(
        OperationCase{kKdx + "api/modules/getmodules",
                      {{"is_crew", "1"}},
                      "",
                      ".",
                      {"id", "mobile_app_module", "for_subscriber", "requires_pin"}},
        OperationCase{kKdx + "api/system/checkupdates",
                      {{"recipient_control_id", "10021"}},
                      "",
                      "",
                      {"new_message_count", "app_version", "privacy_policy_version", "latest_news", "latest_promotion",
                       "careers_count"}},
        OperationCase{kKdx + "api/greetings/getall", {{"page_number", "0"}}, "", "greetings", {"id", "content"}},
        OperationCase{kKdx + "API/system/getPrivacyPolicy", {}, "", "", {"content", "version"}},
        OperationCase{
            kKdx + "api/news/getall", {{"page_number", "0"}}, "", "news", {"title", "entry_date", "body", "image_url"}},
        OperationCase{kKdx + "api/promotions/getall",
                      {{"page_number", "0"}},
                      "",
                      "promotions",
                      {"title", "entry_date", "description", "image_url"}},
        OperationCase{kKdx + "api/careers/getall",
                      {{"page_number", "0"}},
                      "",
                      "careers",
                      {"title", "entry_date", "description", "image_url"}},
        OperationCase{kKdx + "api/links/getall", {{"page_number", "0"}}, "", "links", {"title", "link", "image_url"}},
        OperationCase{
            kKdx + "API/help/getAll", {{"page_number", "0"}}, "", "Help", {"title", "entry_date", "body", "image_url"}},
        OperationCase{kKdx + "api/mercavo/getall",
                      {{"category", "HOME & LIVING"}},
                      "",
                      "mercavo",
                      {"description", "price", "link", "image_url"}},
        OperationCase{kKdx + "api/subscriptions/getsubscriptions",
                      {{"control_id", "10021"}},
                      "",
                      ".",
                      {"id", "subscriber_id", "name", "status", "sim_number", "monthly_load_plan", "lock_in_period"}},
        OperationCase{kKdx + "api/subscriptions/getlockinperiod", {}, "", ".", {"id", "lock_in_period"}},
        OperationCase{kKdx + "api/subscriptions/getloadplan", {}, "", ".", {"id", "load_plan"}},
        OperationCase{kKdx + "api/subscriptions/gethandsets",
                      {{"load_plan_id", "6"}},
                      "",
                      ".",
                      {"id", "title", "price", "link", "image_url"}}));

// Each test gets a server of its own, because one of them adds news and a message that would shift
// what the others see.
class HttpContent : public ::testing::Test {
protected:
    TestServer server_;
};

TEST_F(HttpContent, ModuleListsPerUserTypeCarryTheirIdsAndDividers)
{
    HttpClient client(server_.port(), server_.tokenFor("10021"));
    // Joins id and name as in "6:Payslip", so a single comparison covers both and a right name
    // with a wrong id is caught.
    const auto names = [&](const std::string& type) {
        std::vector<std::string> out;
        const XmlAnswer answer(client.get(kKdx + "api/modules/getmodules?is_crew=" + type).body);
        for (auto module : XmlAnswer::children(answer.root()))
            out.push_back(std::string(module.child("id").text().as_string()) + ":" +
                          module.child("mobile_app_module").text().as_string());
        return out;
    };
    // 1 asks for the crew's list and 2 for the allottees'; another value such as 3 is refused at
    // the end of the test.
    const auto crew = names("1");
    const auto allottee = names("2");
    // Dividers come as ordinary modules with id 0, and the list starts with one.
    EXPECT_EQ(crew.front(), "0:=modules_divider=");
    // Looks only for presence, not for order. The ids must match exactly: the same entry has
    // different ones per user type, such as News and Updates with 1 here and 21 for allottees, and
    // an id may be negative.
    for (const char* expected :
         {"6:Payslip", "1:News and Updates", "2:Promotions", "-1:Careers", "3:Messenger", "33:Log Out"})
        EXPECT_NE(std::find(crew.begin(), crew.end(), expected), crew.end()) << expected;
    for (const char* expected : {"26:Allotment Info", "21:News and Updates", "23:Messenger", "36:Log Out"})
        EXPECT_NE(std::find(allottee.begin(), allottee.end(), expected), allottee.end()) << expected;
    EXPECT_EQ(client.get(kKdx + "api/modules/getmodules?is_crew=3").status, 400);
}

TEST_F(HttpContent, EveryFeedAndCataloguePictureLoadsFromTheServerRoot)
{
    // Built without a token: feeds, catalogue and pictures must load for someone who is not signed
    // in.
    HttpClient client(server_.port());
    std::vector<std::string> addresses;
    // Each feed is paired with the name of the element that wraps its items.
    for (const auto& [path, list] : {std::pair{"api/news/getall?page_number=0", "news"},
                                     std::pair{"api/promotions/getall?page_number=0", "promotions"},
                                     std::pair{"api/links/getall?page_number=0", "links"}}) {
        const XmlAnswer answer(client.get(kKdx + path).body);
        // The feeds give addresses without a leading slash, so one is put in front to request them
        // from the root.
        for (auto item : XmlAnswer::children(answer.root().child(list)))
            addresses.push_back("/" + std::string(item.child("image_url").text().as_string()));
    }
    // Shop and handset pictures are server paths with backslashes; the app drops the first piece.
    for (const auto& path : {std::string("api/mercavo/getall?category=FASHION"),
                             std::string("api/subscriptions/gethandsets?load_plan_id=9")}) {
        const XmlAnswer answer(client.get(kKdx + path).body);
        // The shop wraps its items in an element and the handsets sit directly under the root, so
        // one loop can serve both once the holder is found.
        const auto holder = answer.root().child("mercavo") ? answer.root().child("mercavo") : answer.root();
        for (auto item : XmlAnswer::children(holder)) {
            std::string url = item.child("image_url").text().as_string();
            // The leading backslash becomes the leading slash of the request path after the
            // replacement, so nothing needs to be added here.
            ASSERT_EQ(url.front(), '\\');
            std::replace(url.begin(), url.end(), '\\', '/');
            addresses.push_back(url);
        }
    }
    // Keeps the loop below from passing on an empty list, should the feeds come back without
    // items.
    ASSERT_GT(addresses.size(), 10u);
    for (const auto& address : addresses) {
        const auto picture = client.get(address);
        EXPECT_EQ(picture.status, 200) << address;
        // The type matters as well as the status: an error page sent with 200 would fail here.
        EXPECT_TRUE(picture.contentType == "image/jpeg" || picture.contentType == "image/png") << address;
    }
    // Decoded, the path would step out of the picture folder to demo.json. It is refused as a bad
    // request, unlike the missing picture below, which is simply not found.
    EXPECT_EQ(client.get("/images/..%2Fdemo.json").status, 400);
    EXPECT_EQ(client.get("/images/news/missing.jpg").status, 404);
}

TEST_F(HttpContent, UpdateCountersFollowNewContentAndWaitingMessages)
{
    // The counters are read as the allottee 20031, while the crew member linked to her writes the
    // message.
    HttpClient client(server_.port(), server_.tokenFor("20031"));
    HttpClient crew(server_.port(), server_.tokenFor("10021"));
    // Asks anew on each call, so the two results can be compared.
    const auto counters = [&] {
        return XmlAnswer(client.get(kKdx + "api/system/checkupdates?recipient_control_id=20031").body);
    };
    const auto before = counters();
    // Goes into the store of the running server; the counter has to follow without a restart.
    server_.store().addEntry("news", "", Entry{"", Fields{{"title", "Port strike ends"}}});
    crew.get(kKdx + "api/messenger/pushmessage?" +
             HttpClient::query({{"sender_control_id", "10021"}, {"recipient_control_id", "20031"}, {"message", "Hi"}}));
    const auto after = counters();
    // Measured as a difference from the first reading, so the test holds whatever number of news
    // items and messages the seed has.
    EXPECT_EQ(std::stoi(after.text("latest_news")), std::stoi(before.text("latest_news")) + 1);
    EXPECT_EQ(std::stoi(after.text("new_message_count")), std::stoi(before.text("new_message_count")) + 1);
    // Nothing was added to the careers, so a counter that moved here would be counting other
    // content.
    EXPECT_EQ(after.text("careers_count"), before.text("careers_count"));
}

}  // namespace
}  // namespace velmora::test
