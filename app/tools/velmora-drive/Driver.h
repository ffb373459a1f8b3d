#pragma once
// velmora-drive: runs the real app headless and plays a script of commands, one a line.

#include "platform/hosts/Host.h"

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {
class Element;
}

// One failed command: printed as one line, then the run exits with status 1.
class DriveFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// TEXT as a whole number above 0; otherwise a DriveFailure naming `what` was expected.
int positiveNumber(const std::string& text, const std::string& what);

class Driver {
public:
    using Command = std::function<void(Driver&, const std::string& args)>;

    explicit Driver(platform::HostOptions options);
    ~Driver();

    // Plays the script; gives the exit status.
    int run(std::istream& script);

    // Commands register themselves by name (see Commands.cpp); later files may add more.
    static void registerCommand(const std::string& name, Command command);

    platform::HeadlessHost& host() { return *host_; }
    void frames(int n);
    // Frames until no request is in flight and nothing on screen changes, at most `maxFrames`.
    int settle(int maxFrames);
    void restart();
    // The topmost visible element that TARGET names; throws DriveFailure when none does.
    platform::Element& resolve(const std::string& target);
    // Runs one script line; throws DriveFailure when it fails.
    void execute(const std::string& line);

private:
    static std::map<std::string, Command>& commands();
    void startApp();

    platform::HostOptions options_;
    std::unique_ptr<platform::HeadlessHost> host_;
};
