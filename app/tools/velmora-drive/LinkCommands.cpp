// velmora-drive commands that steer the link simulator the scenario runner put between the app
// and the server, so that a script walks a slow or failing ship's link:
//
//   link ARGS   sends ARGS as one control line to the link at $VELMORA_LINK_CONTROL (HOST:PORT),
//               prints any answer other than "ok" (the counters of "link stats"), and fails when
//               the link answers "error: ..."
#include "Driver.h"

#include "LinkControl.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

const bool registered = [] {
    Driver::registerCommand("link", [](Driver&, const std::string& args) {
        const char* control = std::getenv("VELMORA_LINK_CONTROL");
        if (!control || !*control)
            throw DriveFailure("link: VELMORA_LINK_CONTROL is not set (start the script with '# link')");
        if (args.empty()) throw DriveFailure("link: expected a command (link shape delay_ms=300 rate_bps=8000)");
        std::string answer;
        try {
            answer = velmora::link::LinkControl::send(control, args);
        } catch (const std::runtime_error& e) {
            throw DriveFailure(std::string("link: ") + e.what());
        }
        if (answer.rfind("error", 0) == 0) throw DriveFailure("link " + args + ": " + answer);
        if (answer != "ok") std::cout << "link: " << answer << std::endl;
    });
    return true;
}();

}  // namespace
