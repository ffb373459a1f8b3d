/*
 * Routes typing through a hidden input into an attached display field and keeps a separate caret
 * at the insertion point. Attaching copies the field's text, limits and caret index; each key
 * release copies the text back, and update repositions the caret by measuring the text before it.
 * A repeated tap starts a short watch for a moved caret and makes the next release be swallowed.
 * The field and caret are held weakly, so once the field is destroyed the methods find no target
 * and do nothing.
 */
#include "SoftKeyboard.h"

#include "Globals.h"
#include "platform/Services.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

using platform::Event;
using platform::EventType;
using platform::TextField;

namespace {

// The first `count` characters (code points) of a UTF-8 text.
std::string leadingCharacters(const std::string& utf8, int count)
{
    std::size_t end = 0;
    for (int seen = 0; end < utf8.size(); ++end) {
        const bool continuation = (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80;
        if (!continuation && seen++ == count) break;
    }
    return utf8.substr(0, end);
}

// Calling an empty std::function throws, and callbacks are optional.
void call(const SoftKeyboard::Callback& callback)
{
    if (callback) callback();
}

}  // namespace

SoftKeyboard::SoftKeyboard() : txtText_(std::make_shared<TextField>()), txtWidth_(std::make_shared<TextField>())
{
    setVisible(false);
    txtText_->setName("txtText");
    txtText_->setType(TextField::Type::Input);
    txtText_->setSelectable(true);
    txtWidth_->setName("txtWidth");
    txtWidth_->setAutoSize(TextField::AutoSize::Left);
    addChild(txtText_);
    addChild(txtWidth_);
    txtText_->on(EventType::KeyRelease, [this](Event&) { onKeyRelease(); });
    Globals::softKeyboard = this;
}

SoftKeyboard::~SoftKeyboard()
{
    if (auto ref = target_.lock(); ref && leaveListener_) ref->off(leaveListener_);
    // Cleared only if it still names this instance, so a newer one stays registered.
    if (Globals::softKeyboard == this) Globals::softKeyboard = nullptr;
}

TextField* SoftKeyboard::currentTarget() const
{
    return static_cast<TextField*>(target_.lock().get());
}

void SoftKeyboard::attachTo(TextField& ref, platform::Element& caret, Callback softKeyboardActivatedEvent,
                            Callback detachEvent, Callback onTypeEvent)
{
    TextField* current = currentTarget();
    if (!current)
        attachFirst(ref, caret, std::move(softKeyboardActivatedEvent), std::move(detachEvent), std::move(onTypeEvent));
    else if (current == &ref)
        tappedAgain();
    else
        detach();
}

// The order matters: the limits are set before the text, and the caret index before matchMeasure,
// which measures up to it. The caret can be placed only after that.
void SoftKeyboard::attachFirst(TextField& ref, platform::Element& caret, Callback activated, Callback detached,
                               Callback typed)
{
    preventDismiss = false;
    call(activated);
    // Keys land in the input: it takes the field's limits.
    txtText_->setMaxChars(ref.maxChars());
    txtText_->setMaxBytes(ref.maxBytes());
    txtText_->setText(ref.text());
    // weak_from_this gives an empty pointer for an object no shared_ptr owns, and the field would
    // then count as not attached.
    target_ = ref.weak_from_this();
    caret_ = caret.weak_from_this();
    softKeyboardActivatedEvent_ = std::move(activated);
    detachEvent_ = std::move(detached);
    onTypeEvent_ = std::move(typed);
    currentCaretIndex_ = ref.caretIndex();
    matchMeasure(ref);
    caret.setVisible(true);
    placeCaret();
    requestKeyboard();
    txtText_->setSelection(currentCaretIndex_, currentCaretIndex_);
    // The listener sits on the field, which may outlive this object, so it holds a weak pointer
    // instead of `this`.
    std::weak_ptr<platform::Element> self = weak_from_this();
    leaveListener_ = ref.on(EventType::PointerLeave, [self](Event&) {
        if (auto keyboard = std::static_pointer_cast<SoftKeyboard>(self.lock())) keyboard->onPointerLeave();
    });
    // On a touch screen the pointer leaves with the lifting finger: the lift of the touch that
    // attached the field must not release it at once.
    const platform::Stage* s = stage();
    liftPending_ = s && ref.boundsIn(nullptr).contains(s->pointer());
}

void SoftKeyboard::tappedAgain()
{
    // The tap leaves the field attached: update then watches the caret for up to five frames, and
    // preventDismiss guards against the release that may follow the tap.
    TextField* ref = currentTarget();
    preventDismiss = true;
    call(softKeyboardActivatedEvent_);
    txtText_->setText(ref->text());
    if (auto caret = caret_.lock()) caret->setVisible(true);
    showSoftKeyboard_ = true;
    checkCaretindexCounter_ = 0;
}

void SoftKeyboard::update()
{
    TextField* ref = currentTarget();
    if (!ref) return;
    // With the pointer up no lift is outstanding, so a later leave counts as a real one.
    if (const platform::Stage* s = stage(); s && !s->pointerDown()) liftPending_ = false;
    if (auto caret = caret_.lock()) caret->setVisible(true);
    if (showSoftKeyboard_ && checkCaretindexCounter_ < checkCaretindexLimit) watchCaret();
    txtWidth_->setText(leadingCharacters(ref->text(), currentCaretIndex_));
    placeCaret();
}

// A moved caret ends the watch at once. Otherwise the first four frames only count, and the fifth
// asks for the keyboard again with the caret where it was.
void SoftKeyboard::watchCaret()
{
    TextField& ref = *currentTarget();
    if (ref.caretIndex() != currentCaretIndex_) {
        // The tap put the caret elsewhere in the text: typing continues there.
        call(softKeyboardActivatedEvent_);
        requestKeyboard();
        currentCaretIndex_ = ref.caretIndex();
        ref.setSelection(currentCaretIndex_, currentCaretIndex_);
        txtText_->setSelection(currentCaretIndex_, currentCaretIndex_);
        showSoftKeyboard_ = false;
        placeCaret();
        return;
    }
    if (++checkCaretindexCounter_ < checkCaretindexLimit) return;
    call(softKeyboardActivatedEvent_);
    requestKeyboard();
    showSoftKeyboard_ = false;
}

// Copies the whole text, not the single key, so deletions and pasted text arrive too. The owner is
// told last, when field and caret already agree.
void SoftKeyboard::onKeyRelease()
{
    TextField* ref = currentTarget();
    if (!ref) return;
    ref->setText(txtText_->text());
    currentCaretIndex_ = txtText_->caretIndex();
    txtWidth_->setWidth(1);
    txtWidth_->setText(leadingCharacters(ref->text(), currentCaretIndex_));
    placeCaret();
    call(onTypeEvent_);
}

void SoftKeyboard::onPointerLeave()
{
    if (liftPending_) {
        liftPending_ = false;
        return;
    }
    detach();
}

void SoftKeyboard::detach()
{
    TextField* ref = currentTarget();
    if (!ref) return;
    auto caret = caret_.lock();
    if (caret) caret->setVisible(false);
    // Swallows one release: the field stays attached, the keyboard is requested again and the flag
    // is cleared, so the next call does release it.
    if (preventDismiss) {
        // The caret shows again on the next frame.
        call(softKeyboardActivatedEvent_);
        requestKeyboard();
        preventDismiss = false;
        return;
    }
    txtText_->setAutoSize(TextField::AutoSize::Left);
    ref->setAutoSize(TextField::AutoSize::Left);
    closeKeyboard();
    if (leaveListener_) ref->off(leaveListener_);
    leaveListener_ = 0;
    // Forgotten before the owner hears of it, so the owner may attach a field again at once.
    Callback detached = std::move(detachEvent_);
    target_.reset();
    caret_.reset();
    softKeyboardActivatedEvent_ = nullptr;
    detachEvent_ = nullptr;
    onTypeEvent_ = nullptr;
    showSoftKeyboard_ = false;
    liftPending_ = false;
    call(detached);
}

// Format, password display and scale all change the text's width; if one differed, the caret would
// drift from the visible text.
void SoftKeyboard::matchMeasure(const TextField& ref)
{
    txtWidth_->setDisplayAsPassword(ref.displayAsPassword());
    txtWidth_->setDefaultTextFormat(ref.defaultTextFormat());
    txtWidth_->setTextFormat(ref.textFormat());
    txtWidth_->setStyleSheet(ref.styleSheet());
    txtWidth_->setScaleX(ref.scaleX());
    txtWidth_->setScaleY(ref.scaleY());
    txtWidth_->setText(leadingCharacters(ref.text(), currentCaretIndex_));
}

void SoftKeyboard::placeCaret()
{
    TextField* ref = currentTarget();
    auto caret = caret_.lock();
    // A field at x 40 whose text before the caret measures 55 puts the caret at 95. This needs
    // field and caret to share a coordinate space.
    if (ref && caret) caret->setX(ref->x() + txtWidth_->width());
}

// Without a keyboard service, stage focus on the hidden input stands in for it; with neither,
// nothing happens.
void SoftKeyboard::requestKeyboard()
{
    if (auto* keyboard = platform::services().keyboard.get())
        keyboard->request(*txtText_);
    else if (platform::Stage* s = stage())
        s->setFocus(txtText_.get());
}

void SoftKeyboard::closeKeyboard()
{
    if (auto* keyboard = platform::services().keyboard.get())
        keyboard->close();
    else if (platform::Stage* s = stage())
        s->setFocus(nullptr);
}
