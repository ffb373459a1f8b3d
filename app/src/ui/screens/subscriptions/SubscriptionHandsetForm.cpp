/*
 * Runs the wizard's handset step: it keeps the typed contract duration to the accepted values,
 * folds the address panel in and out, and carries the choices into the open SubscriptionForm. The
 * pickup flag is the shared state: the two choice buttons only flip it, the frame handler animates
 * the panel towards it, and proceeding reads it to decide whether an address is required. A
 * duration goes to the wizard's model as soon as it is accepted, the other choices only when
 * proceeding passes its checks.
 */
#include "ui/screens/subscriptions/SubscriptionHandsetForm.h"

#include "Globals.h"
#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/SoftNumpad.h"
#include "ui/screens/subscriptions/HandsetSelector.h"
#include "ui/screens/subscriptions/SubscriptionForm.h"

using platform::Event;
using platform::EventType;
using platform::TextField;
namespace Param = ContentApi::Param;

namespace {

constexpr const char* kAddressOne = "txtAddressOne";
constexpr const char* kAddressTwo = "txtAddressTwo";
constexpr const char* kCity = "txtCity";
constexpr const char* kZipCode = "txtZipCode";

void show(const std::string& message)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message);
}

}  // namespace

std::shared_ptr<SubscriptionHandsetForm> SubscriptionHandsetForm::make()
{
    auto step = platform::LayoutLibrary::instance().create<SubscriptionHandsetForm>(layoutName);
    // The model starts with the duration the field shows, so both agree before any key is typed.
    SubscriptionForm::setCurrentField(Param::contract_duration, defaultDuration);
    return step;
}

// Looks inside the address panel, so it can be used only after built() has set address_.
TextField& SubscriptionHandsetForm::addressField(const char* name) const
{
    return address_->part<TextField>(name);
}

void SubscriptionHandsetForm::built()
{
    selector_ = &part<HandsetSelector>("handsetSelector");
    duration_ = &part<TextField>("txtContractDuration");
    address_ = &part<platform::Symbol>("shippingAddress");
    rdoPickup_ = &part<platform::Symbol>("rdoPickup");
    rdoDelivery_ = &part<platform::Symbol>("rdoDelivery");
    btnCancel_ = &part("btnCancel");
    btnProceed_ = &part("btnProceed");
    // A layout without one of the fields fails here, naming it, not at the first proceed.
    for (const char* name : {kAddressOne, kAddressTwo, kCity, kZipCode}) addressField(name);
    // Measured while the panel still has its full height; taken after the fold below, the gap
    // would come out too large and the buttons would sit too low.
    buttonGap_ = btnProceed_->y() - (address_->y() + address_->height());
    duration_->setText(defaultDuration);
    showChoice();
    // Pickup is the initial choice, so the panel starts folded, at the value where unfoldAddress()
    // comes to rest.
    address_->setAlpha(0);
    address_->setScaleY(0);

    duration_->on(EventType::Press, [this](Event&) { editDuration(); });
    part("btnPickup").on(EventType::Press, [this](Event&) { choosePickup(); });
    part("btnDelivery").on(EventType::Press, [this](Event&) { chooseDelivery(); });
    btnProceed_->on(EventType::Press, [this](Event&) { proceed(); });
    btnCancel_->on(EventType::Press, [](Event&) { SubscriptionForm::confirmCancel(cancelQuestion); });
}

void SubscriptionHandsetForm::onAdded()
{
    // Runs on every frame, also once the panel has settled: 0 and 1 map to themselves, so the
    // position no longer changes.
    on(EventType::Frame, [this](Event&) { unfoldAddress(); });
}

void SubscriptionHandsetForm::editDuration()
{
    if (!Globals::softNumpad) return;
    Globals::softNumpad->attachTo(*duration_, defaultDuration, {},
                                  [this](const std::string& key) { durationKey(key); });
}

// The numpad has appended the key (or deleted a character): the field shows one accepted
// duration either way.
void SubscriptionHandsetForm::durationKey(const std::string& key)
{
    // The field's text has already changed by now, which is why the last good value is kept apart.
    // With 6 accepted, typing 4 shows the message and puts 6 back.
    if (key != "3" && key != "6" && key != "9") {
        show(badDuration);
        duration_->setText(acceptedDuration_);
        return;
    }
    acceptedDuration_ = key;
    SubscriptionForm::setCurrentField(Param::contract_duration, key);
    // Replaces the text instead of keeping what was appended: 9 typed after 6 has made 69, and
    // this leaves 9.
    duration_->setText(key);
    // One digit is all the field takes; left up, the numpad's own dismissal at the next press
    // elsewhere would take the focus from the text field pressed then.
    if (Globals::softNumpad) Globals::softNumpad->dismiss();
    selector_->loadItems(key);
}

void SubscriptionHandsetForm::choosePickup()
{
    if (pickup_) return;
    pickup_ = true;
    showChoice();
}

void SubscriptionHandsetForm::chooseDelivery()
{
    // Without this check, a second press would throw an open panel back to a tenth of its size and
    // unfold it again.
    if (!pickup_) return;
    pickup_ = false;
    // Unfolding multiplies the current value, and 0 would stay 0 forever; 0.1 gives it something
    // to grow from.
    address_->setAlpha(0.1);
    address_->setScaleY(0.1);
    showChoice();
}

void SubscriptionHandsetForm::showChoice()
{
    rdoPickup_->gotoLook(pickup_ ? On : Off);
    rdoDelivery_->gotoLook(pickup_ ? Off : On);
}

// Folds the address panel away for pickup and unfolds it for delivery; the buttons follow its
// bottom edge.
void SubscriptionHandsetForm::unfoldAddress()
{
    // Alpha holds the progress for both directions, and the vertical scale copies it. Folding runs
    // 1, 0.6, 0.36, 0.216, 0.13, 0.078, 0; unfolding runs 0.1, 0.14, 0.196 and so on up to 0.75,
    // 1.05, then settles at 1.
    double a = address_->alpha();
    if (pickup_)
        a = a <= 0.1 ? 0 : a * shrink;
    else
        a = a >= 0.9 ? 1 : a * grow;
    address_->setAlpha(a);
    address_->setScaleY(a);
    const double bottom = address_->y() + address_->height() + buttonGap_;
    btnCancel_->setY(bottom);
    btnProceed_->setY(bottom);
}

// Gives the message for the first empty required field, or null when there is none. The second
// address line is optional and not checked.
const char* SubscriptionHandsetForm::missingAddressPart() const
{
    if (addressField(kAddressOne).text().empty()) return noAddress;
    if (addressField(kCity).text().empty()) return noCity;
    if (addressField(kZipCode).text().empty()) return noZipCode;
    return nullptr;
}

void SubscriptionHandsetForm::proceed()
{
    const auto form = SubscriptionForm::current();
    if (!form) return;
    if (const char* missing = pickup_ ? nullptr : missingAddressPart()) {
        show(missing);
        return;
    }
    const std::string handset = selector_->getHandsetSelected();
    // The selector answers "0" when no handset is chosen.
    if (handset == "0") {
        show(noHandset);
        return;
    }
    form->setField(Param::handset_id, handset);
    form->setField(Param::for_delivery, pickup_ ? "false" : "true");
    // Address texts are stored for pickup too, as they stand and possibly empty.
    form->setField(Param::address_line_1, addressField(kAddressOne).text());
    form->setField(Param::address_line_2, addressField(kAddressTwo).text());
    form->setField(Param::city, addressField(kCity).text());
    form->setField(Param::zip_code, addressField(kZipCode).text());
    form->setField(Param::contact_person, "");
    form->setField(Param::contact_number, "");
    form->setField(Param::contract_duration, duration_->text());
    // Comes last because it replaces the page this step is on; the fields must have been read by
    // then.
    form->changePage(SubscriptionForm::Files);
}
