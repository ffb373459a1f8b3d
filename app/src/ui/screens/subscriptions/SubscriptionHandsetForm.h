#pragma once
// The wizard's handset step, shown when a free handset is wanted: the contract duration
// (3, 6 or 9 months, typed on the soft numpad) loads the handsets offered for it; one is
// chosen from the grid; pickup, or delivery to the address of the panel that unfolds for it.

#include "DisplayObject.h"

#include <memory>
#include <string>

class HandsetSelector;
namespace platform {
class TextField;
}

class SubscriptionHandsetForm : public DisplayObject {
public:
    static constexpr const char* layoutName = "SubscriptionHandsetForm";
    static constexpr const char* defaultDuration = "6";
    static constexpr const char* badDuration = "Contract durations can only be either 3, 6, or 9 months";
    static constexpr const char* noAddress = "Please specify an addresss";
    static constexpr const char* noCity = "Please specify your city";
    static constexpr const char* noZipCode = "Please specify your Zip Code";
    static constexpr const char* noHandset = "Please select a handset first.";
    static constexpr const char* cancelQuestion =
        "Are you sure you want to cancel the sign up process? Any unsaved changes will be lost";
    static constexpr double shrink = 0.6;
    static constexpr double grow = 1.4;
    enum Radio { Off = 1, On = 2 };

    static std::shared_ptr<SubscriptionHandsetForm> make();

    bool pickup() const { return pickup_; }
    HandsetSelector& handsetSelector() const { return *selector_; }
    platform::TextField& txtContractDuration() const { return *duration_; }
    platform::Element& shippingAddress() const { return *address_; }
    platform::TextField& addressField(const char* name) const;

protected:
    void built() override;
    void onAdded() override;

private:
    void editDuration();
    void durationKey(const std::string& key);
    void choosePickup();
    void chooseDelivery();
    void showChoice();
    void unfoldAddress();
    void proceed();
    const char* missingAddressPart() const;

    bool pickup_ = true;
    std::string acceptedDuration_ = defaultDuration;
    HandsetSelector* selector_ = nullptr;
    platform::TextField* duration_ = nullptr;
    platform::Symbol* address_ = nullptr;
    platform::Symbol* rdoPickup_ = nullptr;
    platform::Symbol* rdoDelivery_ = nullptr;
    platform::Element* btnCancel_ = nullptr;
    platform::Element* btnProceed_ = nullptr;
    double buttonGap_ = 0;
};
