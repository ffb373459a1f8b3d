// velmora-link --listen HOST:PORT --upstream HOST:PORT [--control HOST:PORT] [--raw]
// Plays a ship's link between a client and a server until SIGINT or SIGTERM. Port 0 picks a
// free port; the first two lines printed say which ("listening on ...", "control on ...").
#include "LinkSimulator.h"

#include <csignal>
#include <iostream>
#include <map>
#include <string>

namespace {

std::string text(const velmora::link::LinkSimulator::Endpoint& endpoint)
{
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

int main(int argc, char** argv)
{
    using velmora::link::LinkSimulator;
    std::map<std::string, std::string> options = {{"--listen", "127.0.0.1:0"}, {"--control", "127.0.0.1:0"}};
    // --raw: the link carries bytes it cannot read (TLS to a front), shaped and counted, no faults.
    const bool raw = argc > 1 && std::string(argv[argc - 1]) == "--raw";
    const int named = raw ? argc - 1 : argc;
    for (int i = 1; i + 1 < named; i += 2) options[argv[i]] = argv[i + 1];
    if (!options.count("--upstream") || options.size() != 3 || named % 2 == 0) {
        std::cerr << "usage: velmora-link --listen HOST:PORT --upstream HOST:PORT [--control HOST:PORT] [--raw]\n";
        return 2;
    }
    // Blocked before the simulator's thread starts, so only sigwait below ever takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    try {
        LinkSimulator link(LinkSimulator::parseEndpoint(options["--upstream"]),
                           LinkSimulator::parseEndpoint(options["--listen"]),
                           LinkSimulator::parseEndpoint(options["--control"]), !raw);
        std::cout << "listening on " << text(link.address()) << "\ncontrol on " << text(*link.controlAddress())
                  << std::endl;
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& e) {
        std::cerr << "velmora-link: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
