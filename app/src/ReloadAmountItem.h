#pragma once
// One amount of the reload amount list. Its name says the amount ("p500"); its label reads
// that amount in pesos ("500 php") once the item is first shown. The list decides which item
// is selected; the item only shows it.

#include "DisplayObject.h"

namespace platform {
class TextField;
}

class ReloadAmountItem : public DisplayObject {
public:
    enum Look { Unselected = 1, Selected = 2 };

    static constexpr const char* currencySuffix = " php";

    bool selected() const { return currentLook() == Selected; }
    void setSelected(bool on) { gotoLook(on ? Selected : Unselected); }
    // The name without its leading letter, followed by the currency: "p1000" gives "1000 php".
    std::string amountLabel() const;
    void showLabel();

protected:
    void onAdded() override { showLabel(); }
};
