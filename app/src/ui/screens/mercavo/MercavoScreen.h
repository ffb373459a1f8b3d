#pragma once
// The shopping catalogue: a strip of category tabs that scrolls sideways, and under it a
// two-column grid of product tiles for the selected category. Each selection asks the content
// service anew; a tile opens its product's page in the system browser. Nothing is stored.

#include "DisplayObject.h"
#include "platform/display/Geometry.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class MercavoItem;
class MercavoTabItem;
class ScrollableArea;
namespace platform {
class Container;
class Stage;
}  // namespace platform

class MercavoScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "MercavoScreen";
    // Tab order; each text is also the request's category value.
    static constexpr std::array<const char*, 9> categories = {
        "FASHION",      "ELECTRONICS", "HOME & LIVING", "APPLIANCES",    "HEALTH & BEAUTY",
        "FOOD & CAKES", "AUTOMOTIVE",  "E-LOAD",        "INSTITUTIONAL",
    };
    // A finger that moved this far (stage pixels) since its press was scrolling.
    static constexpr double tapPixels = 50;
    static constexpr double stretchLimit = 0.6;
    // Tab-bar and holder units: the bar's height, the grid's margins and line gap.
    static constexpr double barHeight = 50;
    static constexpr double gridTop = 50;
    static constexpr double gridMargin = 25;
    static constexpr double lineGap = 50;

    static std::shared_ptr<MercavoScreen> make();
    // "Loading " and the category in the case of a title.
    static std::string loadingText(const std::string& categoryName);

    void selectTab(const std::string& itemName);
    void loadMercavoDetails(const std::string& categoryName);
    void clearItems();
    void clearTabItems();

    const std::vector<std::shared_ptr<MercavoTabItem>>& tabs() const { return tabs_; }
    const std::vector<std::shared_ptr<MercavoItem>>& items() const { return items_; }
    platform::Symbol& tabSelector() const { return *tabSelector_; }
    ScrollableArea& hScrollableArea() const { return *hScrollableArea_; }
    platform::Symbol& mercavoItemContainer() const { return *mercavoItemContainer_; }
    platform::Element& mercavoNoItem() const { return *mercavoNoItem_; }
    ScrollableArea& listArea() const { return *listArea_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    void buildTabs();
    void buildGrid(const std::string& answer);
    void addItem(const std::shared_ptr<MercavoItem>& item, double& runningY);
    void onTabRelease(const MercavoTabItem& tab);
    void onItemRelease(const MercavoItem& item);
    platform::Point pointerMove() const;

    platform::Symbol* tabSelector_ = nullptr;
    ScrollableArea* hScrollableArea_ = nullptr;
    platform::Symbol* mercavoItemContainer_ = nullptr;
    platform::Element* dimensions_ = nullptr;
    platform::Element* mercavoNoItem_ = nullptr;
    platform::Element* backdrop_ = nullptr;
    std::shared_ptr<platform::Container> tabHolder_;
    std::shared_ptr<ScrollableArea> listArea_;
    std::vector<std::shared_ptr<MercavoTabItem>> tabs_;
    std::vector<std::shared_ptr<MercavoItem>> items_;
    platform::Point pressAt_;
    std::weak_ptr<platform::Element> listenedStage_;
    platform::ListenerId pressListener_ = 0;
};
