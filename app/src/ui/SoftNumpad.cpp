#include "ui/SoftNumpad.h"

#include "Globals.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/Easing.h"

#include <vector>

using platform::Event;
using platform::EventType;

namespace {

// Share of the remaining distance left after each frame of the slide.
constexpr double slideKeep = 0.7;

// A key name split at "btn": the digit when it gives exactly two parts ("btn7" -> "7").
std::string digitOf(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = name.find("btn", from)) != std::string::npos; from = at + 3)
        parts.push_back(name.substr(from, at - from));
    parts.push_back(name.substr(from));
    return parts.size() == 2 ? parts[1] : std::string();
}

template <class F>
void ignoringErrors(const F& callback)
{
    // A failing owner must not break the keypad.
    try {
        callback();
    } catch (...) {
    }
}

std::function<void()>& closedHandler()
{
    static std::function<void()> handler;
    return handler;
}

void closed()
{
    if (const auto& handler = closedHandler()) handler();
}

}  // namespace

SoftNumpad::SoftNumpad()
{
    Globals::softNumpad = this;
}

SoftNumpad::~SoftNumpad()
{
    if (Globals::softNumpad == this) Globals::softNumpad = nullptr;
}

void SoftNumpad::built()
{
    for (int d = 0; d <= 9; ++d) {
        const std::string name = "btn" + std::to_string(d);
        part(name).on(EventType::Press, [this, name](Event&) { onDigit(name); });
    }
    part("btnDel").on(EventType::Press, [this](Event&) { onDelete(); });
    part("btnOk").on(EventType::Press, [this](Event&) { onOk(); });
    part("dimensions");  // the panel's extent: a layout without it fails here, naming the part
}

void SoftNumpad::onAdded()
{
    std::weak_ptr<platform::Element> self = weak_from_this();
    stage()->on(EventType::Press, [self](Event& e) {
        if (auto numpad = std::static_pointer_cast<SoftNumpad>(self.lock())) numpad->onStagePress(e.stagePoint);
    });
}

platform::TextField* SoftNumpad::currentTarget() const
{
    return static_cast<platform::TextField*>(currentTarget_.lock().get());
}

void SoftNumpad::attachTo(platform::TextField& ref, std::string defaultValue, std::function<void()> callFunction,
                          KeyCallback onPressFunction)
{
    isActive_ = true;
    currentTarget_ = ref.weak_from_this();
    defaultValue_ = std::move(defaultValue);
    callFunction_ = std::move(callFunction);
    onPressFunction_ = std::move(onPressFunction);
    justActivated_ = true;
}

// Keys act only while the numpad is active: one pressed while it slides out would type into
// the field after its owner has stopped listening.
void SoftNumpad::onDigit(const std::string& keyName)
{
    if (!isActive_) return;
    platform::TextField* target = currentTarget();
    const std::string digit = digitOf(keyName);
    if (!target || digit.empty()) return;
    target->setText(target->text() + digit);
    if (onPressFunction_) ignoringErrors([&] { onPressFunction_(digit); });
}

void SoftNumpad::onDelete()
{
    if (!isActive_) return;
    if (platform::TextField* target = currentTarget(); target && !target->text().empty()) {
        std::string text = target->text();
        // Drop the whole last character, not just its last UTF-8 byte.
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.erase(cut);
        target->setText(text);
    }
    if (onPressFunction_) ignoringErrors([&] { onPressFunction_(""); });
}

void SoftNumpad::onOk()
{
    if (!isActive_) return;
    if (platform::TextField* target = currentTarget()) {
        if (target->text().empty()) target->setText(defaultValue_);
        currentTarget_.reset();
    }
    closed();
    isActive_ = false;
    // Taken out first, so a callback that attaches the numpad again keeps its new callback.
    auto callback = std::move(callFunction_);
    callFunction_ = nullptr;
    if (callback) ignoringErrors(callback);
}

void SoftNumpad::setClosedHandler(std::function<void()> handler)
{
    closedHandler() = std::move(handler);
}

void SoftNumpad::dismiss()
{
    callFunction_ = nullptr;
    onPressFunction_ = nullptr;
    if (!isActive_) return;
    isActive_ = false;
    closed();
}

void SoftNumpad::onStagePress(platform::Point p)
{
    const bool outside = p.x < x() || p.y < y() || p.x > x() + width() || p.y > y() + height();
    if (!outside) return;
    // The press on the field that attached the numpad is the first one seen here.
    if (justActivated_) {
        justActivated_ = false;
        return;
    }
    dismiss();
}

void SoftNumpad::update()
{
    const double bottom = Globals::screenHeight;
    const double rest = bottom - height();
    if (isActive_ && y() > rest)
        slideIn(rest);
    else if (!isActive_ && y() < bottom)
        slideOut(bottom);
}

void SoftNumpad::slideIn(double rest)
{
    setY(easing::towards(y(), rest, slideKeep, easing::restPixels));
    if (alpha() < 1) setAlpha((alpha() + 0.01) * 1.3);
}

void SoftNumpad::slideOut(double bottom)
{
    setY(easing::towards(y(), bottom, slideKeep, easing::restPixels));
    if (alpha() > 0) setAlpha(easing::towards(alpha(), 0, slideKeep, easing::restAlpha));
}
