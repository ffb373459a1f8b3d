#include "http/ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace velmora {

namespace {

std::atomic<bool> gAccessEnabled{true};
std::mutex gWriteMutex;

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void writeLine(std::string_view level, std::string_view text)
{
    std::string line = timestamp();
    line += ' ';
    line += level;
    line += ' ';
    line += text;
    line += '\n';
    std::lock_guard lock(gWriteMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void ServerLog::setAccessEnabled(bool enabled)
{
    gAccessEnabled = enabled;
}

void ServerLog::info(std::string_view text)
{
    writeLine("info", text);
}

void ServerLog::error(std::string_view text)
{
    writeLine("error", text);
}

void ServerLog::access(std::string_view method, std::string_view path, std::string_view shownQuery, int status,
                       std::size_t bytes, std::int64_t micros)
{
    if (!gAccessEnabled)
        return;
    std::string line(method);
    line += ' ';
    line += path;
    if (!shownQuery.empty()) {
        line += '?';
        line += shownQuery;
    }
    line += ' ' + std::to_string(status) + ' ' + std::to_string(bytes) + "B " + std::to_string(micros) + "us";
    writeLine("access", line);
}

} // namespace velmora
