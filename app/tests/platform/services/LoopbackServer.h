#pragma once

#include <sys/types.h>
#include <string>

// The python HTTP server of tests/support, started on a free loopback port for one test
// suite. It stops when this object closes its standard input.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return port_ > 0; }
    std::string url(const std::string& path) const;  // "http://127.0.0.1:PORT" + path

    // A loopback port that nothing listens on.
    static int closedPort();

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};
