// The commands of velmora-drive that measure the running app: frame times, the time a command
// takes until its frame is painted, and the process's resident memory. Benchmarks read them;
// tests never do.
#include "Driver.h"
#include "platform/display/Element.h"
#include "platform/display/Stage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One display frame as a phone pays it: the tick and the painting of its result.
double timeFrame(Driver& d)
{
    const auto start = Clock::now();
    d.frames(1);
    d.host().render();
    return millisecondsSince(start);
}

// The value at `share` of the sorted times, by the nearest rank.
double rank(const std::vector<double>& sorted, double share)
{
    const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(at, 1, sorted.size()) - 1];
}

// N frames; with a target, a finger held on its centre moves by (DX, DY) over them, so the
// frames are those of a drag.
std::vector<double> frameTimes(Driver& d, const std::string& args)
{
    std::istringstream in(args);
    std::string count, target;
    double dx = 0, dy = 0;
    in >> count >> target >> dx >> dy;
    const int n = positiveNumber(count, "frame count for frame-stats N");
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(n));
    if (target.empty()) {
        for (int i = 0; i < n; ++i) times.push_back(timeFrame(d));
        return times;
    }
    const auto b = d.resolve(target).boundsIn(nullptr);
    const platform::Point from{b.x + b.width / 2, b.y + b.height / 2};
    auto& stage = d.host().stage();
    stage.injectPress(from);
    for (int i = 1; i <= n; ++i) {
        stage.injectMove({from.x + dx * i / n, from.y + dy * i / n});
        times.push_back(timeFrame(d));
    }
    stage.injectRelease({from.x + dx, from.y + dy});
    d.frames(1);
    return times;
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    throw DriveFailure("no VmRSS line in /proc/self/status");
}

const bool registered = [] {
    // frame-stats N [TARGET DX DY]: N frames, each ticked and painted (dragging TARGET by DX DY
    // when given); prints their median, p99 and max.
    Driver::registerCommand("frame-stats", [](Driver& d, const std::string& a) {
        std::vector<double> times = frameTimes(d, a);
        const auto n = times.size();
        std::sort(times.begin(), times.end());
        std::cout << std::fixed << std::setprecision(3) << "frame-stats n=" << n << " median_ms=" << rank(times, 0.5)
                  << " p99_ms=" << rank(times, 0.99) << " max_ms=" << times.back() << std::endl;
    });
    // timed COMMAND...: runs the command with the frames it drives and paints the frame it
    // leaves, so "timed tap X" is the time from the tap to its first frame on screen.
    Driver::registerCommand("timed", [](Driver& d, const std::string& a) {
        if (a.empty()) throw DriveFailure("usage: timed COMMAND...");
        const auto start = Clock::now();
        d.execute(a);
        d.host().render();
        std::cout << std::fixed << std::setprecision(3) << "timed ms=" << millisecondsSince(start) << std::endl;
    });
    Driver::registerCommand(
        "rss", [](Driver&, const std::string&) { std::cout << "rss kb=" << residentKilobytes() << std::endl; });
    return true;
}();

}  // namespace
