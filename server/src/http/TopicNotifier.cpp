/*
 * Keeps wake-up functions by topic and id, and calls those of a topic when it is notified. A
 * registration lasts as long as the Listener returned by listen, whose destructor removes it, so
 * the notifier must outlive its listeners.
 */
#include "http/TopicNotifier.h"

#include <vector>

namespace velmora {

TopicNotifier::Listener::Listener(TopicNotifier& notifier, std::string topic, std::uint64_t id)
    : notifier_(notifier), topic_(std::move(topic)), id_(id)
{
}

TopicNotifier::Listener::~Listener()
{
    notifier_.forget(topic_, id_);
}

std::unique_ptr<TopicNotifier::Listener> TopicNotifier::listen(const std::string& topic, std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++nextId_;
    topics_[topic].emplace(id, std::move(wake));
    return std::make_unique<Listener>(*this, topic, id);
}

void TopicNotifier::notify(const std::string& topic)
{
    std::vector<std::function<void()>> wakes;
    {
        std::lock_guard lock(mutex_);
        // Raised even when nobody listens, so a request that starts listening later can still see
        // that a notify happened.
        sequence_.fetch_add(1, std::memory_order_acq_rel);
        if (const auto it = topics_.find(topic); it != topics_.end()) {
            // Copies are called after the unlock, so a wake-up may still run once its listener is
            // gone and must not depend on it.
            for (const auto& [id, wake] : it->second) wakes.push_back(wake);
        }
    }
    // Outside the lock: a wake-up may end a listener.
    for (const auto& wake : wakes) wake();
}

std::size_t TopicNotifier::listeners(const std::string& topic) const
{
    std::lock_guard lock(mutex_);
    const auto it = topics_.find(topic);
    return it == topics_.end() ? 0 : it->second.size();
}

void TopicNotifier::forget(const std::string& topic, std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    const auto it = topics_.find(topic);
    if (it == topics_.end()) return;
    it->second.erase(id);
    // Dropping empty topics keeps the map from growing with each topic ever used.
    if (it->second.empty()) topics_.erase(it);
}

}  // namespace velmora
