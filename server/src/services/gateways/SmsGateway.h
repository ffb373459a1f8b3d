#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace velmora {

// Where sign-in codes leave the server. `send` must not block on the outside world: a sign-in
// answers at once whatever the gateway does later.
class SmsGateway {
public:
    virtual ~SmsGateway() = default;
    virtual void send(const std::string& simNumber, const std::string& text) = 0;

    // Texts handed on for good, and texts given up; both only grow.
    [[nodiscard]] std::uint64_t sent() const { return sent_.load(std::memory_order_relaxed); }
    [[nodiscard]] std::uint64_t failed() const { return failed_.load(std::memory_order_relaxed); }

protected:
    void countSent() { sent_.fetch_add(1, std::memory_order_relaxed); }
    void countFailed() { failed_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<std::uint64_t> failed_{0};
};

}  // namespace velmora
