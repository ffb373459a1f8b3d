// Normalisation throughput for large answers, against a bare pugixml parse of the same XML
// answer measured in the same run. Goal: normalising costs at most 3 times the bare parse.
// The allocator runs with the app's settings (platform::applyAllocatorSettings, as both hosts
// apply them at start-up): what comes back from the system as page faults in the app is paid
// here too. "faults" counts them per iteration.

#include "network/AnswerNormaliser.h"
#include "platform/AllocatorSettings.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <pugixml.hpp>

#include <string>

namespace {

const bool kAppAllocator = (platform::applyAllocatorSettings(), true);

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Bytes and page faults per iteration, for a loop that ran between `faultsBefore` and now.
void report(benchmark::State& state, std::size_t bytes, long faultsBefore)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(minorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}

constexpr std::size_t kTargetSize = 1 << 20;

struct Article {
    std::string title, date, body, image;
};

Article article(std::size_t n)
{
    const std::string id = std::to_string(n);
    return {"Fleet notice " + id, "2024-03-" + std::to_string(1 + n % 28) + "T08:30:00",
            "Crew members joining vessel " + id +
                " must complete the pre-departure seminar & medical examination before the "
                "scheduled sign-on date. Bring your seafarer's book, passport and visa.",
            "uploads/news/" + id + ".jpg"};
}

// A news answer as a server sends it as XML: indented, with a default namespace.
std::string xmlAnswer()
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<response xmlns=\"http://tempuri.org/\">\n  <news>\n";
    for (std::size_t n = 0; out.size() < kTargetSize; ++n) {
        const Article a = article(n);
        std::string body = a.body;
        body.replace(body.find('&'), 1, "&amp;");
        out += "    <item>\n      <id>" + std::to_string(n) + "</id>\n      <title>" + a.title +
               "</title>\n      <entry_date>" + a.date + "</entry_date>\n      <body>" + body +
               "</body>\n      <image_url>" + a.image + "</image_url>\n    </item>\n";
    }
    return out + "  </news>\n</response>\n";
}

// The same answer as JSON; the repeated "item" members become repeated elements.
std::string jsonAnswer()
{
    std::string out = "{\"news\":{";
    for (std::size_t n = 0; out.size() < kTargetSize; ++n) {
        const Article a = article(n);
        if (n > 0) out += ',';
        out += "\"item\":{\"id\":" + std::to_string(n) + ",\"title\":\"" + a.title + "\",\"entry_date\":\"" + a.date +
               "\",\"body\":\"" + a.body + "\",\"image_url\":\"" + a.image + "\"}";
    }
    return out + "}}";
}

void normalise(benchmark::State& state, const std::string& answer)
{
    const long faults = minorFaults();
    for (auto _ : state) benchmark::DoNotOptimize(AnswerNormaliser::normalise(answer));
    report(state, answer.size(), faults);
}

void BM_NormaliseJson(benchmark::State& state)
{
    static const std::string answer = jsonAnswer();
    normalise(state, answer);
}

void BM_NormaliseXml(benchmark::State& state)
{
    static const std::string answer = xmlAnswer();
    normalise(state, answer);
}

// The reference: what reading the XML answer costs at the least.
void BM_BareParseXml(benchmark::State& state)
{
    static const std::string answer = xmlAnswer();
    const long faults = minorFaults();
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(answer.data(), answer.size()));
    }
    report(state, answer.size(), faults);
}

BENCHMARK(BM_NormaliseJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormaliseXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParseXml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
