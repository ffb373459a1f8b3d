// Answers go gzip-compressed when the request allows gzip and the body is large enough to gain,
// and decompress to exactly the plain answer; small answers and pictures go as they are.
#include "support/HttpClient.h"
#include "support/TestServer.h"

#include "http/AnswerEncoding.h"
#include "store/Store.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

const std::string kNews = "/KDXMobileAPI/api/news/getall?page_number=0";

std::string gunzip(const std::string& packed)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    EXPECT_EQ(result, Z_STREAM_END) << "a whole gzip stream";
    return out;
}

class HttpCompression : public ::testing::Test {
protected:
    // News with long bodies: the first page becomes an XML answer of several kB.
    HttpCompression()
    {
        for (int i = 0; i < 4; ++i)
            server_.store().addEntry("news", "",
                                     Entry{"", Fields{{"title", "Port notice " + std::to_string(i)},
                                                      {"entry_date", "2024-05-0" + std::to_string(i + 1)},
                                                      {"body", kLongBody},
                                                      {"image_url", ""}}});
    }
    static inline const std::string kLongBody = [] {
        std::string body;
        for (int i = 0; i < 12; ++i)
            body += "Crew change at the anchorage is moved to the next tide; launches leave the pier at 0600. ";
        return body;
    }();
    TestServer server_;
    HttpClient client_{server_.port(), server_.tokenFor("10021")};
};

TEST_F(HttpCompression, ALargeXmlAnswerIsCompressedExactlyWhenTheRequestAllowsGzip)
{
    const auto plain = client_.get(kNews);
    ASSERT_EQ(plain.status, 200);
    ASSERT_GE(plain.body.size(), 2 * AnswerEncoding::kMinimumBytes) << "the fixture needs a large answer";
    EXPECT_EQ(plain.contentEncoding, "");
    EXPECT_EQ(plain.vary, "Accept-Encoding") << "caches keep the plain and the packed form apart";

    const std::vector<std::pair<std::string, bool>> cases = {
        {"gzip", true},   {"deflate, gzip, br", true}, {"GZip;Q=0.5", true},       {"x-gzip", true},
        {"*", true},      {"deflate", false},          {"gzip;q=0", false},        {"gzip; q=0.000, deflate", false},
        {"*;q=0", false}, {"gzip;q=0, *", false},      {"gzip;q=nonsense", false}, {"identity", false},
    };
    for (const auto& [accepted, packed] : cases) {
        const auto reply = client_.get(kNews, {{"Accept-Encoding", accepted}});
        EXPECT_EQ(reply.status, 200) << accepted;
        EXPECT_EQ(reply.vary, "Accept-Encoding") << accepted;
        EXPECT_EQ(reply.contentType, plain.contentType) << accepted;
        if (packed) {
            EXPECT_EQ(reply.contentEncoding, "gzip") << accepted;
            EXPECT_LT(reply.body.size(), plain.body.size() / 2) << accepted;
            EXPECT_EQ(gunzip(reply.body), plain.body) << accepted;
        } else {
            EXPECT_EQ(reply.contentEncoding, "") << accepted;
            EXPECT_EQ(reply.body, plain.body) << accepted;
        }
    }
}

TEST_F(HttpCompression, SmallAnswersAndPicturesGoAsTheyAre)
{
    const std::vector<std::string> targets = {
        "/KDXMobileAPI/api/subscriptions/getlockinperiod",  // a few hundred bytes of XML
        "/images/news/news-typhoon-advisory.jpg",
    };
    for (const auto& target : targets) {
        const auto plain = client_.get(target);
        const auto asked = client_.get(target, {{"Accept-Encoding", "gzip"}});
        ASSERT_EQ(asked.status, 200) << target;
        EXPECT_EQ(asked.contentEncoding, "") << target;
        EXPECT_EQ(asked.body, plain.body) << target;
    }
    EXPECT_GE(client_.get(targets[1]).body.size(), AnswerEncoding::kMinimumBytes) << "the picture is large enough";
    EXPECT_LT(client_.get(targets[0]).body.size(), AnswerEncoding::kMinimumBytes) << "the answer is small";
}

}  // namespace
}  // namespace velmora::test
