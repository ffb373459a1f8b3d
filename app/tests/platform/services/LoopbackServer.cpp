/*
 * Starts the Python test server as a child process and finds out its port from the first line it
 * prints. The constructor joins two pipes to the child's standard input and output, then blocks
 * until that line or the end of the output arrives. The port stays 0 unless the line has the
 * expected form, which is how running() tells success from failure. The destructor closes the
 * input pipe, signals the child and waits for it.
 */
#include "platform/services/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

LoopbackServer::LoopbackServer()
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep its own copy of the write end, or its standard input would never
    // reach end of file when the parent closes stdinFd_.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = VELMORA_SOURCE_DIR "/app/tests/support/http_test_server.py";
    char python[] = "python3";
    char* argv[] = {python, script.data(), nullptr};
    // posix_spawnp returns an error number directly, so any value but 0 means there is no child.
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the ends the child uses. With out[1] still open here, fgets would wait for
    // ever if the child exited without printing.
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    if (spawned != 0) {
        pid_ = -1;
        close(out[0]);
        return;
    }
    FILE* banner = fdopen(out[0], "r");
    char line[128] = {};
    if (banner && fgets(line, sizeof line, banner)) std::sscanf(line, "listening on 127.0.0.1:%d", &port_);
    if (banner) fclose(banner);
}

LoopbackServer::~LoopbackServer()
{
    if (stdinFd_ >= 0) close(stdinFd_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Collects the exit status so that no zombie process is left behind.
        waitpid(pid_, nullptr, 0);
    }
}

std::string LoopbackServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LoopbackServer::closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port field is still 0, which asks the kernel to choose a free port. getsockname then
    // reads back the chosen one, in network byte order.
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);  // bound but never listening, and now free: connections are refused
    return ntohs(address.sin_port);
}
