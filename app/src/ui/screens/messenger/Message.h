#pragma once
// One speech bubble of a chat thread: the message on a filled box with a tail at its lower
// corner, the contact's on the left in light grey, the user's on the right in light blue with
// white text. Its status (the time, "Sending..", "Sent ...") stands below it, shown and hidden
// by a tap. Drawn once under its text and then kept as a cached bitmap.

#include "platform/display/Symbol.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class Message : public platform::Symbol {
public:
    static constexpr const char* layoutName = "Message";
    static constexpr platform::Color theirs = 0xCCCCCC;
    static constexpr platform::Color mine = 0x7AB1D6;
    static constexpr platform::Color mineText = 0xFFFFFF;
    static constexpr platform::Color alertText = 0xC62828;

    static std::shared_ptr<Message> make(const std::string& message, const std::string& status, bool left = true,
                                         double maxWidth = 200, const std::string& messageID = "");

    std::string messageID;
    double messageTailSize = 0;
    double spacing = 0;
    double drawWidth = 0;
    bool left() const { return left_; }
    // The bubble's own height, without the status below it.
    double bubbleHeight() const;
    // The height it takes in a thread: the bubble, and the status below when it stays shown.
    double footprint() const;

    void setStatus(const std::string& status);
    // A state the user must see and act on: the status stays shown, in the alert colour,
    // whatever taps and the pointer do.
    void keepStatusShown();
    bool statusKept() const { return statusKept_; }
    platform::TextField& txtMessage() const { return *txtMessage_; }
    platform::TextField& txtStatus() const { return *txtStatus_; }

protected:
    void built() override;

private:
    void layOut(double maxWidth);
    void draw();
    void placeStatus();
    void onTap();

    platform::TextField* txtMessage_ = nullptr;
    platform::TextField* txtStatus_ = nullptr;
    bool left_ = true;
    bool tapLeaving_ = false;
    bool statusKept_ = false;
};
