#pragma once
// The app's own numeric keypad: ten digit keys, delete and OK (each an AnimatedButton), sliding
// up from the bottom edge and typing into one attached text field. One instance; the main
// container calls update() every frame. Start-up sizes it: height = screen height / 2.5,
// uniform scale, centred, resting on the bottom edge.

#include "DisplayObject.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class TextField;
}

class SoftNumpad : public DisplayObject {
public:
    using KeyCallback = std::function<void(const std::string& key)>;

    SoftNumpad();
    ~SoftNumpad() override;

    // Slides the numpad in for `ref`: digits are appended to its text; OK puts `defaultValue`
    // into an empty field and runs `callFunction`; `onPressFunction` hears every digit (and ""
    // for delete).
    void attachTo(platform::TextField& ref, std::string defaultValue = "0", std::function<void()> callFunction = {},
                  KeyCallback onPressFunction = {});
    // Forgets the callbacks and slides the numpad out; the field stays attached, but no key
    // types into it until the numpad is attached again.
    void dismiss();
    // One frame of the slide and fade.
    void update();
    // Run each time the numpad closes, so the keyboard's owner ends its measuring and clears
    // the focus (the main container installs it).
    static void setClosedHandler(std::function<void()> handler);

    bool isActive() const { return isActive_; }
    bool justActivated() const { return justActivated_; }
    platform::TextField* currentTarget() const;

protected:
    void built() override;
    void onAdded() override;

private:
    void onDigit(const std::string& keyName);
    void onDelete();
    void onOk();
    void onStagePress(platform::Point p);
    void slideIn(double rest);
    void slideOut(double bottom);

    std::weak_ptr<platform::Element> currentTarget_;
    std::string defaultValue_ = "0";
    std::function<void()> callFunction_;
    KeyCallback onPressFunction_;
    bool justActivated_ = false;
    bool isActive_ = false;
};
