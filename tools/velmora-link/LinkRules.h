#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::link {

// How the link carries bytes. Zero rates are unlimited; the delay is one way.
struct Shaping {
    std::chrono::milliseconds delay{0};
    std::size_t upBytesPerSecond = 0;    // client -> server
    std::size_t downBytesPerSecond = 0;  // server -> client
};

struct Fault {
    enum class Kind {
        CutAfter,         // the answer stops after `cutAfter` bytes, then the connection closes
        ResetAfterWrite,  // the server writes its whole answer; the client gets a reset and nothing else
        Drop,             // the request is never forwarded; the connection stays silent
        BadGateway,       // the request is not forwarded; the client gets a 502
        DelayAnswer,      // the server answers at once; the answer reaches the client `hold` later
    };
    Kind kind = Kind::CutAfter;
    std::size_t cutAfter = 0;
    std::string path;                   // hits requests whose path contains it; empty: any request
    int count = 0;                      // hits that many requests, then is gone; 0: every one until cleared
    std::chrono::milliseconds hold{0};  // DelayAnswer only
};

struct LinkStats {
    std::uint64_t up = 0;    // bytes the client sent
    std::uint64_t down = 0;  // bytes delivered to the client
    std::uint64_t requests = 0;
};

// What the link does now: shaping, armed faults and the counters. Changed by a test's thread or
// the control port while the link runs, hence the lock.
class LinkRules {
public:
    void shape(const Shaping& shaping);
    [[nodiscard]] Shaping shaping() const;

    void addFault(Fault fault);
    void clearFaults();
    // The fault that hits a request for `target` (path and query), used up by this request.
    std::optional<Fault> take(std::string_view target);

    [[nodiscard]] LinkStats stats() const;
    void resetStats();
    void countUp(std::size_t bytes) { up_ += bytes; }
    void countDown(std::size_t bytes) { down_ += bytes; }
    void countRequest() { ++requests_; }

private:
    mutable std::mutex mutex_;
    Shaping shaping_;
    std::vector<Fault> faults_;
    std::atomic<std::uint64_t> up_{0}, down_{0}, requests_{0};
};

}  // namespace velmora::link
