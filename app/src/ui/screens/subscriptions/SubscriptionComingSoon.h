#pragma once
// What the subscriptions screen shows where the sign-up wizard and the cash-out payment form
// will open: a notice that applying and paying in the app arrive soon. The wizard and the
// form replace these calls.

#include <string>

class SubscriptionComingSoon {
public:
    static constexpr const char* title = "Coming soon";
    static constexpr const char* applying =
        "Applying for a subscription in the app arrives soon. Please contact Corvalen customer care to apply.";
    static constexpr const char* paying =
        "Paying for a subscription in the app arrives soon. Please contact Corvalen customer care to pay.";

    static void apply();
    static void pay(const std::string& subscriptionId);
};
