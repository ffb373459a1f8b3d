/*
 * Holds the application's fields and shows one step at a time beneath a step indicator. make()
 * registers the wizard in Globals::vars, and the steps reach it through current() and the static
 * helpers instead of a pointer of their own. Being added opens the first step and starts the frame
 * listener that slides the panel in; removal undoes both. Fields belong to the wizard, so they
 * outlive the step that set them. Closing is left to the action given to make().
 */
#include "ui/screens/subscriptions/SubscriptionForm.h"

#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/subscriptions/SubscriptionDetailsForm.h"
#include "ui/screens/subscriptions/SubscriptionFilesForm.h"
#include "ui/screens/subscriptions/SubscriptionHandsetForm.h"

#include <algorithm>

namespace Param = ContentApi::Param;

std::shared_ptr<SubscriptionForm> SubscriptionForm::make(std::function<void()> cancelMethod)
{
    auto form = platform::LayoutLibrary::instance().create<SubscriptionForm>(layoutName);
    form->formDetails_ = initialFields();
    form->cancelMethod_ = std::move(cancelMethod);
    // Held weakly, so the registry does not keep a closed wizard alive; a newer wizard replaces
    // the entry.
    Globals::vars[varsKey] = std::weak_ptr<SubscriptionForm>(form);
    // One width to the right: it slides in once shown.
    form->setX(designWidth);
    form->setName("subscriptionForm");
    return form;
}

std::shared_ptr<SubscriptionForm> SubscriptionForm::current()
{
    const auto entry = Globals::vars.find(varsKey);
    if (entry == Globals::vars.end()) return nullptr;
    // The pointer form of any_cast yields null for a value of another type, where the reference
    // form would throw.
    const auto* form = std::any_cast<std::weak_ptr<SubscriptionForm>>(&entry->second);
    return form ? form->lock() : nullptr;
}

SubscriptionForm::Fields SubscriptionForm::initialFields()
{
    const auto f = [](std::string_view name, const char* value) {
        return std::pair{std::string(name), std::string(value)};
    };
    return {
        {std::string(Param::control_id), Globals::controlID},
        f(Param::subscriber_id, "0"),
        f(Param::sim_number, "0"),
        f(Param::monthly_load_plan_id, "0"),
        f(Param::lock_in_period_id, "0"),
        f(Param::fund_source_id, "0"),
        f(Param::for_delivery, "false"),
        f(Param::contact_person, "0"),
        f(Param::contact_number, "0"),
        f(Param::address_line_1, "0"),
        f(Param::address_line_2, "0"),
        f(Param::city, "0"),
        f(Param::zip_code, "0"),
        f(Param::handset_id, "0"),
        f(Param::contract_duration, "6"),
    };
}

std::string SubscriptionForm::field(std::string_view name) const
{
    const auto at =
        std::find_if(formDetails_.begin(), formDetails_.end(), [name](const auto& f) { return f.first == name; });
    return at == formDetails_.end() ? std::string() : at->second;
}

// An existing field is overwritten in place and keeps its position; an unknown name is appended.
void SubscriptionForm::setField(std::string_view name, std::string value)
{
    const auto at =
        std::find_if(formDetails_.begin(), formDetails_.end(), [name](const auto& f) { return f.first == name; });
    if (at == formDetails_.end())
        formDetails_.emplace_back(std::string(name), std::move(value));
    else
        at->second = std::move(value);
}

void SubscriptionForm::built()
{
    steps_ = &part<platform::Symbol>("steps");
    backdrop_ = &part("backdrop");
}

void SubscriptionForm::onAdded()
{
    backdrop_->setHeight(Globals::windowHeight / Globals::scale);
    changePage(Details);
    frameListener_ = on(platform::EventType::Frame, [this](platform::Event&) { slide(); });
}

void SubscriptionForm::onRemove()
{
    clear();
    if (frameListener_) off(frameListener_);
    frameListener_ = 0;
    DisplayObject::onRemove();
}

// Halves its way in each frame, fading in as it comes.
void SubscriptionForm::slide()
{
    // From 415 the panel goes to 207.5, where its alpha is 0.5, then to 103.75 and so on. Halving
    // alone would only creep towards zero, so at 0.1 or less it snaps to 0.
    setX(x() > 0.1 ? x() / 2 : 0);
    setAlpha((designWidth - x()) / designWidth);
}

void SubscriptionForm::changePage(int pageType)
{
    steps_->gotoLook(pageType);
    clear();
    const double top = steps_->designHeight();
    page_ = createPage(pageType);
    // Named for scripts and tests.
    page_->setName("step" + std::to_string(pageType));
    page_->setY(top);
    pageArea_ = std::make_shared<ScrollableArea>();
    pageArea_->setWidth(designWidth);
    // The height left in layout units: a window of 1200 at scale 2 gives 600, less 100 for an
    // indicator that high, so 500.
    pageArea_->setHeight(Globals::windowHeight / Globals::scale - top);
    pageArea_->setY(top);
    pageArea_->scrollsY = true;
    pageArea_->scale = Globals::scale;
    // Beneath the indicator, so the page scrolls under it.
    const auto at = static_cast<std::size_t>(indexOf(steps_));
    // The page takes the indicator's index and the area the next one, which moves the indicator
    // above both.
    addChildAt(page_, at);
    addChildAt(pageArea_, at + 1);
    pageArea_->updateSelf();
    pageArea_->setTarget(page_);
}

platform::ElementPtr SubscriptionForm::createPage(int pageType)
{
    switch (pageType) {
        case Details:
            return SubscriptionDetailsForm::make();
        case Handset:
            return SubscriptionHandsetForm::make();
        // Any number but Details and Handset ends here, Files among them.
        default:
            return SubscriptionFilesForm::make();
    }
}

void SubscriptionForm::clear()
{
    // Both are null before the first page is shown, when changePage() already calls this.
    if (pageArea_) removeChild(pageArea_.get());
    if (page_) removeChild(page_.get());
    pageArea_.reset();
    page_.reset();
}

void SubscriptionForm::cancel()
{
    // The action removes this wizard: keep it and the action alive until it returns.
    const auto keep = shared_from_this();
    const auto action = cancelMethod_;
    if (action) action();
}

void SubscriptionForm::setCurrentField(std::string_view name, std::string value)
{
    if (auto form = current()) form->setField(name, std::move(value));
}

void SubscriptionForm::cancelCurrent()
{
    if (auto form = current()) form->cancel();
}

void SubscriptionForm::confirmCancel(const char* question)
{
    // A yes cancels the wizard that is current when the answer comes. Without a dialog box nothing
    // is cancelled.
    if (Globals::dialogBox) Globals::dialogBox->yesNo(question, [] { cancelCurrent(); });
}
