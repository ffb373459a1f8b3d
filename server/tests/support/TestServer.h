#pragma once

#include "http/HttpServer.h"
#include "security/PasswordHasher.h"
#include "services/api/Backend.h"
#include "support/ManualClock.h"
#include "support/RecordingSms.h"

#include <filesystem>
#include <memory>
#include <thread>

namespace velmora::test {

// The whole back-end in this process: a fresh SQLite store seeded with the demo data, a
// clock and an SMS outbox the test controls, and a real server on a free loopback port.
class TestServer {
public:
    // Limits scaled down let a test see a time-out within seconds; `images` is served under /images/.
    explicit TestServer(ServerLimits limits = {}, std::filesystem::path images = sourceDir() / "seed" / "images");
    ~TestServer();

    [[nodiscard]] unsigned short port() const { return port_; }
    [[nodiscard]] const Router& router() const { return backend_->router(); }
    TopicNotifier& notifier() { return backend_->notifier(); }
    Store& store() { return *store_; }
    ManualClock& clock() { return clock_; }
    RecordingSms& sms() { return sms_; }
    [[nodiscard]] const std::filesystem::path& uploads() const { return uploads_; }
    // The SQLite file of the store; its folder is the test's to use and is removed at the end.
    [[nodiscard]] std::filesystem::path storeFile() const { return dir_ / "store.sqlite"; }
    // A fresh session token of that person, as a finished sign-in would give.
    std::string tokenFor(const std::string& controlId);
    // The graceful stop, as at SIGTERM; returns once the server has stopped.
    void stop();

    static std::filesystem::path sourceDir();
    const PasswordHasher& hasher() const { return hasher_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path uploads_;
    ManualClock clock_;
    RecordingSms sms_;
    PasswordHasher hasher_{PasswordHasher::Cost::Minimal};
    std::unique_ptr<Store> store_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
    unsigned short port_ = 0;
};

}  // namespace velmora::test
