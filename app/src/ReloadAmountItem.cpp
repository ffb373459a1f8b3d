/*
 * Derives an amount's label from the item's name and writes it into the item's text field.
 */
#include "ReloadAmountItem.h"

#include "platform/display/TextField.h"

std::string ReloadAmountItem::amountLabel() const
{
    const std::string& itemName = name();
    // substr(1) throws on an empty string, hence the test.
    return (itemName.empty() ? itemName : itemName.substr(1)) + currencySuffix;
}

void ReloadAmountItem::showLabel()
{
    part<platform::TextField>("txtAmount").setText(amountLabel());
}
