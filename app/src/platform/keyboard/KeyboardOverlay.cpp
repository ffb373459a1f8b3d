#include "platform/keyboard/KeyboardOverlay.h"

#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

#include <algorithm>

namespace platform {

namespace {

// The gap between the panned field and the board: 8 of the app's 415 design units.
constexpr double kPanMarginPerWidth = 8.0 / 415.0;

// Whether the user sees the field at all: it and every ancestor visible and not transparent.
bool seen(const Element& field)
{
    for (const Element* e = &field; e; e = e->parent())
        if (!e->visible() || e->alpha() <= 0) return false;
    return true;
}

}  // namespace

KeyboardOverlay::KeyboardOverlay(Stage& stage, HeightReport reportHeight)
    : stage_(stage), reportHeight_(std::move(reportHeight))
{
    fitStage();
    stage_.setFocusObserver([this](TextField*, TextField* now) { focusChanged(now); });
    // A rotated or resized screen changes the board's height while it is up.
    resizeListener_ = stage_.on(EventType::Resize, [this](Event&) {
        fitStage();
        if (shown_) reportHeight_(board_.height());
        updatePan();
    });
    focusChanged(stage_.focus());
}

KeyboardOverlay::~KeyboardOverlay()
{
    stage_.setFocusObserver(nullptr);
    stage_.off(resizeListener_);
}

const OnScreenKeyboard& KeyboardOverlay::board()
{
    fitStage();
    return board_;
}

void KeyboardOverlay::fitStage()
{
    board_.setScreen(stage_.stageWidth(), stage_.stageHeight());
}

double KeyboardOverlay::panMargin() const
{
    return kPanMarginPerWidth * stage_.stageWidth();
}

void KeyboardOverlay::updatePan()
{
    const TextField* field = stage_.focus();
    pan_ = 0;
    if (!shown_ || !field || !seen(*field)) return;
    const Rect bounds = field->boundsIn(nullptr);
    if (bounds.isEmpty()) return;
    pan_ = std::clamp(bounds.bottom() + panMargin() - board_.top(), 0.0, board_.height());
}

// Runs before the stage dispatches KeyboardActivate/Deactivate, so listeners of those events
// already read the new height.
void KeyboardOverlay::focusChanged(TextField* now)
{
    const bool show = now != nullptr;
    const bool toggled = show != shown_;
    shown_ = show;
    updatePan();  // also when the focus only moved: the new field sits elsewhere
    // Each field opens the board on its own page; a finger still on the board then lifts
    // without typing.
    const auto page = now && now->digitsOnly() ? OnScreenKeyboard::Page::Digits : OnScreenKeyboard::Page::Letters;
    if (toggled || (show && board_.page() != page)) board_.reset(page);
    if (!toggled) return;
    reportHeight_(shown_ ? board_.height() : 0.0);
}

void KeyboardOverlay::injectPress(Point p)
{
    pointerOnBoard_ = shown_ && board().contains(p);
    gesturePan_ = pan_;
    if (pointerOnBoard_)
        board_.press(p);
    else
        stage_.injectPress({p.x, p.y + gesturePan_});
}

void KeyboardOverlay::injectMove(Point p)
{
    if (pointerOnBoard_)
        board_.slide(p);
    else
        stage_.injectMove({p.x, p.y + gesturePan_});
}

void KeyboardOverlay::injectRelease(Point p)
{
    if (!pointerOnBoard_) {
        stage_.injectRelease({p.x, p.y + gesturePan_});
        return;
    }
    pointerOnBoard_ = false;
    board_.slide(p);
    if (const auto stroke = board_.release()) strike(*stroke);
}

void KeyboardOverlay::strike(const OnScreenKeyboard::Stroke& stroke)
{
    switch (stroke.kind) {
        case KeyCap::Kind::Character:
        case KeyCap::Kind::Space:
            stage_.injectText(stroke.text);
            break;
        case KeyCap::Kind::Backspace:
            stage_.injectKey(Stage::Key::Backspace);
            break;
        case KeyCap::Kind::Enter:
            stage_.injectKey(Stage::Key::Enter);
            break;
        case KeyCap::Kind::Hide:
            stage_.setFocus(nullptr);
            break;
        case KeyCap::Kind::Shift:
        case KeyCap::Kind::Page:
            break;  // the board switched itself
    }
}

void KeyboardOverlay::tapKey(Point p)
{
    injectPress(p);
    injectRelease(p);
}

void KeyboardOverlay::type(const std::string& utf8)
{
    for (std::size_t at = 0, length = 1; at < utf8.size(); at += length) {
        for (length = 1; at + length < utf8.size() && (utf8[at + length] & 0xC0) == 0x80;) ++length;
        const std::string ch = utf8.substr(at, length);  // one code point
        if (!shown_) return;                             // a listener took the focus away
        if (const auto keys = board().keystrokesFor(ch))
            for (Point p : *keys) tapKey(p);
        else
            stage_.injectText(ch);
    }
}

}  // namespace platform
