#pragma once

#include "platform/keyboard/KeyCap.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// A phone's on-screen keyboard as a model: the keys of each page laid out for a screen size,
// which key a finger is on, and what a key does when the finger lifts. It knows nothing of
// how it is drawn or where its strokes go; KeyboardOverlay connects it to a stage.
//
// The board lies across the bottom of the screen: a tool strip with the hide key, then four
// rows of keys. Letters (shift: once, then locked, then off), symbols and more symbols pages,
// and a page of digits alone for fields that take nothing else.
class OnScreenKeyboard {
public:
    enum class Page { Letters, Symbols, MoreSymbols, Digits };
    enum class Shift { Off, Once, Locked };

    // What a key does when released over: the text for Character, Space and Enter ("\n").
    struct Stroke {
        KeyCap::Kind kind;
        std::string text;
    };

    OnScreenKeyboard();

    // Lays the keys out for a screen of this size (device pixels); no-op when unchanged.
    void setScreen(double width, double height);
    // The board's height: a little over a third of a portrait phone's screen.
    double height() const { return height_; }
    double top() const { return screenHeight_ - height_; }
    double rowsTop() const;  // below the tool strip
    double width() const { return width_; }
    bool contains(Point p) const { return p.y >= top() && p.y < screenHeight_ && p.x >= 0 && p.x < width_; }

    Page page() const { return page_; }
    Shift shift() const { return shift_; }
    const std::vector<KeyCap>& keys() const { return keys_; }
    // The key whose cell holds p, or nullptr (outside the rows, or on the empty tool strip).
    const KeyCap* keyAt(Point p) const;
    // What the key shows: the shifted character, a page name; empty for keys drawn as an icon.
    std::string label(const KeyCap& key) const;
    // The icon-font glyph name of keys drawn as an icon, else empty.
    std::string glyph(const KeyCap& key) const;

    // The finger goes down (gives the key under it, highlighted), slides, and lifts: the
    // highlighted key then acts, switching shift or page itself, and says what it typed.
    const KeyCap* press(Point p);
    void slide(Point p);
    std::optional<Stroke> release();
    const KeyCap* pressed() const { return pressed_ < 0 ? nullptr : &keys_[pressed_]; }

    // Back to the page a newly focused field opens on (lower-case letters, or the digits).
    void reset(Page page = Page::Letters);

    // The key centres to press, from the current page and shift, so that the last one types
    // `character` (one code point, " " or "\n"); nullopt when no key types it.
    std::optional<std::vector<Point>> keystrokesFor(const std::string& character) const;

private:
    std::string typed(const KeyCap& key) const;
    void layOut();
    void layOutRow(const std::vector<KeyCap>& row, double y, double rowHeight, bool lastRow);
    void act(const KeyCap& key);

    double width_ = 0, screenHeight_ = 0, height_ = 0;
    Page page_ = Page::Letters;
    Shift shift_ = Shift::Off;
    std::vector<KeyCap> keys_;
    int pressed_ = -1;
};

}  // namespace platform
