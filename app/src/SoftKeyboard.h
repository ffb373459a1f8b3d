#pragma once
// Lets the user edit a display-only text field with the platform keyboard: an invisible input
// field takes the keystrokes; after every key SoftKeyboard copies its text into the visible
// field and moves the field's caret to the insertion point, which it finds by measuring the
// visible text up to that point in a measuring field formatted like the visible one.
// One instance, a child of the main container, which calls update() every frame.

#include "platform/display/Container.h"

#include <functional>
#include <memory>

namespace platform {
class TextField;
}

class SoftKeyboard : public platform::Container {
public:
    using Callback = std::function<void()>;

    SoftKeyboard();
    ~SoftKeyboard() override;

    // First tap on a field attaches it; a tap on the attached field keeps the keyboard up and
    // watches for the caret the tap placed; a tap on another field only releases the first.
    void attachTo(platform::TextField& ref, platform::Element& caret, Callback softKeyboardActivatedEvent,
                  Callback detachEvent, Callback onTypeEvent = {});
    void update();
    void detach();

    // The next release is swallowed once (set by a second tap on the attached field).
    bool preventDismiss = false;

    platform::TextField* currentTarget() const;
    int currentCaretIndex() const { return currentCaretIndex_; }
    bool caretWatchRunning() const { return showSoftKeyboard_; }
    platform::TextField& input() { return *txtText_; }
    const platform::TextField& measure() const { return *txtWidth_; }

    static constexpr int checkCaretindexLimit = 5;

private:
    void attachFirst(platform::TextField& ref, platform::Element& caret, Callback activated, Callback detached,
                     Callback typed);
    void tappedAgain();
    void watchCaret();
    void onKeyRelease();
    void onPointerLeave();
    void matchMeasure(const platform::TextField& ref);
    void placeCaret();
    void requestKeyboard();
    void closeKeyboard();

    std::shared_ptr<platform::TextField> txtText_;
    std::shared_ptr<platform::TextField> txtWidth_;
    std::weak_ptr<platform::Element> target_;
    std::weak_ptr<platform::Element> caret_;
    int currentCaretIndex_ = 0;
    bool showSoftKeyboard_ = false;
    int checkCaretindexCounter_ = 0;
    bool liftPending_ = false;
    platform::ListenerId leaveListener_ = 0;
    Callback softKeyboardActivatedEvent_;
    Callback detachEvent_;
    Callback onTypeEvent_;
};
