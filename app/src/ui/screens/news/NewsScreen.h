#pragma once
// The news feed: one row per article of the content service, in a scrolled list, and the
// details panel that slides in with the whole article when a row is tapped. The list comes in
// one request per visit; the last good answer is kept in the cache store and shown, without
// comment, when the server cannot be reached.

#include "DisplayObject.h"

#include <memory>
#include <string>
#include <vector>

class NewsDetails;
class NewsItem;
class ScrollableArea;
class TransparentObject;

class NewsScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "NewsScreen";
    static constexpr const char* loadingText = "Loading news, please wait";
    static constexpr const char* cacheEntry = "cache/news";
    // A finger that moved this far (stage pixels, vertically) since its press was scrolling.
    static constexpr double tapPixels = 50;
    static constexpr double stretchLimit = 0.6;
    // A row further than this many screen heights beyond the screen's edges lets its decoded
    // picture go; one that comes within restoreScreens decodes it again. The screen between
    // the two keeps scrolling back and forth from decoding the same pictures over and over.
    static constexpr double releaseScreens = 2;
    static constexpr double restoreScreens = 1;

    // A screen from the layout, not yet set up: that happens when it is added to the display.
    static std::shared_ptr<NewsScreen> make();

    // Removes every row, first to last, and detaches its tap handler.
    void clearItems();

    const std::vector<std::shared_ptr<NewsItem>>& items() const { return items_; }
    TransparentObject& newsItemContainer() const { return *newsItemContainer_; }
    NewsDetails& newsDetails() const { return *newsDetails_; }
    platform::Element& noDataError() const { return *noDataError_; }
    ScrollableArea& listArea() const { return *listArea_; }
    ScrollableArea& detailsArea() const { return *detailsArea_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    std::shared_ptr<ScrollableArea> makeArea(std::size_t index);
    void populate();
    void showFresh(const std::string& answer);
    void showCached();
    void buildList(const std::string& answer);
    void addItem(const std::shared_ptr<NewsItem>& item);
    void onItemTap(NewsItem& item);
    void drawScrollbar(ScrollableArea& area) const;
    void keepPicturesNear();

    TransparentObject* newsItemContainer_ = nullptr;
    NewsDetails* newsDetails_ = nullptr;
    platform::Element* noDataError_ = nullptr;
    platform::Element* backdrop_ = nullptr;
    std::shared_ptr<ScrollableArea> listArea_;
    std::shared_ptr<ScrollableArea> detailsArea_;
    std::vector<std::shared_ptr<NewsItem>> items_;
    double pressY_ = 0;
    platform::ListenerId pressListener_ = 0;
    platform::ListenerId frameListener_ = 0;
};
