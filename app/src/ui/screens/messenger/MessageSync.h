#pragma once
// The messenger's exchange with the messaging service while the messenger shows. Three
// requests run side by side, each never beside itself: the upload (the oldest unsent message,
// a person's first, then a reply to the fleet; the next goes as soon as one is accepted), the
// pull of the messages addressed to the user and, for crew, the pull of the fleet's thread.
// A message the server refuses is marked not sent and the queue goes on behind it.
// Each message is written once on each side: an upload carries the id the app gave the
// message, so a repeat after a lost answer is not stored twice; a pulled message is stored
// once by its server id and acknowledged by the next pull, which follows a non-empty answer
// at once. The server may hold a pull that has nothing to give until a message comes.
// Held by shared pointer, so that an answer that arrives after the screen went still has its
// rows stored.

#include "network/PendingRequest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // Seconds the server may hold a pull with nothing to give: a message then arrives as soon
    // as it is sent. The pull's time-outs grow by as much.
    static constexpr int pullWait = 25;
    static constexpr std::size_t maxAck = 200;
    // Server ids of the three id spaces, kept apart in the one column.
    static constexpr const char* personPrefix = "p:";
    static constexpr const char* fleetPrefix = "f:";
    static constexpr const char* replyPrefix = "r:";

    // 32 lower-case hex digits from the platform's random service.
    static std::string newClientId();
    // A refusal of this message that no retry would change (the 4xx answers but those of a
    // session, a time-out or a rate limit), unlike a fault of the link or of the server.
    static bool refused(int status);

    // The screen shows: the cycle runs with its hooks.
    void setHooks(Hooks hooks)
    {
        hooks_ = std::move(hooks);
        stopped_ = false;
    }
    // The screen is gone: its hooks go, the pulls it held open are abandoned (the server offers
    // their messages again) and nothing new starts; an upload in flight still stamps its row.
    void stop();

    // One display frame: a check once the counter has reached the interval, so one every
    // 301 frames.
    void frame();
    void checkNewMessages();
    // Starts the oldest pending upload unless one is in flight.
    void uploadPending();

    double checkIntervalCounter = 0;
    bool uploading = false;  // an upload or a fleet reply is in flight
    bool pulling = false;
    bool pullingFleet = false;
    std::string uploadingMessageID;
    // The server ids of the last non-empty pull, held now: the next pull acknowledges them.
    std::vector<std::string> ack;

private:
    void upload(const std::string& id, const std::string& sender, const std::string& receiver,
                const std::string& message, const std::string& clientId);
    void replyToFleet(const std::string& id, const std::string& message, const std::string& clientId);
    void pull();
    void pullFleet();
    void uploaded(const std::string& id);
    void uploadFailed(const std::string& id, int status);
    void fleetReplyFailed(const std::string& id, int status, const std::string& answer);
    void settled(const std::string& id);
    void storePulled(const std::string& answer, const std::vector<std::string>& acknowledged);
    void storeFleetPulled(const std::string& answer);
    std::string currentControlID() const;
    bool threadActive() const;
    void refreshList() const;
    void refreshThread() const;

    Hooks hooks_;
    bool stopped_ = false;
    PendingRequestPtr pullRequest_;
    PendingRequestPtr fleetRequest_;
};
