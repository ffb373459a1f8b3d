// velmora-server: the reference back-end on one server root.
#include "CommandLine.h"
#include "http/DescriptorLimit.h"
#include "http/HttpServer.h"
#include "http/ServerLog.h"
#include "security/Clock.h"
#include "security/PasswordHasher.h"
#include "seed/SeedLoader.h"
#include "services/access/Accounts.h"
#include "services/api/Backend.h"
#include "services/gateways/OutboxSmsGateway.h"
#include "store/StoreFactory.h"

#include <cstdio>
#include <iostream>
#include <thread>

namespace {

constexpr const char* kUsage =
    "usage: velmora-server --listen HOST:PORT --store sqlite:FILE|postgresql://... [--seed FILE]\n"
    "                      [--sms-outbox FILE] [--uploads DIR] [--images DIR] [--threads N]\n"
    "                      [--default-pin PIN] [--app-version VERSION] [--no-access-log]\n";

std::pair<std::string, unsigned short> splitListen(const std::string& listen)
{
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos) throw velmora::UsageError("--listen must be HOST:PORT");
    const int port = std::stoi(listen.substr(colon + 1));
    if (port < 0 || port > 65535) throw velmora::UsageError("--listen: the port must be 0 to 65535");
    return {listen.substr(0, colon), static_cast<unsigned short>(port)};
}

int run(int argc, char** argv)
{
    using namespace velmora;
    const CommandLine line(
        argc, argv,
        {"listen", "store", "seed", "sms-outbox", "uploads", "images", "threads", "default-pin", "app-version"},
        {"no-access-log"});
    const auto [host, port] = splitListen(line.value("listen", "127.0.0.1:8080"));
    const int threads = std::stoi(
        line.value("threads", std::to_string(std::min(8u, std::max(2u, std::thread::hardware_concurrency())))));
    if (threads < 1 || threads > 256) throw UsageError("--threads must be 1 to 256");
    ServerLog::setAccessEnabled(!line.has("no-access-log"));
    if (const auto raised = DescriptorLimit::raiseToHard())
        ServerLog::info("descriptor limit raised from " + std::to_string(raised->first) + " to " +
                        std::to_string(raised->second));

    ServerSettings settings;
    settings.defaultPin = line.value("default-pin", settings.defaultPin);
    settings.appVersion = line.value("app-version", settings.appVersion);
    settings.uploadsDir = line.value("uploads", "uploads");
    const std::string seed = line.value("seed");
    const std::filesystem::path defaultImages =
        seed.empty() ? std::filesystem::path() : std::filesystem::path(seed).parent_path() / "images";
    settings.imagesDir = line.value("images", defaultImages.string());

    const auto store =
        StoreFactory::open(line.value("store", "sqlite:velmora.sqlite"), static_cast<std::size_t>(threads) + 2);
    const SystemClock clock;
    const PasswordHasher hasher;
    Accounts accounts(*store, hasher, settings.defaultPin);
    if (!seed.empty()) {
        const bool loaded = SeedLoader(*store, accounts, clock).loadIfEmpty(seed);
        ServerLog::info(loaded ? "seed loaded from " + seed : "store already holds data; seed " + seed + " not loaded");
    }
    OutboxSmsGateway sms(line.value("sms-outbox"));
    Backend backend(ServiceContext{*store, clock, sms, hasher, settings});
    HttpServer server(backend.router(), backend.notifier(), ServerLimits{}, threads);
    const auto endpoint = server.listen(host, port);
    std::cout << "listening on " << endpoint.address().to_string() << ':' << endpoint.port() << std::endl;
    if (line.has("sms-outbox")) ServerLog::info("SMS codes go to " + line.value("sms-outbox"));
    server.stopOnSignals();
    server.run();
    ServerLog::info("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const velmora::UsageError& error) {
        std::cerr << "velmora-server: " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "velmora-server: " << error.what() << '\n';
        return 1;
    }
}
