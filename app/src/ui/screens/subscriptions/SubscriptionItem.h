#pragma once
// One subscription of the family: subscriber, status, SIM number and plan, one a line, with a
// button that opens the payment form for one that waits for payment and the statement for any
// other. Drawn in design units; the list stacks the rows at their own height.

#include "DisplayObject.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class TextField;
}

class SubscriptionItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "SubscriptionItem";
    static constexpr const char* waitingForPayment = "WAITING FOR PAYMENT";
    enum Look { Normal = 1, WaitingForPayment = 2 };

    // `onView` gets the id, and true when the row waits for payment.
    using ViewAction = std::function<void(const std::string& id, bool cashout)>;

    static std::shared_ptr<SubscriptionItem> make(const std::string& id, const std::string& subscriptionName,
                                                  const std::string& subscriptionStatus,
                                                  const std::string& subscriptionPhoneNumber,
                                                  const std::string& subscriptionDetails, ViewAction onView);

    const std::string& id() const { return id_; }
    bool waitsForPayment() const { return currentLook() == WaitingForPayment; }
    platform::TextField& txtInfo() const { return *txtInfo_; }

protected:
    void built() override;

private:
    std::string id_;
    platform::TextField* txtInfo_ = nullptr;
};
