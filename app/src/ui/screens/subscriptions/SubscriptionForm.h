#pragma once
// The sign-up wizard that the subscriptions screen opens over its list: a step indicator above
// one step at a time (details, then the handset when a free one is wanted, then the
// documents), each step scrolled by its own area, and the form model that the last step
// submits. It slides and fades in from the right. The steps find the open wizard through the
// app-wide `vars` entry "subscriptionForm"; the wizard's creator closes it.

#include "DisplayObject.h"
#include "Globals.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class ScrollableArea;

class SubscriptionForm : public DisplayObject {
public:
    static constexpr const char* layoutName = "SubscriptionForm";
    static constexpr const char* varsKey = "subscriptionForm";
    static constexpr double designWidth = 415;
    enum Page { Details = 1, Handset = 2, Files = 3 };

    // The form model: query parameters in sending order.
    using Fields = Globals::Variables;

    // `cancelMethod` closes the wizard (the subscriptions screen removes it).
    static std::shared_ptr<SubscriptionForm> make(std::function<void()> cancelMethod);
    // The wizard registered in `vars`, while it exists.
    static std::shared_ptr<SubscriptionForm> current();

    // Shows step `pageType` (1 to 3) in a new scrolled page.
    void changePage(int pageType);
    // Removes the current page and its scrolling area.
    void clear();
    // Runs the creator's cancel action, which closes the wizard.
    void cancel();
    // For the steps: a field of the open wizard, its closing, and the question each cancel
    // button asks before closing it. Nothing happens while no wizard is open.
    static void setCurrentField(std::string_view name, std::string value);
    static void cancelCurrent();
    static void confirmCancel(const char* question);

    const Fields& formDetails() const { return formDetails_; }
    std::string field(std::string_view name) const;  // "" for a name the model lacks
    void setField(std::string_view name, std::string value);

    platform::Symbol& steps() const { return *steps_; }
    platform::Element* page() const { return page_.get(); }
    ScrollableArea* pageArea() const { return pageArea_.get(); }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    static Fields initialFields();
    static platform::ElementPtr createPage(int pageType);
    void slide();

    Fields formDetails_;
    std::function<void()> cancelMethod_;
    platform::Symbol* steps_ = nullptr;
    platform::Element* backdrop_ = nullptr;
    platform::ElementPtr page_;
    std::shared_ptr<ScrollableArea> pageArea_;
    platform::ListenerId frameListener_ = 0;
};
