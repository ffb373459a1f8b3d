#pragma once

#include "platform/display/Event.h"
#include "platform/keyboard/OnScreenKeyboard.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class Element;
class Stage;
class TextField;

// The on-screen keyboard of a host, over the bottom of the stage but not in its display list.
// It is shown exactly while an input has the stage focus (it follows the stage's focus
// observer, so the platform keyboard service, a press on a field and code that moves the
// focus all bring it up alike; the stage itself dispatches the activation events), and it
// reports its height through `reportHeight` while shown and 0 while hidden.
//
// The host hands it the pointer in screen pixels: a press on the shown board, and the moves
// and release that follow it, are the keyboard's and never reach the stage; everything else is
// passed on, mapped into the stage through the pan in effect when the press began (a press that
// focuses a covered field pans the view, and its release must still land on that field).
// Keys type into the focused input through Stage::injectText/injectKey, the way the physical
// keyboard does; the hide key clears the focus.
//
// While the board is up it pans the view, as a phone does: the app's frame is drawn
// panOffset() pixels higher, just enough that the focused field's bottom sits panMargin()
// above the board (never lower than its place, never more than the board's height). The
// display list and its coordinates stay as they are. Only a field the user can see pans the
// view: a focused input that is invisible (or inside something invisible, or transparent, or
// of no size), such as a helper that takes the keystrokes for another field, leaves it at 0.
class KeyboardOverlay {
public:
    using HeightReport = std::function<void(double pixels)>;

    // The stage must outlive the overlay. It takes the stage's focus observer: one overlay a stage.
    KeyboardOverlay(Stage& stage, HeightReport reportHeight);
    ~KeyboardOverlay();
    KeyboardOverlay(const KeyboardOverlay&) = delete;
    KeyboardOverlay& operator=(const KeyboardOverlay&) = delete;

    bool shown() const { return shown_; }
    // The board, laid out for the stage's current size.
    const OnScreenKeyboard& board();

    // How far the app's frame is drawn above its place, in stage pixels; 0 while hidden.
    double panOffset() const { return pan_; }
    // The gap the pan leaves between the focused field and the board.
    double panMargin() const;
    // Recomputes the pan. The hosts call it after each frame tick: the focused field may have moved.
    void updatePan();

    // Screen pixels: where the finger is on the phone's glass.
    void injectPress(Point p);
    void injectMove(Point p);
    void injectRelease(Point p);

    // Types the text by pressing the keys that type it, switching page and shift on the way;
    // a character that no key types is given to the field directly. Nothing happens unless
    // an input has the focus.
    void type(const std::string& utf8);

private:
    void focusChanged(TextField* now);
    void fitStage();
    void tapKey(Point p);
    void strike(const OnScreenKeyboard::Stroke& stroke);

    Stage& stage_;
    HeightReport reportHeight_;
    OnScreenKeyboard board_;
    bool shown_ = false;
    double pan_ = 0;
    bool pointerOnBoard_ = false;  // the current press landed on the board
    double gesturePan_ = 0;        // the pan when the current press began
    ListenerId resizeListener_ = 0;
};

}  // namespace platform
