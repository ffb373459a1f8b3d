#pragma once
// The promotions feed: one row per offer with its picture; a tap fades the offer's description
// in over its picture, and at most one row is open. The cached list shows at once and the
// fresh answer replaces it; a failed request shows the no-data notice.

#include "ui/screens/FeedScreen.h"

class PromotionItem;

class PromotionsScreen : public FeedScreen {
public:
    static constexpr const char* layoutName = "PromotionsScreen";
    static constexpr const char* loadingText = "Loading promotions, please wait...";
    static constexpr const char* cacheEntry = "cache/promotions";

    PromotionsScreen();
    static std::shared_ptr<PromotionsScreen> make();

    // Restacks the rows, each at the sum of the heights of the rows above.
    void rearrangeItems();
    PromotionItem& row(std::size_t i) const;

protected:
    void onAdded() override;
    void onRemove() override;
    std::shared_ptr<DisplayObject> makeRow(const AnswerNode& entry) override;
    void placeRow(DisplayObject& row, std::size_t k, bool fresh) override;
    void onRowTap(DisplayObject& row) override;

private:
    platform::ListenerId frameListener_ = 0;
};
