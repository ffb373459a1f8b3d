#pragma once
// The amounts a user can buy as mobile load: five items, one of them selected, a header line
// that names the number's network, and the proceed button. It starts hidden and with the
// first amount (200) selected; the reload screen shows it once a number names a network.

#include "DisplayObject.h"

#include <string>
#include <vector>

class AnimatedButton;
class ReloadAmountItem;
namespace platform {
class TextField;
}

class ReloadAmountList : public DisplayObject {
public:
    static constexpr const char* layoutName = "ReloadAmountList";
    static constexpr const char* firstAmount = "p200";

    // The first item, in the list's order, that shows its selected look, its name without
    // any "p" ("p1000" gives "1000"); "0" when none is selected.
    std::string selectedAmount() const;
    // Every item unselected, then `item` selected.
    void select(ReloadAmountItem& item);

    const std::vector<ReloadAmountItem*>& items() const { return items_; }
    platform::TextField& header() const { return *header_; }
    AnimatedButton& proceedButton() const { return *proceed_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    std::vector<ReloadAmountItem*> items_;
    std::vector<platform::ListenerId> itemListeners_;
    platform::TextField* header_ = nullptr;
    AnimatedButton* proceed_ = nullptr;
};
