#include "ui/screens/subscriptions/SubscriptionComingSoon.h"

#include "Globals.h"
#include "ui/DialogBox.h"

// The form will be opened for this subscription.
void SubscriptionComingSoon::pay(const std::string&)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(paying, title);
}
