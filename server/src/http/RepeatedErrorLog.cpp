/*
 * Counts each call and gives a line for the first one, then again only once the interval since the
 * last line has passed.
 */
#include "http/RepeatedErrorLog.h"

namespace velmora {

RepeatedErrorLog::RepeatedErrorLog(std::chrono::steady_clock::duration interval) : interval_(interval) {}

std::string RepeatedErrorLog::note(std::string_view text, std::chrono::steady_clock::time_point now)
{
    ++count_;
    if (written_ && now - lastLine_ < interval_) return {};
    written_ = true;
    lastLine_ = now;
    std::string line(text);
    // The count includes this call: after a line at 0 s, calls at 0.2, 0.5 and 1.1 s make the last
    // one report 3 times.
    if (count_ > 1) line += " (" + std::to_string(count_) + " times since the last line)";
    count_ = 0;
    return line;
}

}  // namespace velmora
