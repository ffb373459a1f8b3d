#pragma once
// The links feed: a two-column grid of useful web sites on a light grey ground; a tap opens the
// site in the phone's web browser (web addresses only). The last good answer is shown only
// when the server cannot be reached, and silently.

#include "ui/screens/FeedScreen.h"

class LinkItem;

class LinksScreen : public FeedScreen {
public:
    static constexpr const char* layoutName = "LinksScreen";
    static constexpr const char* loadingText = "Loading links, please wait..";
    static constexpr const char* cacheEntry = "cache/links";
    // Side margins of the grid, in screen pixels: a fresh answer and the cached one.
    static constexpr double freshMargin = 30;
    static constexpr double cachedMargin = 25;
    static constexpr double gap = 20;

    LinksScreen();
    static std::shared_ptr<LinksScreen> make();

    LinkItem& row(std::size_t i) const;

protected:
    void built() override;
    void onAdded() override;
    std::shared_ptr<DisplayObject> makeRow(const AnswerNode& entry) override;
    void placeRow(DisplayObject& row, std::size_t k, bool fresh) override;
    void onRowTap(DisplayObject& row) override;

private:
    platform::Element* backdrop_ = nullptr;
    double gridY_ = gap;
};
