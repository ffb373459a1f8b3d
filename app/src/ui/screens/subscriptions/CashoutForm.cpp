/*
 * Gathers one payment and uploads it. The form is built once and stays hidden until show() resets
 * it for a subscription; proceed() then checks the input and asks for confirmation, and only a yes
 * reaches send(). The question and the upload both answer later, so their callbacks hold the form
 * weakly and do nothing to it once it is gone.
 */
#include "ui/screens/subscriptions/CashoutForm.h"

#include "Globals.h"
#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/screens/subscriptions/PicturePicker.h"

namespace {

namespace Api = ContentApi;

void message(const std::string& text)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(text);
}

}  // namespace

std::shared_ptr<CashoutForm> CashoutForm::make(std::function<void()> onComplete)
{
    auto form = platform::LayoutLibrary::instance().create<CashoutForm>(layoutName);
    form->onComplete_ = std::move(onComplete);
    form->setName("cashoutForm");  // how scripts and tests find it
    return form;
}

void CashoutForm::built()
{
    picker_ = &part<PicturePicker>("imgCashoutPayment/image");
    orNumber_ = &part<platform::TextField>("txtORNumber");
    bankRadio_ = &part<platform::Symbol>("rdoBankDeposit");
    cashierRadio_ = &part<platform::Symbol>("rdoCashierReceipt");
    whiteBlock_ = &part("whiteBlock");
    backdrop_ = &part("backdrop");
    orNumber_->on(platform::EventType::Press, [this](platform::Event&) {
        // The placeholder is ordinary text in the field, so it is recognised by comparison; a
        // number already typed survives another press.
        if (orNumber_->text() == orPlaceholder) orNumber_->setText("");
    });
    onPress("rdoBankDeposit", [this] { selectMethod(false); });
    onPress("txtBankDeposit", [this] { selectMethod(false); });
    onPress("rdoCashierReceipt", [this] { selectMethod(true); });
    onPress("txtCashierReceipt", [this] { selectMethod(true); });
    onPress("btnCancel", [this] { hide(); });
    onPress("btnProceed", [this] { proceed(); });
    // Brings the radio looks and the white block in line with the bank deposit default before the
    // first showing.
    selectMethod(false);
    setVisible(false);
}

void CashoutForm::onPress(const char* name, std::function<void()> action)
{
    part(name).on(platform::EventType::Press, [action = std::move(action)](platform::Event&) { action(); });
}

void CashoutForm::onAdded()
{
    // Design units of the scaled screen, like the rest of the subscriptions screen.
    backdrop_->setHeight(Globals::windowHeight / Globals::scale);
}

void CashoutForm::show(const std::string& targetSubscription)
{
    picker_->clear();
    orNumber_->setText(orPlaceholder);
    targetSubscription_ = targetSubscription;
    selectMethod(false);
    setVisible(true);
}

void CashoutForm::hide()
{
    releaseOrNumber();
    setVisible(false);
}

void CashoutForm::selectMethod(bool cashierReceipt)
{
    cashierReceipt_ = cashierReceipt;
    bankRadio_->gotoLook(cashierReceipt ? Unselected : Selected);
    cashierRadio_->gotoLook(cashierReceipt ? Selected : Unselected);
    // For a bank deposit the block covers the OR field, so the field also gives up the focus.
    whiteBlock_->setVisible(!cashierReceipt);
    if (!cashierReceipt) releaseOrNumber();
}

// The keyboard must not stay up over a dialog or for a field that is covered or gone; the
// typed text stays.
void CashoutForm::releaseOrNumber()
{
    // Focus held by another element is left alone, and off the stage there is nothing to do.
    if (platform::Stage* s = stage(); s && s->focus() == orNumber_) s->setFocus(nullptr);
}

void CashoutForm::proceed()
{
    releaseOrNumber();
    if (!picker_->picture()) {
        message(noPicture);
        return;
    }
    const std::string& orNumber = orNumber_->text();
    // An untouched placeholder counts as no number; a bank deposit passes without one.
    if (cashierReceipt_ && (orNumber.empty() || orNumber == orPlaceholder)) {
        message(noOrNumber);
        return;
    }
    // Without a dialog box the question cannot be asked, so nothing is sent.
    if (!Globals::dialogBox) return;
    const std::weak_ptr<Element> self = weak_from_this();
    Globals::dialogBox->yesNo(confirmation, [self] {
        if (const auto form = self.lock()) static_cast<CashoutForm&>(*form).send();
    });
}

// The screen may be left while the picture travels: the answer then only shows its message.
void CashoutForm::send()
{
    const platform::Image* picture = picker_->picture();
    // proceed() saw a picture before asking, but the yes comes later and the picker may have been
    // cleared meanwhile.
    if (!picture) return;
    const std::weak_ptr<Element> self = weak_from_this();
    const auto finish = [self](const char* text, bool accepted) {
        // The locked pointer keeps the form alive to the end of this call, even if onComplete_
        // lets go of it. On success the form hides before the message, and the callback runs last.
        const auto element = self.lock();
        auto* form = static_cast<CashoutForm*>(element.get());
        if (form && accepted) form->hide();
        message(text);
        if (form && accepted && form->onComplete_) form->onComplete_();
    };
    Globals::uploadImage(
        Globals::CMSAPIURL + std::string(Api::BasePath) + std::string(Api::CashOutPayment), *picture,
        std::string(Api::File::bank_deposit),
        {{std::string(Api::Param::id), targetSubscription_},
         {std::string(Api::Param::cash_out_payment_method), cashierReceipt_ ? "true" : "false"},
         {std::string(Api::Param::or_number), orNumber_->text()}},
        [finish](const std::string&) { finish(submitted, true); },
        [finish](const std::string&) { finish(failed, false); }, loadingText);
}
