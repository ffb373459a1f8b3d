#pragma once
// The cash-out payment of a subscription that waits for payment: the user paid at a bank or a
// cashier and sends a picture of the deposit slip or receipt, the method and, for a cashier
// payment, the official receipt (OR) number. One form per subscriptions screen, shown over the
// list for one subscription at a time; each showing starts clean. An accepted payment hides it;
// a failed one leaves it as it was, so the user can send it again without picking and typing
// anew. Nothing of a payment is kept on the device.

#include "DisplayObject.h"

#include <functional>
#include <memory>
#include <string>

class PicturePicker;
namespace platform {
class TextField;
}

class CashoutForm : public DisplayObject {
public:
    static constexpr const char* layoutName = "CashoutForm";
    static constexpr const char* orPlaceholder = "Enter OR #  here";
    static constexpr const char* noPicture = "No image selected yet.";
    static constexpr const char* noOrNumber = "Please specify the OR number for cashier payments.";
    static constexpr const char* confirmation =
        "Please make sure your payment details are correct as it cannot be changed upon submission. \n\n"
        "Are you sure you want to continue?";
    static constexpr const char* loadingText = "Uploading payment details, please wait...";
    static constexpr const char* submitted =
        "Your payment details have been submitted and will be reviewed within 3-5 business days.";
    static constexpr const char* failed =
        "Your payment details could not be sent. They are still in the form: press Submit to try again.";
    enum RadioLook { Unselected = 1, Selected = 2 };

    // `onComplete` runs after a payment was accepted (the screen reloads its list).
    static std::shared_ptr<CashoutForm> make(std::function<void()> onComplete);

    // Clean and visible for one subscription: no picture, the OR placeholder, bank deposit.
    void show(const std::string& targetSubscription);
    void hide();
    // The checks, then the question whose yes sends the payment.
    void proceed();

    const std::string& targetSubscription() const { return targetSubscription_; }
    bool cashierReceipt() const { return cashierReceipt_; }
    PicturePicker& picker() const { return *picker_; }
    platform::TextField& orNumber() const { return *orNumber_; }

protected:
    void built() override;
    void onAdded() override;

private:
    void selectMethod(bool cashierReceipt);
    void releaseOrNumber();
    void send();
    void onPress(const char* part, std::function<void()> action);

    std::string targetSubscription_;
    bool cashierReceipt_ = false;
    std::function<void()> onComplete_;
    PicturePicker* picker_ = nullptr;
    platform::TextField* orNumber_ = nullptr;
    platform::Symbol* bankRadio_ = nullptr;
    platform::Symbol* cashierRadio_ = nullptr;
    platform::Element* whiteBlock_ = nullptr;
    platform::Element* backdrop_ = nullptr;
};
