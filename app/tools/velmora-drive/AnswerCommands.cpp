// velmora-drive's measure of answer normalisation inside the running app: the same process,
// heap and allocator settings that normalise every server answer, not a benchmark's.
//
//   normalise-stats FILE N [XML]   normalises the answer in FILE N times and, in turns, parses
//                            XML (the same answer as XML; FILE itself when not given) as bare
//                            XML N times; prints the medians, their ratio and the page faults
//                            of each per run:
//                            normalise-stats n=N normalise_ms=X parse_ms=Y ratio=R
//                            normalise_faults=A parse_faults=B
#include "Driver.h"

#include "network/AnswerNormaliser.h"

#include <sys/resource.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Where results go so that the work is not optimised away.
volatile std::size_t sink = 0;

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Timing {
    std::vector<double> ms;
    long faults = 0;

    template <typename Work>
    void run(Work work)
    {
        const long before = minorFaults();
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        faults += minorFaults() - before;
    }
    double median()
    {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
};

std::string readAnswer(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DriveFailure("normalise-stats: cannot read '" + path + "'");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const bool registered = [] {
    Driver::registerCommand("normalise-stats", [](Driver&, const std::string& args) {
        std::istringstream in(args);
        std::string path, referencePath;
        int n = 0;
        if (!(in >> path >> n) || n <= 0) throw DriveFailure("usage: normalise-stats FILE N [XML], got '" + args + "'");
        in >> referencePath;
        const std::string answer = readAnswer(path);
        const std::string reference = referencePath.empty() ? answer : readAnswer(referencePath);
        Timing normalise, parse;
        for (int i = 0; i < n; ++i) {
            normalise.run([&] { sink = AnswerNormaliser::normalise(answer).size(); });
            parse.run([&] {
                pugi::xml_document document;
                sink = document.load_buffer(reference.data(), reference.size()) ? 1 : 0;
            });
        }
        const double normaliseMs = normalise.median(), parseMs = parse.median();
        std::cout << std::fixed << std::setprecision(3) << "normalise-stats n=" << n << " normalise_ms=" << normaliseMs
                  << " parse_ms=" << parseMs << " ratio=" << normaliseMs / parseMs
                  << " normalise_faults=" << normalise.faults / n << " parse_faults=" << parse.faults / n << std::endl;
    });
    return true;
}();

}  // namespace
