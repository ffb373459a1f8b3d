/*
 * Wires the SMS-code panel's field and buttons to handlers that its owner supplies, and resets the
 * panel each time it opens. Built must run before open, because the text field pointers are null
 * until then.
 */
#include "SimValidator.h"

#include "Globals.h"
#include "platform/display/TextField.h"
#include "ui/SoftNumpad.h"

using platform::Event;
using platform::EventType;
using platform::TextField;

std::string SimValidator::labelFor(const std::string& phoneNumber)
{
    // Four characters or fewer are shown whole.
    const std::string lastFour = phoneNumber.size() > 4 ? phoneNumber.substr(phoneNumber.size() - 4) : phoneNumber;
    return "A 5-digit code has been sent to 09xx-xxx-" + lastFour + ". Please enter the code below:";
}

void SimValidator::built()
{
    label_ = &part<TextField>("txtLabel");
    code_ = &part<TextField>("txtSmsCode");
    code_->setType(TextField::Type::Input);
    // A code is digits: a stray space or letter would make a right code "Incorrect".
    code_->setDigitsOnly(true);
    code_->on(EventType::Release, [this](Event&) { showNumpad(); });
    code_->on(EventType::EnterKey, [this](Event&) {
        // The handler is looked up when the event comes, so it may be set or replaced after the
        // panel is built.
        if (onConfirm_) onConfirm_();
    });
    part("btnConfirm").on(EventType::Release, [this](Event&) {
        if (onConfirm_) onConfirm_();
    });
    part("btnResend").on(EventType::Release, [this](Event&) {
        if (onResend_) onResend_();
    });
    part("btnCancel").on(EventType::Release, [this](Event&) { cancel(); });
}

void SimValidator::open(const std::string& phoneNumber)
{
    label_->setText(labelFor(phoneNumber));
    // showNumpad clears exactly this text, so a code typed earlier is gone when the panel opens
    // again.
    code_->setText(codePlaceholder);
    showNumpad();
    setVisible(true);
}

void SimValidator::showNumpad()
{
    // Only the placeholder is cleared; a code already typed stays and is selected.
    if (code_->text() == codePlaceholder) code_->setText("");
    code_->setSelection(0, code_->length());
}

void SimValidator::cancel()
{
    setVisible(false);
    if (Globals::softNumpad) Globals::softNumpad->dismiss();
}
