#pragma once
// What the subscriptions screen shows where the cash-out payment form will open: a notice
// that paying in the app arrives soon. The form replaces this call.

#include <string>

class SubscriptionComingSoon {
public:
    static constexpr const char* title = "Coming soon";
    static constexpr const char* paying =
        "Paying for a subscription in the app arrives soon. Please contact Corvalen customer care to pay.";

    static void pay(const std::string& subscriptionId);
};
