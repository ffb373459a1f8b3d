#pragma once
// The messenger's exchange with the messaging service, by polling while the messenger shows:
// each check uploads the oldest unsent message (a person's first, then a reply to the fleet)
// and only when nothing waits pulls the messages addressed to the user and, for crew, the
// fleet's new messages. One request at a time: a check that finds one outstanding is skipped.
// Held by shared pointer, so that an answer that arrives after the screen went still has its
// rows stored; the screen's hooks are cleared when it goes.

#include <functional>
#include <memory>
#include <string>

class MessageSync : public std::enable_shared_from_this<MessageSync> {
public:
    // What the cycle asks of the screen that runs it; every hook may be empty.
    struct Hooks {
        std::function<void()> refreshList;
        std::function<void()> refreshThread;
        std::function<void(const std::string&)> updateMessageLabel;
        std::function<std::string()> currentControlID;  // the thread opened last, "" before any
        std::function<bool()> threadActive;
    };

    static constexpr double checkInterval = 300;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    void clearHooks() { hooks_ = {}; }

    // One display frame: a check once the counter has reached the interval, so one every
    // 301 frames.
    void frame();
    void checkNewMessages();

    double checkIntervalCounter = 0;
    bool imBusy = false;
    std::string uploadingMessageID;

private:
    void upload(const std::string& id, const std::string& sender, const std::string& receiver,
                const std::string& message);
    void replyToFleet(const std::string& id, const std::string& message);
    void pull();
    void pullFleet();
    void uploaded(const std::string& id);
    void fleetReplyFailed(const std::string& id, const std::string& answer);
    void storePulled(const std::string& answer);
    void storeFleetPulled(const std::string& answer);
    std::string currentControlID() const;
    bool threadActive() const;
    void refreshList() const;
    void refreshThread() const;

    Hooks hooks_;
};
