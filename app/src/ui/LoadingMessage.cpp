/*
 * Ties the wait overlay to one pending request: allowInterrupt stores it, and progress or end
 * reports for a different request are ignored. Cancelling closes that request and hides the card.
 * The labels and cancel button are collected in built, which must run before the methods that use
 * them.
 */
#include "ui/LoadingMessage.h"

#include "Globals.h"
#include "network/ServerAccess.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

#include <cmath>

namespace {

constexpr const char* labelPath = "content/txtLabel";

}  // namespace

LoadingMessage::LoadingMessage()
{
    setVisible(false);
    Globals::loadingMessage = this;
    ServerAccess::setOverlay(this);
}

LoadingMessage::~LoadingMessage()
{
    // Another overlay may have registered since; its registration must survive this one's end.
    if (Globals::loadingMessage == this) Globals::loadingMessage = nullptr;
    if (ServerAccess::overlay() == this) ServerAccess::setOverlay(nullptr);
}

void LoadingMessage::setCancellable(bool on)
{
    setCancelVisible(on);
    gotoLook(on ? 1 : 2);
}

void LoadingMessage::showFor(const PendingRequestPtr& request, const std::string& message)
{
    setVisible(false);
    allowInterrupt(request, message);
}

void LoadingMessage::requestEnded(const PendingRequestPtr& request)
{
    if (targetLoader_ == request) dismiss();
}

void LoadingMessage::built()
{
    // Parts are kept across looks, so they are found once here; the cancel button is look 1's.
    for (int look = lookCount(); look >= 1; --look) {
        // Counting down ends on look 1, where the button fetched below exists.
        gotoLook(look);
        labels_.push_back(&part<platform::TextField>(labelPath));
    }
    btnCancel_ = &part("btnCancel");
    btnCancel_->on(platform::EventType::Press, [this](platform::Event&) { cancel(); });
}

const platform::TextField& LoadingMessage::label()
{
    return part<platform::TextField>(labelPath);
}

void LoadingMessage::allowInterrupt(PendingRequestPtr loader, const std::string& strMessage)
{
    setVisible(true);
    // The card is laid out around the middle of the design height.
    if (const platform::Stage* s = stage()) setY(std::round((s->stageHeight() - designHeight() * scaleY()) / 2));
    message_ = strMessage;
    // No percentage shown yet, so a first report of 0 still differs and appears.
    percent_ = -1;
    setLabels(message_);
    targetLoader_ = std::move(loader);
}

void LoadingMessage::showProgress(const PendingRequestPtr& loader, int percent)
{
    // A null loader needs its own test, since it would equal an empty target after dismiss.
    if (!loader || loader != targetLoader_ || percent == percent_) return;
    percent_ = percent;
    setLabels(message_ + " " + std::to_string(percent) + "%");
}

void LoadingMessage::setLabels(const std::string& text)
{
    for (platform::TextField* label : labels_) label->setText(text);
}

void LoadingMessage::dismiss()
{
    // Once forgotten, the request's late progress reports no longer match and change nothing.
    targetLoader_.reset();
    setVisible(false);
}

void LoadingMessage::setCancelVisible(bool on)
{
    btnCancel_->setVisible(on);
}

void LoadingMessage::cancel()
{
    // Without a request, the press still hides the card.
    if (targetLoader_) targetLoader_->close();
    dismiss();
}
