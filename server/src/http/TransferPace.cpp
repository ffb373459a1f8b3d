/*
 * Adds up the bytes moved in a sliding window and compares them with the total the minimum rate
 * demands. Call start before each transfer, then report the bytes with times that do not go
 * backwards.
 */
#include "http/TransferPace.h"

namespace velmora {

TransferPace::TransferPace(std::size_t minBytesPerSecond, std::chrono::milliseconds window)
    : minBytesPerSecond_(minBytesPerSecond), window_(window)
{
}

void TransferPace::start(Clock::time_point now)
{
    started_ = now;
    slices_.clear();
    inWindow_ = 0;
}

void TransferPace::transferred(std::size_t bytes, Clock::time_point now)
{
    // Bytes close together share a slice, which bounds the queue's length: a 60 s window has
    // slices of 3 s.
    if (!slices_.empty() && now - slices_.back().first < window_ / 20)
        slices_.back().second += bytes;
    else
        slices_.emplace_back(now, bytes);
    inWindow_ += bytes;
}

bool TransferPace::tooSlow(Clock::time_point now)
{
    if (now - started_ < window_) return false;
    forgetBefore(now - window_);
    // At 1024 bytes per second over 60 s, 61440 bytes are needed.
    const auto needed = static_cast<double>(minBytesPerSecond_) * std::chrono::duration<double>(window_).count();
    return static_cast<double>(inWindow_) < needed;
}

void TransferPace::forgetBefore(Clock::time_point start)
{
    // A slice goes once all of it is older than the window: in doubt the transfer is not cut.
    while (!slices_.empty() && slices_.front().first + window_ / 20 <= start) {
        inWindow_ -= slices_.front().second;
        slices_.pop_front();
    }
}

}  // namespace velmora
