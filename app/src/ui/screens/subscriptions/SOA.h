#pragma once
// The statement of account of one subscription: a panel that waits one width to the right of
// the list and slides in over it, with the subscription's payments one below the other in a
// scrolled holder. No request fills the payments yet, so a statement opens empty.

#include "DisplayObject.h"

#include <memory>
#include <string>
#include <vector>

class SOAPaymentItem;
class ScrollableArea;

class SOA : public DisplayObject {
public:
    static constexpr const char* layoutName = "SOA";
    static constexpr double designWidth = 415;

    // Opens the statement of subscription `id`, its payment list emptied.
    void show(const std::string& id);
    void hide() { showMe_ = false; }
    bool showMe() const { return showMe_; }
    const std::string& subscriptionId() const { return subscriptionId_; }

    void addPayment(const std::string& amount, const std::string& date, const std::string& details);
    const std::vector<std::shared_ptr<SOAPaymentItem>>& payments() const { return payments_; }
    platform::Element& paymentListContainer() const { return *paymentListContainer_; }
    ScrollableArea& scrollArea() const { return *scrollArea_; }

protected:
    void built() override;
    void onAdded() override;

private:
    void slide();
    void clearPayments();

    bool showMe_ = false;
    std::string subscriptionId_;
    platform::Container* paymentListContainer_ = nullptr;
    platform::Element* emptyNote_ = nullptr;
    platform::Element* backdrop_ = nullptr;
    std::shared_ptr<ScrollableArea> scrollArea_;
    std::vector<std::shared_ptr<SOAPaymentItem>> payments_;
};
