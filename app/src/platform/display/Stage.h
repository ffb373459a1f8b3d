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

    // Keyboard focus. Clearing it closes the platform keyboard. The focus observer runs first,
    // then KeyboardActivate bubbles from the new field, or KeyboardDeactivate from the field
    // that lost the focus when nothing has it now (from the stage when that field is gone).
    TextField* focus() const { return focus_; }
    void setFocus(TextField* field);

    Point pointer() const { return pointer_; }
    bool pointerDown() const { return pointerDown_; }

    // One display frame: Frame to every listening element on the stage, in display order.
    void tick();
    std::uint64_t frameCount() const { return frames_; }

    // Input as the host sees it (the mouse or the primary touch point), in stage pixels.
    // Touch semantics: moves count only while the pointer is down. A press or release that
    // hits nothing goes to the stage. Tap goes to the deepest element that was under both the
    // press and the release (bubbling). Pressing an input field focuses it and puts its caret
    // at the press point, before Press is dispatched; other presses leave the focus alone.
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
    using Chain = std::vector<std::shared_ptr<Element>>;
    Chain chainUnder(Point p);
    static Chain lock(const std::vector<std::weak_ptr<Element>>& chain);
    static std::vector<std::weak_ptr<Element>> weaken(const Chain& chain);
    void leave(const Chain& elements);
    void pressFocus(Element* hit, Point p);
    void afterKey(TextField& field);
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
