// velmora-drive commands that take the back-end out of the app's reach and give it back, so
// that a script walks the offline paths (stored copies, connection messages) against the real
// server without stopping it.
//
//   server-unreachable   the app's server root becomes a loopback port where nothing listens
//   server-reachable     the server root the app had before
//
// A restart starts the app on the --server root again.
#include "Driver.h"
#include "Globals.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

std::optional<std::string> reachableRoot;

// A free loopback port, bound once to learn its number and closed again: connections to it
// are refused at once.
std::string closedRoot()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw DriveFailure("server-unreachable: no socket for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(s);
    if (!bound) throw DriveFailure("server-unreachable: no free loopback port");
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

const bool registered = [] {
    Driver::registerCommand("server-unreachable", [](Driver&, const std::string&) {
        if (!reachableRoot) reachableRoot = Globals::APIBASE;
        Globals::setServerRoot(closedRoot());
    });
    Driver::registerCommand("server-reachable", [](Driver&, const std::string&) {
        if (!reachableRoot) return;
        Globals::setServerRoot(*reachableRoot);
        reachableRoot.reset();
    });
    return true;
}();

}  // namespace
