#pragma once

#include "platform/display/Container.h"

#include <functional>

namespace platform {

class TextField;

// The root of the display list: the screen, in device pixels.
class Stage : public Container {
public:
    Stage(double width, double height);
    ~Stage() override;

    double stageWidth() const { return width_; }
    double stageHeight() const { return height_; }
    void setSize(double width, double height);  // dispatches Resize to the stage's listeners

    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color c);

    // Keyboard focus. Clearing it closes the platform keyboard.
    TextField* focus() const { return focus_; }
    void setFocus(TextField* field);

    Point pointer() const { return pointer_; }
    bool pointerDown() const { return pointerDown_; }

    // One display frame: Frame to every listening element on the stage, in display order.
    void tick();
    std::uint64_t frameCount() const { return frames_; }

    // Input as the host sees it (the mouse or the primary touch point), in stage pixels.
    void injectPress(Point p);
    void injectMove(Point p);
    void injectRelease(Point p);
    // Typing into the focused input field; each character ends with a KeyRelease.
    void injectText(const std::string& utf8);
    enum class Key { Backspace, Enter, Left, Right, Home, End };
    void injectKey(Key key);

    // Told when the focus changes (the platform keyboard follows it).
    void setFocusObserver(std::function<void(TextField* previous, TextField* now)> observer);

    Rect localBounds() const override;

private:
    double width_, height_;
    Color background_ = 0xFFFFFF;
    TextField* focus_ = nullptr;
    Point pointer_;
    bool pointerDown_ = false;
    std::uint64_t frames_ = 0;
    std::vector<std::weak_ptr<Element>> pressedChain_;
    std::vector<std::weak_ptr<Element>> hoverChain_;
    std::function<void(TextField*, TextField*)> focusObserver_;
};

}  // namespace platform
