#pragma once
// The handset grid of the wizard's handset step: the handsets offered for a contract duration,
// two rows of tiles scrolling sideways, filtered by the search field. Each character typed
// filters by the text as it stood before that character; deleting does not filter.

#include "DisplayObject.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScrollableArea;
class SubscriptionHandsetItem;
namespace platform {
class TextField;
}

class HandsetSelector : public DisplayObject {
public:
    static constexpr const char* searchPlaceholder = "Search handsets here...";
    static constexpr const char* loadingText = "Loading items...";
    static constexpr double stretchLimit = 0.6;

    // Replaces the list with the handsets offered for `monthlyLoadID` (a contract duration).
    void loadItems(const std::string& monthlyLoadID);
    // The id of the first selected tile, "0" when none is.
    std::string getHandsetSelected() const;
    void clearItems();
    // Lists the handsets of the last answer whose title contains `s`, in any letter case.
    void filter(const std::string& s);

    const std::vector<std::shared_ptr<SubscriptionHandsetItem>>& items() const { return items_; }
    platform::TextField& txtSearch() const { return *txtSearch_; }
    platform::Element& handsetItemNoItem() const { return *noItem_; }
    ScrollableArea& handsetListScrollableArea() const { return *area_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    void searchEdited();
    void place(const std::shared_ptr<SubscriptionHandsetItem>& item, double& columnsWidth);

    std::optional<std::string> handsetList_;
    std::vector<std::shared_ptr<SubscriptionHandsetItem>> items_;
    platform::ContainerPtr holder_;
    platform::TextField* txtSearch_ = nullptr;
    platform::Element* noItem_ = nullptr;
    ScrollableArea* area_ = nullptr;
    std::string searchBefore_;
};
