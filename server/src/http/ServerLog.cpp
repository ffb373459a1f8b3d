/*
 * Formats events and access records as text or JSON lines and hands them to a single background
 * writer for standard error. The calling thread builds the whole line, then appends it to a shared
 * buffer under a mutex. The writer thread takes the entire buffer at once and writes it with the
 * mutex released. The two settings are atomics, so they can change while other threads are
 * logging.
 */
#include "http/ServerLog.h"

#include "http/JsonText.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace velmora {

namespace {

std::atomic<bool> gAccessEnabled{true};
std::atomic<bool> gJson{false};

// Declared ahead because the writer thread formats its own notice about dropped lines.
std::string eventLine(std::string_view level, std::string_view text);

// Lines gather in memory and one thread writes them out: a request never waits for the
// terminal or the disk, and under load many lines leave in one write. Should standard error
// stop draining, access lines past the cap are dropped (and counted) rather than stall the
// server or fill its memory.
class LineWriter {
public:
    LineWriter() : thread_([this] { drain(); }) {}

    // Setting the flag under the mutex keeps the wake-up from being lost between the writer's test
    // and its sleep. The join then waits until the remaining lines are written.
    ~LineWriter()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void add(const std::string& line, bool droppable)
    {
        bool wasEmpty = false;
        {
            std::lock_guard lock(mutex_);
            // The size is tested before the append, so the buffer may pass the cap by one access
            // line. Other lines are added whatever the size.
            if (droppable && pending_.size() > kMaxPendingBytes) {
                ++dropped_;
                return;
            }
            wasEmpty = pending_.empty();
            pending_ += line;
        }
        // Only the step from empty to filled needs a wake-up: the writer tests the buffer again
        // before it sleeps, so later lines are found without one.
        if (wasEmpty) wake_.notify_one();
    }

private:
    static constexpr std::size_t kMaxPendingBytes = 4 * 1024 * 1024;

    void drain()
    {
        std::string out;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            // The wait ends with an empty buffer only when stopping, so nothing pending is left
            // behind on exit.
            if (pending_.empty()) return;
            // The swap leaves the cleared string of the last round in place, so both buffers keep
            // reusing their memory.
            out.swap(pending_);
            const std::size_t dropped = std::exchange(dropped_, 0);
            // The mutex is free during the write, so a slow terminal or disk does not block add.
            lock.unlock();
            // The notice joins this batch directly; it follows the lines already in it.
            if (dropped > 0)
                out += eventLine("error",
                                 std::to_string(dropped) + " access lines dropped: standard error was not keeping up");
            std::fwrite(out.data(), 1, out.size(), stderr);
            std::fflush(stderr);
            out.clear();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    std::size_t dropped_ = 0;
    bool stopping_ = false;
    // Declared last so that the mutex, the condition and the buffer exist before the thread starts
    // using them.
    std::thread thread_;
};

LineWriter& lineWriter()
{
    // Built at the first line logged; the language makes this initialization happen once even when
    // several threads arrive together.
    static LineWriter writer;
    return writer;
}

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

// {"time":"...","level":"..." and the caller's fields, then the closing brace.
std::string jsonStart(std::string_view level)
{
    std::string line = "{\"time\":\"" + timestamp() + "\",\"level\":\"";
    line += level;
    line += '"';
    return line;
}

// The name is written as it stands, so it must need no escaping. The value goes through JsonText,
// and no quotes are added around it here.
void addField(std::string& line, std::string_view name, std::string_view value)
{
    line += ",\"";
    line += name;
    line += "\":";
    JsonText::append(line, value);
}

// Starts with a comma like addField, so both may only follow jsonStart, which leaves the object
// open after its level.
void addNumber(std::string& line, std::string_view name, std::int64_t value)
{
    line += ",\"";
    line += name;
    line += "\":";
    line += std::to_string(value);
}

std::string eventLine(std::string_view level, std::string_view text)
{
    std::string line;
    if (gJson) {
        line = jsonStart(level);
        addField(line, "message", text);
        line += '}';
    } else {
        line = timestamp();
        line += ' ';
        line += level;
        line += ' ';
        line += text;
    }
    line += '\n';
    return line;
}

// In text form a request may read "GET /a?x=1 200 512B 830us", with eventLine putting the time and
// level in front. An empty query leaves out the "?" or the JSON field.
std::string accessLine(std::string_view method, std::string_view path, std::string_view shownQuery, int status,
                       std::size_t bytes, std::int64_t micros)
{
    if (gJson) {
        std::string line = jsonStart("access");
        addField(line, "method", method);
        addField(line, "path", path);
        if (!shownQuery.empty()) addField(line, "query", shownQuery);
        addNumber(line, "status", status);
        addNumber(line, "bytes", static_cast<std::int64_t>(bytes));
        addNumber(line, "micros", micros);
        return line + "}\n";
    }
    std::string text(method);
    text += ' ';
    text += path;
    if (!shownQuery.empty()) {
        text += '?';
        text += shownQuery;
    }
    text += ' ' + std::to_string(status) + ' ' + std::to_string(bytes) + "B " + std::to_string(micros) + "us";
    return eventLine("access", text);
}

}  // namespace

void ServerLog::setAccessEnabled(bool enabled)
{
    gAccessEnabled = enabled;
}

void ServerLog::setFormat(Format format)
{
    gJson = format == Format::Json;
}

void ServerLog::info(std::string_view text)
{
    lineWriter().add(eventLine("info", text), false);
}

void ServerLog::warning(std::string_view text)
{
    lineWriter().add(eventLine("warning", text), false);
}

void ServerLog::error(std::string_view text)
{
    lineWriter().add(eventLine("error", text), false);
}

void ServerLog::access(std::string_view method, std::string_view path, std::string_view shownQuery, int status,
                       std::size_t bytes, std::int64_t micros)
{
    // Tested before the line is built, so a disabled access log costs no formatting.
    if (!gAccessEnabled) return;
    lineWriter().add(accessLine(method, path, shownQuery, status, bytes, micros), true);
}

}  // namespace velmora
