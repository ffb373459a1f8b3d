/*
 * Puts a complete server together in a temporary folder: store first, then seed data, then the
 * back-end and the listener, each built on the one before. Requests are served on a background
 * thread, while the test reaches the same store, clock and SMS outbox directly. Tearing down goes
 * the opposite way and ends with the folder.
 */
#include "support/TestServer.h"

#include "http/ServerLog.h"
#include "seed/SeedLoader.h"
#include "services/access/Accounts.h"
#include "services/access/Sessions.h"
#include "store/SqliteStore.h"

#include <unistd.h>

namespace velmora::test {

std::filesystem::path TestServer::sourceDir()
{
    return VELMORA_SERVER_SOURCE_DIR;
}

TestServer::TestServer(ServerLimits limits, std::filesystem::path images)
{
    static int serial = 0;
    // The process id keeps parallel test runs apart and the counter keeps servers within one run
    // apart, as in velmora-http-4242-2. A folder left under the same name is cleared first.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-http-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    uploads_ = dir_ / "uploads";
    store_ = std::make_unique<SqliteStore>((dir_ / "store.sqlite").string(), 6);
    ServerSettings settings;
    settings.uploadsDir = uploads_;
    settings.imagesDir = std::move(images);
    Accounts accounts(*store_, hasher_, settings.defaultPin);
    SeedLoader(*store_, accounts, clock_).load(sourceDir() / "seed" / "demo.json");
    // A static switch, so it holds for the whole process and not just this server.
    ServerLog::setAccessEnabled(false);
    backend_ = std::make_unique<Backend>(ServiceContext{*store_, clock_, sms_, hasher_, settings});
    server_ = std::make_unique<HttpServer>(backend_->router(), backend_->notifier(), limits, 4);
    port_ = server_->listen("127.0.0.1", 0).port();
    thread_ = std::thread([this] { server_->run(); });
}

std::string TestServer::tokenFor(const std::string& controlId)
{
    return Sessions(*store_, clock_).issue(controlId);
}

void TestServer::stop()
{
    // After a join the thread is no longer joinable, so a test may call this and the destructor
    // may call it again.
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

TestServer::~TestServer()
{
    stop();
    // Users go before what they use. The resets are spelled out because the store has to be gone
    // before its folder is removed, and members would otherwise outlive this body.
    server_.reset();
    backend_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
}

}  // namespace velmora::test
