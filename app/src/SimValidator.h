#pragma once
// The SMS-code panel of the login page: the instruction naming the phone number, the code
// field, confirm, resend and cancel. The login screen handles confirm and resend; cancel only
// hides the panel and dismisses the soft numpad, so the user is back at the fields.

#include "platform/display/Symbol.h"

#include <functional>
#include <string>

namespace platform {
class TextField;
}

class SimValidator : public platform::Symbol {
public:
    static constexpr const char* codePlaceholder = "Enter code here";

    // The instruction for a code sent to `phoneNumber`: only its last four characters show.
    static std::string labelFor(const std::string& phoneNumber);

    void setConfirmHandler(std::function<void()> handler) { onConfirm_ = std::move(handler); }
    void setResendHandler(std::function<void()> handler) { onResend_ = std::move(handler); }

    // Shows the panel for `phoneNumber` with an empty, selected code field.
    void open(const std::string& phoneNumber);
    // The code-field rule: the placeholder is cleared, then the whole code is selected, so
    // the next input replaces it.
    void showNumpad();
    void cancel();

    platform::TextField& codeField() const { return *code_; }
    platform::TextField& label() const { return *label_; }

protected:
    void built() override;

private:
    platform::TextField* label_ = nullptr;
    platform::TextField* code_ = nullptr;
    std::function<void()> onConfirm_;
    std::function<void()> onResend_;
};
