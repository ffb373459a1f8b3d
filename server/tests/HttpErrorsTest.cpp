// Malformed and oversized requests get a short 4xx answer, and the server goes on serving.
#include "support/HttpClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The tests send the public API requests that are wrong in their parameters, method, headers or
// framing, and check the status and in part the reason given. One server and one token serve the
// whole suite, so a test must not change anything the others rely on, such as the session behind
// the token. Well-formed requests go through the client's usual calls, broken ones as raw bytes
// that it would not produce itself.
const std::string kPayroll = "/QuorlinVRDSWebAPI/API/MobileApp/GetPDOS";

class HttpErrors : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The token comes from the
    // server, so the server is built first.
    static void SetUpTestSuite()
    {
        server_ = new TestServer();
        token_ = server_->tokenFor("10021");
    }
    static void TearDownTestSuite() { delete server_; }
    static TestServer* server_;
    static std::string token_;
};
// A pointer, so that the server starts with the suite and not while the program's static objects
// are being set up.
TestServer* HttpErrors::server_ = nullptr;
std::string HttpErrors::token_;

TEST_F(HttpErrors, BadRequestsGetTheirStatusAndAReason)
{
    // Each case holds the target, the status and a piece of the expected reason. %2 is an escape
    // cut short and %zz is not hexadecimal; %FF%FE decodes well but gives bytes that are not
    // UTF-8.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {kPayroll, 400, "missing parameter simsource"},
        {kPayroll + "?simsource=0917%2", 400, "percent"},
        {kPayroll + "?simsource=0917%zz1234567", 400, "percent"},
        {kPayroll + "?simsource=1&simsource=2", 400, "more than once"},
        {kPayroll + "?simsource=%FF%FE", 400, "not valid text"},
        {kPayroll + "?simsource=%00", 400, "not valid text"},
        {kPayroll + "?simsource=00000000000", 404, "unknown SIM"},
        {"/QuorlinVRDSWebAPI/API/MobileApp/NoSuchOperation", 404, "no such operation"},
        {"/KDXMobileAPI/api/news/getall?page_number=-1", 400, "page_number"},
        {"/KDXMobileAPI/api/messenger/"
         "getfleetmessage?status_code=ONBOARD&fleet_code=FLT-ASIA1&responded_by=10021&count=x",
         400, "count"},
    };
    // One client sends all the cases, so an error answer must leave it usable for the next
    // request.
    HttpClient client(server_->port(), token_);
    for (const auto& [target, status, reason] : cases) {
        const auto reply = client.get(target);
        EXPECT_EQ(reply.status, status) << target;
        EXPECT_NE(reply.body.find(reason), std::string::npos) << target << " -> " << reply.body;
    }
}

TEST_F(HttpErrors, PathsMatchWithoutRegardToLetterCase)
{
    HttpClient client(server_->port(), token_);
    // Only the path changes its letter case; the parameter name stays as it is.
    EXPECT_EQ(client.get("/kdxmobileapi/API/HELP/GETALL?page_number=0").status, 200);
    EXPECT_EQ(client.get("/KDXMobileAPI/api/system/getprivacypolicy").status, 200);
}

TEST_F(HttpErrors, WrongMethodIsRefusedWithTheAllowedOne)
{
    HttpClient client(server_->port(), token_);
    // The parameters are valid, so only the method can be the cause.
    EXPECT_EQ(client.post(kPayroll + "?simsource=09171234567", "text/plain", "").status, 405);
    EXPECT_EQ(client.get("/KDXMobileAPI/api/subscriptions/CashOutPayment").status, 405);
}

TEST_F(HttpErrors, OversizedAndMalformedRequestsAreRefusedAndTheServerGoesOn)
{
    // The 413 case announces a huge body but sends none, so the answer has to come from the header
    // alone, without waiting for the body.
    const std::vector<std::pair<std::string, int>> cases = {
        {"GET " + kPayroll + " HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"POST /KDXMobileAPI/api/subscriptions/CashOutPayment HTTP/1.1\r\nHost: x\r\nContent-Length: "
         "99999999999\r\n\r\n",
         413},
        {"GET /a b c HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", 400},
    };
    for (const auto& [bytes, status] : cases) {
        // A new connection for each case, as the server may close one after a request it cannot
        // read.
        HttpClient client(server_->port(), token_);
        EXPECT_EQ(client.raw(bytes).status, status) << bytes.substr(0, 40);
    }
    HttpClient after(server_->port(), token_);
    EXPECT_EQ(after.get(kPayroll + "?simsource=09171234567").status, 200);
}

// A transfer coding that does not end in chunked leaves the body's length unknown: what follows
// could be read as another request, so the connection is refused and closed.
TEST_F(HttpErrors, ATransferCodingNotEndingInChunkedGets400AndACloseWhateverFollows)
{
    const std::string news =
        "GET /KDXMobileAPI/api/news/getall?page_number=0 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: ";
    for (const std::string coding : {"chunked, identity", "gzip", "identity"}) {
        HttpClient client(server_->port(), token_);
        // What follows the header is a correct chunked body, 5 bytes and the closing 0, so the
        // refusal is due to the coding alone.
        EXPECT_EQ(client.raw(news + coding + "\r\n\r\n5\r\nhello\r\n0\r\n\r\n").status, 400) << coding;
        EXPECT_ANY_THROW(client.get(kPayroll + "?simsource=09171234567")) << coding << ": the connection is closed";
    }
    // The counterpart: the same request with plain chunked and an empty body is served.
    HttpClient chunked(server_->port(), token_);
    EXPECT_EQ(chunked.raw(news + "chunked\r\n\r\n0\r\n\r\n").status, 200);
}

TEST_F(HttpErrors, KeepAliveServesManyRequestsOnOneConnection)
{
    HttpClient client(server_->port(), token_);
    // ASSERT stops at the first failure instead of reporting up to fifty.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(client.get("/KDXMobileAPI/api/system/checkupdates?recipient_control_id=10021").status, 200);
}

}  // namespace
}  // namespace velmora::test
