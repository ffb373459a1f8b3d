#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// An error that may repeat thousands of times a second (accept out of descriptors): written at
// most once a second, saying how often it happened since the last line, so the log stays readable
// and writing it costs no core.
class RepeatedErrorLog {
public:
    explicit RepeatedErrorLog(std::chrono::steady_clock::duration interval = std::chrono::seconds(1));
    // Gives the line to write now, or nothing while within the interval of the last one.
    [[nodiscard]] std::string note(std::string_view text, std::chrono::steady_clock::time_point now);

private:
    std::chrono::steady_clock::duration interval_;
    std::chrono::steady_clock::time_point lastLine_{};
    bool written_ = false;
    std::uint64_t count_ = 0;
};

}  // namespace velmora
