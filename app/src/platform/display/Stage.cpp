/*
 * Root of the display tree: turns injected pointer and keyboard input and frame ticks into events
 * on elements. A press records the chain of elements under the pointer, moves compare against it,
 * and a release uses it to choose the tap target. Listeners may remove elements at any point, so
 * chains are stored as weak pointers between calls and held as shared ones while events are sent.
 */
#include "platform/display/Stage.h"

#include "platform/display/TextField.h"

#include <algorithm>

namespace platform {

namespace {

// Collects parents before their children. The shared pointer keeps an element alive until its
// turn, even if an earlier listener removes it.
void collectFrameListeners(Element& e, std::vector<std::pair<Element*, ElementPtr>>& out)
{
    if (e.hasListener(EventType::Frame)) out.emplace_back(&e, e.weak_from_this().lock());
    if (auto* c = dynamic_cast<Container*>(&e))
        for (const ElementPtr& child : c->children()) collectFrameListeners(*child, out);
}

bool contains(const std::vector<ElementPtr>& chain, const Element* e)
{
    return std::any_of(chain.begin(), chain.end(), [e](const ElementPtr& p) { return p.get() == e; });
}

// UTF-8 split into one string per code point.
std::vector<std::string> codePoints(const std::string& utf8)
{
    std::vector<std::string> out;
    for (char ch : utf8) {
        // Continuation bytes have the form 10xxxxxx and join the string before them: the bytes C3
        // A9 become one entry. One at the very start has nothing to join and stands alone.
        const bool continuation = (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
        if (continuation && !out.empty())
            out.back() += ch;
        else
            out.emplace_back(1, ch);
    }
    return out;
}

}  // namespace

Stage::Stage(double width, double height) : width_(width), height_(height) {}

Stage::~Stage() = default;

void Stage::setSize(double width, double height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    invalidate();
    emit(EventType::Resize, false);
}

void Stage::setBackgroundColor(Color c)
{
    if (c == background_) return;
    background_ = c;
    invalidate();
}

// focus_ changes before the observer and listeners run, so they see the new state. Moving between
// two fields sends KeyboardActivate but no KeyboardDeactivate. When focus is cleared, the old
// field gets the event if it is still on this stage, otherwise the stage does.
void Stage::setFocus(TextField* field)
{
    if (field == focus_) return;
    TextField* previous = focus_;
    // Keeps the old field alive while callbacks run.
    ElementPtr keepPrevious = previous ? previous->weak_from_this().lock() : nullptr;
    focus_ = field;
    if (previous) previous->invalidate();
    if (field) field->invalidate();
    if (focusObserver_) focusObserver_(previous, field);
    if (field)
        field->emit(EventType::KeyboardActivate, true);
    else if (previous && previous->stage() == this)
        previous->emit(EventType::KeyboardDeactivate, true);
    else
        emit(EventType::KeyboardDeactivate, false);
}

void Stage::setFocusObserver(std::function<void(TextField*, TextField*)> observer)
{
    focusObserver_ = std::move(observer);
}

void Stage::tick()
{
    ++frames_;
    // Listeners added or elements attached during this tick start with the next one.
    std::vector<std::pair<Element*, ElementPtr>> listening;
    collectFrameListeners(*this, listening);
    // An earlier listener may have detached this element, so its stage is checked again.
    for (auto& [element, keep] : listening)
        if (element->stage() == this) element->emit(EventType::Frame, false);
}

// Innermost element first, without the stage itself. An empty chain makes callers use the stage as
// target.
Stage::Chain Stage::chainUnder(Point p)
{
    Chain chain;
    for (Element* e = hitTest(p); e && e != this; e = e->parent())
        if (ElementPtr shared = e->weak_from_this().lock()) chain.push_back(std::move(shared));
    return chain;
}

// Elements destroyed since the chain was stored drop out.
Stage::Chain Stage::lock(const std::vector<std::weak_ptr<Element>>& chain)
{
    Chain out;
    for (const auto& w : chain)
        if (ElementPtr e = w.lock()) out.push_back(std::move(e));
    return out;
}

std::vector<std::weak_ptr<Element>> Stage::weaken(const Chain& chain)
{
    return {chain.begin(), chain.end()};
}

// Sent to each element separately; those no longer on this stage are skipped.
void Stage::leave(const Chain& elements)
{
    for (const ElementPtr& e : elements) {
        if (e->stage() != this) continue;
        Event ev{EventType::PointerLeave};
        ev.stagePoint = pointer_;
        e->dispatch(ev, false);
    }
}

// Pressing anything other than an input field leaves the focus where it is.
void Stage::pressFocus(Element* hit, Point p)
{
    auto* field = dynamic_cast<TextField*>(hit);
    if (!field || field->type() != TextField::Type::Input) return;
    setFocus(field);
    const int index = field->indexAtPoint(field->globalToLocal(p));
    field->setSelection(index, index);
}

// Focus and caret are set before Press is sent, so its listeners see them.
void Stage::injectPress(Point p)
{
    pointer_ = p;
    pointerDown_ = true;
    const Chain chain = chainUnder(p);
    pressedChain_ = weaken(chain);
    hoverChain_ = pressedChain_;
    Element* target = chain.empty() ? static_cast<Element*>(this) : chain.front().get();
    pressFocus(target, p);
    Event ev{EventType::Press};
    ev.stagePoint = p;
    target->dispatch(ev, true);
}

void Stage::injectMove(Point p)
{
    pointer_ = p;
    // Without a press, a move just updates the pointer position.
    if (!pointerDown_) return;
    const Chain chain = chainUnder(p);
    Chain left;
    // Going from label, button, panel to panel alone makes label and button receive PointerLeave,
    // before Move is sent.
    for (const ElementPtr& e : lock(hoverChain_))
        if (!contains(chain, e.get())) left.push_back(e);
    hoverChain_ = weaken(chain);
    leave(left);
    Event ev{EventType::Move};
    ev.stagePoint = p;
    (chain.empty() ? static_cast<Element*>(this) : chain.front().get())->dispatch(ev, true);
}

// Sends Release, then Tap, then PointerLeave to whatever was under the pointer.
void Stage::injectRelease(Point p)
{
    pointer_ = p;
    pointerDown_ = false;
    const Chain chain = chainUnder(p);
    const Chain pressed = lock(pressedChain_);
    Chain over = lock(hoverChain_);
    std::erase_if(over, [&](const ElementPtr& e) { return contains(chain, e.get()); });
    over.insert(over.end(), chain.begin(), chain.end());
    // Cleared before dispatching, so a press injected by a listener is not wiped afterwards.
    pressedChain_.clear();
    hoverChain_.clear();

    Event release{EventType::Release};
    release.stagePoint = p;
    (chain.empty() ? static_cast<Element*>(this) : chain.front().get())->dispatch(release, true);

    // The innermost pressed element that is still under the pointer gets the tap. Pressing a label
    // and releasing elsewhere on its button taps the button; with no common element the stage gets
    // it.
    Element* tapTarget = this;
    for (const ElementPtr& e : pressed)
        if (contains(chain, e.get()) && e->stage() == this) {
            tapTarget = e.get();
            break;
        }
    Event tap{EventType::Tap};
    tap.stagePoint = p;
    tapTarget->dispatch(tap, true);

    leave(over);
}

void Stage::afterKey(TextField& field)
{
    Event ev{EventType::KeyRelease};
    field.dispatch(ev, true);
}

// Each code point is inserted separately and followed by KeyRelease, so "ab" causes two.
void Stage::injectText(const std::string& utf8)
{
    TextField* field = focus_;
    if (!field || field->type() != TextField::Type::Input) return;
    // Keeps the field alive if a listener removes it.
    ElementPtr keep = field->weak_from_this().lock();
    for (const std::string& ch : codePoints(utf8)) {
        if (focus_ != field) break;  // a listener moved the focus
        field->insertText(ch);
        afterKey(*field);
    }
}

void Stage::injectKey(Key key)
{
    TextField* field = focus_;
    if (!field || field->type() != TextField::Type::Input) return;
    ElementPtr keep = field->weak_from_this().lock();
    switch (key) {
        case Key::Backspace:
            field->backspace();
            break;
        case Key::Enter:
            // Enter adds a line break in a multiline field and sends EnterKey in a single-line
            // one.
            if (field->multiline()) {
                field->insertText("\n");
            } else {
                Event enter{EventType::EnterKey};
                field->dispatch(enter, true);
            }
            break;
        case Key::Left:
            field->moveCaret(-1, false);
            break;
        case Key::Right:
            field->moveCaret(1, false);
            break;
        case Key::Home:
            field->setSelection(0, 0);
            break;
        case Key::End:
            field->setSelection(field->length(), field->length());
            break;
    }
    // Follows each handled key, even if a listener has moved the focus.
    afterKey(*field);
}

// The full stage size, whatever the children cover.
Rect Stage::localBounds() const
{
    return {0, 0, width_, height_};
}

}  // namespace platform
