// Applications, their multipart picture uploads read back from disk, the cash-out payment
// and the mobile reload.
#include "services/rules/People.h"
#include "support/HttpClient.h"
#include "support/MultipartBody.h"
#include "support/TestServer.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace velmora::test {
namespace {

// Drives the subscription and reload endpoints of a running test server over HTTP and checks both
// the reply and what the server kept: picture files on disk, the stored subscription, the
// transaction list. The refusal tests start from a form or body that is accepted and change one
// thing, so a refusal can be put down to that change. The fixture gives each test its own server
// and a client signed in as 10021; within a test, later calls depend on what earlier ones stored,
// so their order matters.
const std::string kSubscriptions = "/KDXMobileAPI/api/subscriptions/";
const std::string& kBoundary = MultipartBody::kBoundary;
const std::string& kJpeg = MultipartBody::kJpeg;

// Binary mode keeps the picture bytes as they are. A missing file reads as an empty string, so the
// comparison in the test fails instead of an exception ending it.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HttpSubscriptions : public ::testing::Test {
protected:
    // The baseline form, which the first test sends and gets a 200 for. With for_delivery at
    // "false" the contact and address fields may be empty.
    std::map<std::string, std::string> application()
    {
        return {{"control_id", "10021"},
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
    }
    HttpReply subscribe(const std::map<std::string, std::string>& form)
    {
        return client_.get(kSubscriptions + "subscribe?" + HttpClient::query(form));
    }
    HttpReply upload(const std::string& operation, const std::string& body)
    {
        return client_.post(kSubscriptions + operation, MultipartBody::kContentType, body);
    }

    // client_ takes its port and token from server_, so server_ must be declared first; on
    // destruction the client then goes before the server.
    TestServer server_;
    HttpClient client_{server_.port(), server_.tokenFor("10021")};
};

TEST_F(HttpSubscriptions, ApplicationIdComesFirstAndItsPicturesAreStoredUnderIt)
{
    const auto reply = subscribe(application());
    ASSERT_EQ(reply.status, 200) << reply.body;
    // Read by position, not by element name: a field put before the id would send the uploads
    // below to the wrong application.
    const std::string id = XmlAnswer::children(XmlAnswer(reply.body).root()).at(0).text().as_string();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(upload("UploadSalaryCertificate", MultipartBody::build({{"id", id}}, "file", kJpeg)).status, 200);
    ASSERT_EQ(upload("UploadLatestContract", MultipartBody::build({{"id", id}}, "file", kJpeg + "2")).status, 200);
    EXPECT_EQ(readFile(server_.uploads() / id / "salary_certificate.jpg"), kJpeg);
    EXPECT_EQ(readFile(server_.uploads() / id / "latest_contract.jpg"), kJpeg + "2");
    // The app may send the same picture twice; the last one stands.
    ASSERT_EQ(upload("UploadSalaryCertificate", MultipartBody::build({{"id", id}}, "file", kJpeg + "3")).status, 200);
    EXPECT_EQ(readFile(server_.uploads() / id / "salary_certificate.jpg"), kJpeg + "3");
    const XmlAnswer list(client_.get(kSubscriptions + "getsubscriptions?control_id=10021").body);
    EXPECT_EQ(XmlAnswer::children(list.root()).back().child("status").text().as_string(),
              std::string("PENDING APPROVAL"));
}

TEST_F(HttpSubscriptions, ApplicationsThatDoNotHoldTogetherAreRefused)
{
    // Each map overrides a field of the accepted form and stands beside the status it must lead
    // to. The 403 cases both use id 20041, the 400 cases carry a value that does not fit the
    // subscriber, the offer or the rest of the form.
    const std::vector<std::pair<std::map<std::string, std::string>, int>> cases = {
        {{{"subscriber_id", "20041"}}, 403},     // another crew member's allottee
        {{{"sim_number", "09999999999"}}, 400},  // not the subscriber's SIM
        {{{"monthly_load_plan_id", "42"}}, 400},
        {{{"contract_duration", "7"}}, 400},
        {{{"handset_id", "6"}}, 400},       // offered for 9 months, not 6
        {{{"for_delivery", "true"}}, 400},  // delivery without an address
        {{{"fund_source_id", "20041"}}, 403},
    };
    for (const auto& [changes, status] : cases) {
        auto form = application();
        for (const auto& [name, value] : changes) form[name] = value;
        EXPECT_EQ(subscribe(form).status, status) << changes.begin()->first;
    }
    // An absent field differs from an empty one: the baseline sends zip_code empty and is
    // accepted, here the key is gone and the answer is 400.
    auto missing = application();
    missing.erase("zip_code");
    EXPECT_EQ(subscribe(missing).status, 400);
}

// kJpeg with its frame header claiming 60000 x 60000 pixels.
std::string hugeJpegHeader()
{
    std::string bytes = kJpeg;
    const auto frame = bytes.find("\xFF\xC0");
    // After the FF C0 marker come two length bytes and one precision byte, so the height lies at
    // offsets 5 and 6 and the width at 7 and 8, high byte first. 0xEA60 is 60000. The rest stays
    // as in kJpeg, so the file is small while its header claims 3.6 billion pixels.
    bytes[frame + 5] = bytes[frame + 7] = '\xEA';
    bytes[frame + 6] = bytes[frame + 8] = '\x60';
    return bytes;
}

TEST_F(HttpSubscriptions, BrokenOrForeignUploadsAreRefused)
{
    // Id 1 is a seeded subscription, so the refusals below come from the body, apart from the
    // cases that alter the id itself.
    const std::string good = MultipartBody::build({{"id", "1"}}, "file", kJpeg);
    // A malformed form gives 400, a file that is no usable JPEG 415, and an unknown id 404. The
    // second case cuts off the opening delimiter, which is two dashes, the boundary and a line
    // break, hence size() + 4.
    const std::vector<std::pair<std::string, int>> bodies = {
        {good.substr(0, good.size() - 4), 400},                           // no closing boundary
        {"--wrong\r\n" + good.substr(kBoundary.size() + 4), 400},         // starts with another boundary
        {MultipartBody::build({{"id", "1"}}, "picture", kJpeg), 400},     // no part named "file"
        {MultipartBody::build({}, "file", kJpeg), 400},                   // no id
        {MultipartBody::build({{"id", "1"}}, "file", "GIF89a..."), 415},  // not a JPEG
        {MultipartBody::build({{"id", "1"}}, "file", "\xFF\xD8\xFF\xE0 not coded"), 415},  // only its first bytes
        {MultipartBody::build({{"id", "1"}}, "file", kJpeg.substr(0, kJpeg.size() * 2 / 3)), 415},  // cut short
        {MultipartBody::build({{"id", "1"}}, "file", hugeJpegHeader()), 415},    // past the largest size
        {MultipartBody::build({{"id", "999"}}, "file", kJpeg), 404},             // no such application
        {MultipartBody::build({{"id", "1"}, {"id", "2"}}, "file", kJpeg), 400},  // repeated field
    };
    for (const auto& [body, status] : bodies)
        EXPECT_EQ(upload("UploadSalaryCertificate", body).status, status) << body.substr(0, 60);
    EXPECT_EQ(client_.post(kSubscriptions + "UploadSalaryCertificate", "application/json", "{}").status, 415);
    // After the whole run there is no directory for subscription 1, so a refused upload leaves
    // nothing behind, not even an empty folder.
    EXPECT_FALSE(std::filesystem::exists(server_.uploads() / "1"));
}

TEST_F(HttpSubscriptions, CashOutIsTakenOnceForASubscriptionWaitingForPayment)
{
    // Seeded subscription 1 waits for payment; 2 is active.
    const auto cashier = [&](const std::string& id, const std::string& orNumber) {
        return upload("CashOutPayment",
                      MultipartBody::build({{"id", id}, {"cash_out_payment_method", "true"}, {"or_number", orNumber}},
                                           "bank_deposit", kJpeg));
    };
    EXPECT_EQ(cashier("1", "Enter OR #  here").status, 400) << "the placeholder is no OR number";
    EXPECT_EQ(cashier("2", "OR-5531").status, 409);
    ASSERT_EQ(cashier("1", "OR-5531").status, 200);
    EXPECT_EQ(readFile(server_.uploads() / "1" / "bank_deposit.jpg"), kJpeg);
    // The first payment moved the subscription out of waiting, so a second one meets a conflict,
    // and the stored OR number below is still the first.
    EXPECT_EQ(cashier("1", "OR-5532").status, 409);
    const auto stored = server_.store().subscription(1);
    EXPECT_EQ(stored->status, "PAYMENT UNDER REVIEW");
    EXPECT_EQ(stored->orNumber, "OR-5531");
}

TEST_F(HttpSubscriptions, ReloadAnswersWithTextAndRecordsTheTransaction)
{
    const std::string vrds = "/QuorlinVRDSWebAPI/API/MobileApp/";
    const auto load = [&](const std::string& amount, const std::string& number) {
        return client_.get("/MobileReloadAPI/API/MobileReload/VerifyLoadRequest?" +
                           HttpClient::query({{"srcMobileNumbers", "09171234567"},
                                              {"AmountToLoad", amount},
                                              {"NumberToLoad", number},
                                              {"varRRN", std::string(28, '7')},
                                              {"IsFromApp", "true"}}));
    };
    // Without a recent PIN check the buyer is told so in words, and nothing is bought.
    const auto expired = [&] {
        // The refusal comes as status 200 with a sentence in the body, so the status alone does
        // not tell whether a load was bought.
        const auto reply = load("200", "09281234567");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, People::kPinCheckExpired);
    };
    expired();
    ASSERT_EQ(client_.get(vrds + "GetValidatePIN?simsource=09171234567&pin=1234").status, 200);
    // Works only because the PIN check just before grants the number a limited time; the clock
    // step at the end lets that run out.
    const auto bought = load("500", "09281234567");
    ASSERT_EQ(bought.status, 200);
    EXPECT_EQ(bought.contentType.rfind("text/plain", 0), 0u);
    EXPECT_NE(bought.body.find("P500"), std::string::npos);
    EXPECT_EQ(load("250", "09281234567").status, 400);
    const auto refused = load("200", "1234567890a");
    EXPECT_EQ(refused.status, 200);
    EXPECT_NE(refused.body.find("not an 11-digit"), std::string::npos);
    const XmlAnswer history(client_.get(vrds + "GetMonthlyLoadTrans?simsource=09171234567").body);
    const auto newest = XmlAnswer::children(XmlAnswer::children(history.root()).front());
    // The newest transaction comes first. It is still the 500 one although two more requests
    // followed, so neither refusal was recorded ahead of it.
    EXPECT_EQ(std::string(newest.at(1).text().as_string()), "500");
    EXPECT_EQ(std::string(newest.at(2).text().as_string()), "09281234567");
    server_.clock().advance(People::kPinGrantSeconds + 1);
    expired();
    const XmlAnswer after(client_.get(vrds + "GetMonthlyLoadTrans?simsource=09171234567").body);
    EXPECT_EQ(XmlAnswer::children(after.root()).size(), XmlAnswer::children(history.root()).size());
}

}  // namespace
}  // namespace velmora::test
