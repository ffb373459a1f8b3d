/*
 * Runs a second HTTP server, with the console's routes, over the services of a running TestServer.
 * It keeps references to that server's objects, so the TestServer must outlive it.
 */
#include "support/TestConsole.h"

namespace velmora::test {

TestConsole::TestConsole(TestServer& server, ConsoleSettings settings) : server_(server)
{
    ServerSettings serverSettings;
    serverSettings.uploadsDir = server.uploads();
    // Pictures the staff upload go beside the uploads, never into the seed's folder.
    serverSettings.imagesDir = server.uploads().parent_path() / "console-images";
    site_ = std::make_unique<ConsoleSite>(
        ServiceContext{server.store(), server.clock(), server.sms(), server.hasher(), serverSettings}, settings);
    http_ = std::make_unique<HttpServer>(site_->router(), site_->notifier(), ServerLimits{}, 2);
    // Listening comes before the thread starts, so the port is known once the constructor returns.
    port_ = http_->listen("127.0.0.1", 0).port();
    thread_ = std::thread([this] { http_->run(); });
}

TestConsole::~TestConsole()
{
    // run() has to end before the join, and both come before the members go: http_ was given
    // site_'s router and notifier.
    http_->stop();
    thread_.join();
}

void TestConsole::addStaff(const std::string& name, StaffRole role)
{
    // Written straight to the shared store, with no request to the console.
    StaffAccounts(server_.store(), server_.hasher(), server_.clock()).add(name, role, kPassword);
}

}  // namespace velmora::test
