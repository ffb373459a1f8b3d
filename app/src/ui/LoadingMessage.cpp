#include "ui/LoadingMessage.h"

#include "Globals.h"
#include "platform/display/TextField.h"

LoadingMessage::LoadingMessage()
{
    setVisible(false);
    Globals::loadingMessage = this;
}

LoadingMessage::~LoadingMessage()
{
    if (Globals::loadingMessage == this) Globals::loadingMessage = nullptr;
}

void LoadingMessage::built()
{
    // The cancel button belongs to look 1 only; it is kept across looks, so found once here.
    gotoLook(1);
    label_ = &part<platform::TextField>("txtLabel");
    btnCancel_ = &part("btnCancel");
    btnCancel_->on(platform::EventType::Press, [this](platform::Event&) { cancel(); });
}

void LoadingMessage::allowInterrupt(PendingRequestPtr loader, const std::string& strMessage)
{
    setVisible(true);
    label_->setText(strMessage);
    targetLoader_ = std::move(loader);
}

void LoadingMessage::dismiss()
{
    targetLoader_.reset();
    setVisible(false);
}

void LoadingMessage::setCancelVisible(bool on) { btnCancel_->setVisible(on); }

void LoadingMessage::cancel()
{
    if (targetLoader_) targetLoader_->close();
    dismiss();
}
