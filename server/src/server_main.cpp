// velmora-server: the reference back-end on one server root.
#include "CommandLine.h"
#include "console/ConsoleSite.h"
#include "http/DescriptorLimit.h"
#include "http/HttpServer.h"
#include "http/ServerLog.h"
#include "security/Clock.h"
#include "security/PasswordHasher.h"
#include "security/SecretFile.h"
#include "seed/SeedLoader.h"
#include "services/access/Accounts.h"
#include "services/api/Backend.h"
#include "services/gateways/HttpSmsGateway.h"
#include "services/gateways/OutboxSmsGateway.h"
#include "services/ops/OperationsRoutes.h"
#include "store/StoreFactory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace {

// Printed by main() on standard error under the reason for a UsageError. Keep it in step with the
// two option lists that run() hands to CommandLine.
constexpr const char* kUsage =
    "usage: velmora-server [--config FILE] --listen HOST:PORT --store sqlite:FILE|postgresql://... [--seed FILE]\n"
    "                      [--sms-url URL --sms-secret-file FILE | --sms-outbox FILE]\n"
    "                      [--uploads DIR] [--images DIR] [--threads N]\n"
    "                      [--default-pin PIN] [--app-version VERSION] [--no-access-log]\n"
    "                      [--log-format text|json] [--console-listen HOST:PORT|off] [--console-behind-tls]\n"
    "  every option but --config may also be a line \"name = value\" of the configuration file\n"
    "  (switches: name = true|false); the command line wins\n";

// Splits at the last colon, so a host may hold colons itself: "[::1]:8080" gives the host "[::1]",
// brackets kept, and port 8080. The host is not examined here and may be empty; only the port is
// checked.
std::pair<std::string, unsigned short> splitListen(const velmora::CommandLine& line, const std::string& name,
                                                   const std::string& fallback)
{
    const std::string listen = line.value(name, fallback);
    const auto colon = listen.rfind(':');
    // The code below counts on fail() not returning: with npos, colon + 1 wraps to 0 and the whole
    // text would be taken for the port.
    if (colon == std::string::npos) line.fail(name, "must be HOST:PORT");
    const std::string port = listen.substr(colon + 1);
    // An int rather than an unsigned short, so that 70000 or -1 is parsed as written and then
    // refused by the range test instead of wrapping. Comparing `end` with the end of the text
    // refuses "8080x", where parsing stops at the x; an empty port is an error of from_chars
    // itself.
    int number = -1;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc() || end != port.data() + port.size() || number < 0 || number > 65535)
        line.fail(name, "the port must be 0 to 65535");
    return {listen.substr(0, colon), static_cast<unsigned short>(number)};
}

// The console is for the agency's own network: a listener other than the app's, loopback unless
// told otherwise. A server asked for a free port (tests, ./run) gets a free one for the console
// too, so that servers side by side never contend for the default.
std::optional<std::pair<std::string, unsigned short>> consoleAddress(const velmora::CommandLine& line,
                                                                     const std::string& apiHost, unsigned short apiPort)
{
    const std::string fallback = apiPort == 0 ? "127.0.0.1:0" : "127.0.0.1:8090";
    // "off" has no colon, so it must be recognised before splitListen, which would refuse it.
    if (line.value("console-listen", fallback) == "off") return std::nullopt;
    auto address = splitListen(line, "console-listen", fallback);
    if (address.second != 0 && address.second == apiPort && (address.first == apiHost || apiHost == "0.0.0.0"))
        line.fail("console-listen", "must differ from listen: the app's address never serves the console");
    return address;
}

// The real gateway, the demo outbox, or none; the choice is said once at start.
std::unique_ptr<velmora::SmsGateway> openSmsGateway(const velmora::CommandLine& line)
{
    using namespace velmora;
    if (line.has("sms-url") && line.has("sms-outbox"))
        throw UsageError("--sms-url and --sms-outbox exclude each other: codes go to a gateway or to a demo file");
    // Comparing the two has() results catches either option given without the other, so below this
    // point a URL comes with a secret file.
    if (line.has("sms-url") != line.has("sms-secret-file"))
        throw UsageError("--sms-url and --sms-secret-file go together");
    if (line.has("sms-url")) {
        GatewayUrl url;
        // A malformed URL is reported through fail(), which ties the parser's reason to the option
        // it came from.
        try {
            url = GatewayUrl::parse(line.value("sms-url"));
        } catch (const std::invalid_argument& error) {
            line.fail("sms-url", error.what());
        }
        // Taken before the URL is moved into the gateway; afterwards `url` can no longer be relied
        // on.
        const std::string shown = url.shown();
        auto gateway = std::make_unique<HttpSmsGateway>(std::move(url), SecretFile::read(line.value("sms-secret-file")),
                                                        HttpSmsGateway::Options{});
        ServerLog::info("SMS texts go to the gateway at " + shown);
        return gateway;
    }
    if (line.has("sms-outbox"))
        ServerLog::warning("SMS codes are written in the clear to " + line.value("sms-outbox") +
                           ": a demo set-up, not for real people");
    else
        ServerLog::error("no SMS gateway is configured (--sms-url or --sms-outbox): sign-in codes are not sent");
    // Serves both the demo and the unconfigured case. With an empty path OutboxSmsGateway opens no
    // file, and the server still starts.
    return std::make_unique<OutboxSmsGateway>(line.value("sms-outbox"));
}

// Builds the server from the bottom up and blocks until it is stopped. The order of the locals
// matters: they are destroyed in reverse, so the store, clock, hasher and SMS gateway outlive the
// backend, the console and the HTTP servers that work with them.
int run(int argc, char** argv)
{
    using namespace velmora;
    // Options that take a value come first, switches second. The has() and value() calls below
    // look them up by these same names, so a new option needs an entry here as well.
    const CommandLine line(argc, argv,
                           {"config", "listen", "store", "seed", "sms-url", "sms-secret-file", "sms-outbox", "uploads",
                            "images", "threads", "default-pin", "app-version", "log-format", "console-listen"},
                           {"no-access-log", "console-behind-tls"});
    // The app's address comes first because both the console's default and the clash test depend
    // on it.
    const auto [host, port] = splitListen(line, "listen", "127.0.0.1:8080");
    const auto consoleAt = consoleAddress(line, host, port);
    // hardware_concurrency() may return 0 when the count is unknown. The default stays within 2 to
    // 8: 0 gives 2, 4 gives 4 and 16 gives 8. A configured value may be 1 to 256.
    const int threads = line.integer(
        "threads", static_cast<int>(std::min(8u, std::max(2u, std::thread::hardware_concurrency()))), 1, 256);
    const std::string logFormat = line.value("log-format", "text");
    if (logFormat != "text" && logFormat != "json") line.fail("log-format", "must be text or json");
    // The log is set up before openSmsGateway, which already writes to it, so that its lines come
    // out in the chosen format.
    ServerLog::setFormat(logFormat == "json" ? ServerLog::Format::Json : ServerLog::Format::Text);
    ServerLog::setAccessEnabled(!line.has("no-access-log"));
    const auto sms = openSmsGateway(line);
    // Comes before the store and the listeners open descriptors of their own. A line is logged
    // only when a pair of old and new limits comes back.
    if (const auto raised = DescriptorLimit::raiseToHard())
        ServerLog::info("descriptor limit raised from " + std::to_string(raised->first) + " to " +
                        std::to_string(raised->second));

    ServerSettings settings;
    settings.defaultPin = line.value("default-pin", settings.defaultPin);
    settings.appVersion = line.value("app-version", settings.appVersion);
    settings.uploadsDir = line.value("uploads", "uploads");
    const std::string seed = line.value("seed");
    // The pictures are looked for beside the seed file: server/seed/demo.json gives
    // server/seed/images. Without a seed the default is an empty path.
    const std::filesystem::path defaultImages =
        seed.empty() ? std::filesystem::path() : std::filesystem::path(seed).parent_path() / "images";
    settings.imagesDir = line.value("images", defaultImages.string());

    const std::string storeSpec = line.value("store", "sqlite:velmora.sqlite");
    // The store is opened for `serving` plus 2, the sum of the thread counts given to the two HTTP
    // servers below. With 8 threads and a factor of 4 that is 32 serving and 34 for the store; 256
    // threads with a factor of 2 are capped at 256, giving 258. Change the console's 2 and this
    // one together.
    const int serving = std::min(threads * StoreFactory::servingThreadsPerThread(storeSpec), 256);
    const auto store = StoreFactory::open(storeSpec, static_cast<std::size_t>(serving) + 2);
    const SystemClock clock;
    const PasswordHasher hasher;
    Accounts accounts(*store, hasher, settings.defaultPin);
    // Seeding comes before listen(), so no request meets a half-filled store. A fault in the seed
    // file ends the start through main()'s handler with status 1.
    if (!seed.empty()) {
        const bool loaded = SeedLoader(*store, accounts, clock).loadIfEmpty(seed);
        ServerLog::info(loaded ? "seed loaded from " + seed : "store already holds data; seed " + seed + " not loaded");
    }
    // Holds references to the store, clock, gateway and hasher but its own copy of the settings,
    // so `settings` must be complete by this line.
    const ServiceContext services{*store, clock, *sms, hasher, settings};
    Backend backend(services);
    HttpServer server(backend.router(), backend.notifier(), ServerLimits{}, serving);
    const auto endpoint = server.listen(host, port);
    // Printed after listen() and from the bound endpoint, so a request for port 0 shows the port
    // really obtained. std::endl flushes, which a caller waiting on a pipe needs.
    std::cout << "listening on " << endpoint.address().to_string() << ':' << endpoint.port() << std::endl;

    ConsoleSite console(services, ConsoleSettings{line.has("console-behind-tls"), line.value("sms-outbox")});
    // Handed the console's router before a server is built on it. The lambda holds the gateway by
    // reference, so the SMS counts are those of the moment it is called, not of the start.
    const OperationsRoutes operations(console.router(),
                                      MetricsPage(server.metrics(), *store, clock,
                                                  [&gateway = *sms] {
                                                      return MetricsPage::SmsCounts{gateway.sent(), gateway.failed()};
                                                  }),
                                      *store);
    // Stays empty when the console is off, which is also how the shutdown below knows whether
    // there is a thread to join.
    std::optional<HttpServer> consoleServer;
    std::thread consoleThread;
    if (consoleAt) {
        consoleServer.emplace(console.router(), console.notifier(), ServerLimits{}, 2);
        const auto consoleEndpoint = consoleServer->listen(consoleAt->first, consoleAt->second);
        // To the log, not standard output: callers read only the first line there.
        ServerLog::info("console on " + consoleEndpoint.address().to_string() + ':' +
                        std::to_string(consoleEndpoint.port()));
        if (!consoleEndpoint.address().is_loopback())
            ServerLog::info("the console listens beyond this machine; keep it behind the agency's TLS front");
        consoleServer->stopOnSignals();
        // The console runs on a thread of its own because server.run() occupies this one. The
        // lambda captures by reference, so consoleServer must stay in place until the join.
        consoleThread = std::thread([&] { consoleServer->run(); });
    }
    server.stopOnSignals();
    server.run();
    // server.run() may be back while the console is still serving, so the console is told to stop
    // before its thread is joined; joining first could wait forever.
    if (consoleServer) {
        consoleServer->stop();
        consoleThread.join();
    }
    ServerLog::info("stopped");
    return 0;
}

}  // namespace

// The exit status tells the cases apart: 0 after a normal stop, 2 for a wrong command line, 1 for
// any other standard exception.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const velmora::UsageError& error) {
        std::cerr << "velmora-server: " << error.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& error) {
        // Through the log, so that a shipped JSON log holds the reason the server stopped.
        velmora::ServerLog::error(std::string("velmora-server: ") + error.what());
        return 1;
    }
}
