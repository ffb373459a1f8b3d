// The metrics page's pieces: the exposition format, requests counted by route and status, and the
// store's health check with its time limit.
#include "metrics/MetricsText.h"
#include "metrics/RequestMetrics.h"
#include "services/ops/StoreHealth.h"
#include "support/Exposition.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace velmora::test {
namespace {

using std::chrono::microseconds;

// Checks metrics output by writing it and parsing it back: MetricsText produces the page,
// Exposition reads it, and values are then looked up by name and labels. The second test feeds
// Exposition broken pages, so that an empty problem list in the other tests means something. The
// last test drives StoreHealth with probes of its own, including one that hangs until the test
// lets it go.
TEST(MetricsText, WritesHistogramsCumulativeToInfinityAndEscapesLabels)
{
    LatencyHistogram histogram;
    for (const auto took : {microseconds(300), microseconds(2000), microseconds(20'000'000)}) histogram.record(took);
    MetricsText out;
    // The family header must be written before its samples, since the checker reports a sample
    // without HELP and TYPE.
    out.family("t_seconds", "histogram", "Help with a \\ and a\nline feed.");
    out.histogram("t_seconds", {{"route", "a\"b\\c\nd"}}, histogram.snapshot());
    const std::string& text = out.text();

    EXPECT_NE(text.find("# HELP t_seconds Help with a \\\\ and a\\nline feed.\n# TYPE t_seconds histogram\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("t_seconds_bucket{route=\"a\\\"b\\\\c\\nd\",le=\"0.0005\"} 1\n"), std::string::npos) << text;
    const Exposition page(text);
    EXPECT_TRUE(page.problems().empty()) << page.problems().front();
    const std::map<std::string, std::string> route{{"route", "a\"b\\c\nd"}};
    auto bucket = [&](const char* le) {
        auto labels = route;
        labels["le"] = le;
        return page.value("t_seconds_bucket", labels);
    };
    // 0.0003 s falls under the 0.0005 bound and 0.002 s under 0.0025; 20 s is past 10 and shows
    // only in +Inf. As buckets are cumulative, the counts read 1, 1, 2, 2, 3.
    EXPECT_EQ(bucket("0.0005"), 1);
    EXPECT_EQ(bucket("0.001"), 1);
    EXPECT_EQ(bucket("0.0025"), 2);
    EXPECT_EQ(bucket("10"), 2);
    EXPECT_EQ(bucket("+Inf"), 3);
    EXPECT_EQ(page.value("t_seconds_count", route), 3);
    // 0.0003 + 0.002 + 20 = 20.0023 seconds.
    EXPECT_DOUBLE_EQ(page.value("t_seconds_sum", route), 20.0023);
}

TEST(MetricsText, TheCheckerFindsBrokenPages)
{
    const struct {
        const char* page;
        const char* problem;
    } cases[] = {
        {"x 1\n", "no HELP and TYPE before: x 1"},
        {"# HELP x h\n# TYPE x counter\nx{a=\"b\\q\"} 1\n", "bad escape"},
        {"# HELP h h\n# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"+Inf\"} 1\nh_sum 1\nh_count 1\n",
         "h: buckets not rising and cumulative"},
        {"# HELP h h\n# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_sum 1\nh_count 1\n",
         "h: the last bucket is not +Inf"},
        {"# HELP h h\n# TYPE h histogram\nh_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count 1\n",
         "h: _count differs from the +Inf bucket"},
    };
    for (const auto& c : cases) {
        const Exposition page(c.page);
        // ASSERT, because front() on an empty list would be undefined.
        ASSERT_FALSE(page.problems().empty()) << c.page;
        EXPECT_NE(page.problems().front().find(c.problem), std::string::npos) << page.problems().front();
    }
}

TEST(RequestMetrics, CountsByRouteAndStatusWithEverythingElseAsOther)
{
    RequestMetrics metrics({"/kdxmobileapi/api/news/getall", "/images/"});
    metrics.record(metrics.slot("/kdxmobileapi/api/news/getall"), 200, microseconds(100));
    metrics.record(metrics.slot("/kdxmobileapi/api/news/getall"), 200, microseconds(100));
    metrics.record(metrics.slot("/kdxmobileapi/api/news/getall"), 401, microseconds(100));
    metrics.record(metrics.slot("/images/"), 299, microseconds(100));
    metrics.record(metrics.slot("/no/such/route"), 404, microseconds(100));
    MetricsText out;
    metrics.write(out);
    const Exposition page(out.text());
    ASSERT_TRUE(page.problems().empty()) << page.problems().front();
    const auto requests = [&](const char* route, const char* code) {
        return page.value("velmora_http_requests_total", {{"route", route}, {"code", code}});
    };
    EXPECT_EQ(requests("/kdxmobileapi/api/news/getall", "200"), 2);
    EXPECT_EQ(requests("/kdxmobileapi/api/news/getall", "401"), 1);
    EXPECT_EQ(requests("/images/", "other"), 1) << "a status outside the list";
    EXPECT_EQ(requests("other", "404"), 1) << "a path no route serves";
    // The duration count is kept per route over its statuses: two 200s and one 401 make 3.
    EXPECT_EQ(page.value("velmora_http_request_duration_seconds_count", {{"route", "/kdxmobileapi/api/news/getall"}}),
              3);
}

TEST(StoreHealth, SaysYesOnlyForAProbeThatAnswersWithinTheLimit)
{
    EXPECT_TRUE(StoreHealth([] {}).healthy());
    EXPECT_FALSE(StoreHealth([] { throw std::runtime_error("database is gone"); }).healthy());

    // A probe that hangs until released: checks say no within the limit, and yes once it answers.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the probe runs on another thread: healthy() must return while the probe still
    // waits.
    std::atomic<int> probes{0};
    StoreHealth health(
        [&] {
            ++probes;
            released.wait();
        },
        std::chrono::milliseconds(50));
    // The first check starts the probe and gives up after 50 ms; the second finds it still hanging
    // and gives up as well.
    EXPECT_FALSE(health.healthy());
    EXPECT_FALSE(health.healthy());
    EXPECT_EQ(probes.load(), 1) << "checks wait for the hanging probe instead of starting more";
    // The checks before this are EXPECT, not ASSERT, so a failed one still lets the test get here
    // and free the probe before the locals it refers to go out of scope.
    release.set_value();
    EXPECT_TRUE(health.healthy());
}

}  // namespace
}  // namespace velmora::test
