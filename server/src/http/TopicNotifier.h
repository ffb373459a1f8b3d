#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velmora {

// Wakes requests held open on a topic (see Response::Hold) when this process writes what they
// wait for. Any thread may notify; a wake-up runs on the notifying thread, so it only hands
// the request back to its own connection's thread.
class TopicNotifier {
public:
    // Listens while it lives.
    class Listener {
    public:
        Listener(TopicNotifier& notifier, std::string topic, std::uint64_t id);
        ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

    private:
        TopicNotifier& notifier_;
        std::string topic_;
        std::uint64_t id_;
    };

    TopicNotifier() = default;
    TopicNotifier(const TopicNotifier&) = delete;
    TopicNotifier& operator=(const TopicNotifier&) = delete;

    [[nodiscard]] std::unique_ptr<Listener> listen(const std::string& topic, std::function<void()> wake);
    void notify(const std::string& topic);
    // Counts every notify so far. Read before a request is run and compared once it listens, it
    // shows a notify that came in between, which the request may have missed.
    [[nodiscard]] std::uint64_t sequence() const { return sequence_.load(std::memory_order_acquire); }
    [[nodiscard]] std::size_t listeners(const std::string& topic) const;

private:
    void forget(const std::string& topic, std::uint64_t id);

    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::uint64_t, std::function<void()>>, std::less<>> topics_;
    std::uint64_t nextId_ = 0;
    std::atomic<std::uint64_t> sequence_{0};
};

}  // namespace velmora
