#pragma once

#include "console/ConsoleSite.h"
#include "http/HttpServer.h"
#include "support/TestServer.h"

#include <memory>
#include <thread>

namespace velmora::test {

// The console beside a TestServer: the same store, clock and SMS outbox, on a listener of its own.
class TestConsole {
public:
    static constexpr const char* kPassword = "a long staff secret";

    explicit TestConsole(TestServer& server, ConsoleSettings settings = {});
    ~TestConsole();

    [[nodiscard]] unsigned short port() const { return port_; }
    [[nodiscard]] Router& router() { return site_->router(); }
    // A staff member with that role and kPassword.
    void addStaff(const std::string& name, StaffRole role);

private:
    TestServer& server_;
    std::unique_ptr<ConsoleSite> site_;
    std::unique_ptr<HttpServer> http_;
    std::thread thread_;
    unsigned short port_ = 0;
};

}  // namespace velmora::test
