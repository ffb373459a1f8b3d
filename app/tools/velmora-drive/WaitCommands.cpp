// The commands of velmora-drive that let real time pass: the messenger's pulls may be held
// open by the server, so a script that waits for a message waits for a state, not for quiet.
#include "Driver.h"
#include "Globals.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A display's pace, so that frame-counted work (the messenger's checks) runs as on a phone.
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

double seconds(const std::string& text, const char* what)
{
    try {
        std::size_t used = 0;
        const double v = std::stod(text, &used);
        if (used == text.size() && v >= 0) return v;
    } catch (const std::exception&) {
    }
    throw DriveFailure(std::string("expected seconds for ") + what + ", got '" + text + "'");
}

// Runs frames at the display's pace until `done` holds or `limit` seconds have passed; gives
// whether it held.
template <typename Done>
bool paceUntil(Driver& d, double limit, Done done)
{
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    auto next = Clock::now();
    while (!done()) {
        if (Clock::now() >= end) return false;
        d.frames(1);
        next += kFramePeriod;
        std::this_thread::sleep_until(next);
    }
    return true;
}

std::string firstValue(const std::string& statement)
{
    const auto rows = Globals::executeSQL(statement, "");
    if (rows.empty() || rows.front().columns().empty()) return "";
    return rows.front().columns().front().second.value_or("");
}

const bool registered = [] {
    // run-seconds S: S seconds of frames at the display's pace.
    Driver::registerCommand("run-seconds", [](Driver& d, const std::string& a) {
        paceUntil(d, seconds(a, "run-seconds S"), [] { return false; });
    });
    // await-sql S VALUE STATEMENT: frames at the display's pace until the statement's first
    // value is VALUE; fails after S seconds with the value it had, else prints when it held.
    Driver::registerCommand("await-sql", [](Driver& d, const std::string& a) {
        std::istringstream in(a);
        std::string limit, expected;
        in >> limit >> expected;
        std::string statement;
        std::getline(in >> std::ws, statement);
        if (statement.empty()) throw DriveFailure("usage: await-sql SECONDS VALUE STATEMENT");
        if (!paceUntil(d, seconds(limit, "await-sql"), [&] { return firstValue(statement) == expected; }))
            throw DriveFailure("expected \"" + expected + "\" from '" + statement + "' within " + limit + " s, got \"" +
                               firstValue(statement) + "\"");
        // The wall-clock time it held, so a script can time a delivery from another process.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::cout << "await-sql held at_ms=" << std::chrono::duration_cast<std::chrono::milliseconds>(now).count()
                  << std::endl;
    });
    return true;
}();

}  // namespace
