/*
 * Plays a script against an app running in a headless host. Each line read by run goes to execute,
 * which expands variables, splits the command name from its arguments and calls the handler found
 * in a shared table. Other files fill that table from static initialisers, and their handlers get
 * the Driver back to advance frames, find elements or run a further line. Failures travel as
 * exceptions up to run, which stops at the first one. A restart replaces the host, so references
 * into the old one must not be kept across it.
 */
#include "Driver.h"

#include "Globals.h"
#include "Main.h"
#include "Targets.h"
#include "platform/display/Stage.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

// The options are kept because restart builds the next host from them.
Driver::Driver(platform::HostOptions options) : options_(std::move(options))
{
    startApp();
}

Driver::~Driver() = default;

// The table is a local static so that it exists at the first registration, whichever file's
// initialisers run first.
std::map<std::string, Driver::Command>& Driver::commands()
{
    static std::map<std::string, Command> table;
    return table;
}

// Registering a name again replaces the earlier handler without notice.
void Driver::registerCommand(const std::string& name, Command command)
{
    commands()[name] = std::move(command);
}

int positiveNumber(const std::string& text, const std::string& what)
{
    try {
        std::size_t used = 0;
        const int v = std::stoi(text, &used);
        // stoi accepts a numeric prefix, so the length check is what refuses "12x", where used is
        // 2 of 3. Text that is no number, or is too large for int, throws and ends at the same
        // DriveFailure below.
        if (used == text.size() && v > 0) return v;
    } catch (const std::exception&) {
    }
    throw DriveFailure("expected a positive " + what + ", got '" + text + "'");
}

void Driver::startApp()
{
    host_ = std::make_unique<platform::HeadlessHost>(options_);
    host_->start(&Main::start);
    frames(1);
}

void Driver::restart()
{
    // The old host must go before the globals are reset and a new one is made. Left to the
    // assignment in startApp, it would still be alive while its successor is constructed.
    host_.reset();
    Globals::reset();
    startApp();
}

void Driver::frames(int n)
{
    for (int i = 0; i < n; ++i) host_->frame();
}

// Needs two repeats of the fingerprint in a row with no request running. A screen that is still
// from the start usually returns 3: the first frame sets the value and the next two confirm it.
// The result is the number of frames run, and maxFrames also when the screen never settles.
int Driver::settle(int maxFrames)
{
    std::size_t last = 0;
    int stable = 0;
    for (int i = 0; i < maxFrames; ++i) {
        // Frames come much faster than answers: while a request runs, give the network time, so
        // the frame limit stands for some seconds of waiting even on a slow machine.
        if (host_->requestsInFlight()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        host_->frame();
        const std::size_t now = targets::fingerprint(host_->stage());
        stable = (now == last && !host_->requestsInFlight()) ? stable + 1 : 0;
        last = now;
        if (stable >= 2) return i + 1;
    }
    return maxFrames;
}

platform::Element& Driver::resolve(const std::string& target)
{
    const auto found = targets::matches(host_->stage(), target);
    if (found.empty()) throw DriveFailure("no visible element matches '" + target + "'");
    return *found.front();
}

namespace {

// "${NAME}" in a script line becomes the environment variable's value ("" when unset), so a
// script can name the run's folders without knowing them.
std::string expandEnvironment(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto close = line.find('}', i);
        // Without a closing brace, "${" is copied as it stands. An inserted value is not scanned
        // again, because i jumps to the brace in the line.
        if (line.compare(i, 2, "${") == 0 && close != std::string::npos) {
            const char* value = std::getenv(line.substr(i + 2, close - i - 2).c_str());
            out += value ? value : "";
            i = close;
        } else {
            out += line[i];
        }
    }
    return out;
}

}  // namespace

void Driver::execute(const std::string& rawLine)
{
    // Expansion comes before splitting, so a variable may supply the command name or several
    // arguments.
    const std::string line = expandEnvironment(rawLine);
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') return;
    const auto end = line.find_first_of(" \t", start);
    const std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string args;
    if (end != std::string::npos) {
        const auto a = line.find_first_not_of(" \t", end);
        if (a != std::string::npos) args = line.substr(a);
    }
    while (!args.empty() && (args.back() == '\r' || args.back() == ' ')) args.pop_back();
    const auto it = commands().find(name);
    if (it == commands().end()) throw DriveFailure("unknown command '" + name + "'");
    it->second(*this, args);
}

int Driver::run(std::istream& script)
{
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        try {
            execute(line);
        } catch (const std::exception& e) {
            // Flushed first so that the output of earlier commands comes before the error when
            // both streams share a terminal or log.
            std::cout.flush();
            std::cerr << "line " << number << ": " << line << ": " << e.what() << std::endl;
            return 1;
        }
    }
    return 0;
}
