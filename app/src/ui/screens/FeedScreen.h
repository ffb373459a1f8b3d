#pragma once
// The common frame of the content list screens (promotions, careers, links): one request to
// the content service per visit, the last good answer kept in the cache store, the rows in a
// holder scrolled by one area without a bar, and the press tolerance that tells a tap on a row
// from a scroll. A screen says where its list comes from, how it makes a row from an entry and
// where it places it.

#include "DisplayObject.h"
#include "Globals.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AnswerNode;
class AnswerReader;
class ScrollableArea;
class TransparentObject;

class FeedScreen : public DisplayObject {
public:
    // A finger that moved this far (stage pixels, vertically) since its press was scrolling.
    static constexpr double tapPixels = 50;

    struct Feed {
        std::string_view path;  // relative to APIURL
        const char* loadingText;
        const char* cacheEntry;
        const char* listElement;  // the child of the answer's root that holds the entries
        const char* rowName;      // rows are named this followed by their position from 1
        bool pageParameter;       // page_number=0 sent as a query parameter
        // Whether the cached list shows at once, before the request (otherwise only when the
        // request fails); with it, a failed request shows the no-data notice.
        bool cacheFirst;
        double stretchLimit;
        bool pressesOnStage;  // presses anywhere on the display, or only on the screen
    };

    // The date part of a date-time whose date and time are joined by "T"; a text without one is
    // shown whole.
    static std::string datePart(const std::string& entryDate);
    // Only an answer that reads as XML is worth keeping: storing anything else would replace the
    // last good copy with one that shows nothing.
    static bool readable(const AnswerReader& reader);
    // Sends a feed's request. A readable answer is stored in `cacheEntry` (even when the screen
    // has gone meanwhile) and handed to `fresh`; an unreadable one or a failure calls `failed`.
    // Neither runs once `screen` has left the display.
    static void request(platform::Element& screen, const std::string& path, const char* loadingText,
                        const std::string& cacheEntry, const Globals::Variables& variables,
                        std::function<void(const std::string&)> fresh, std::function<void()> failed);

    // Removes the rows, last to first, and detaches their release handlers.
    void clearItems();

    const std::vector<std::shared_ptr<DisplayObject>>& items() const { return items_; }
    template <class Row>
    Row& item(std::size_t i) const
    {
        return static_cast<Row&>(*items_.at(i));
    }
    TransparentObject& itemHolder() const { return *itemHolder_; }
    ScrollableArea& listArea() const { return *listArea_; }
    // The notice shown once a request has failed (cache-first screens); nullptr for the others.
    platform::Element* noDataError() const { return noDataError_; }

protected:
    explicit FeedScreen(const Feed& feed) : feed_(feed) {}

    void built() override;
    void onAdded() override;
    void onRemove() override;

    virtual std::shared_ptr<DisplayObject> makeRow(const AnswerNode& entry) = 0;
    // Places row k (from 0), already in the holder; `fresh` tells an answer from the cached one.
    virtual void placeRow(DisplayObject& row, std::size_t k, bool fresh) = 0;
    // A release on a row that counts as a tap.
    virtual void onRowTap(DisplayObject&) {}

private:
    void populate();
    void answered(const std::string& answer);
    void failed();
    void showCached();
    void build(const std::string& answer, bool fresh);
    void onRowRelease(DisplayObject& row);

    Feed feed_;
    TransparentObject* itemHolder_ = nullptr;
    platform::Element* noDataError_ = nullptr;
    std::shared_ptr<ScrollableArea> listArea_;
    std::vector<std::shared_ptr<DisplayObject>> items_;
    std::vector<platform::ListenerId> releaseListeners_;
    double pressY_ = 0;
    platform::Element* pressSource_ = nullptr;
    platform::ListenerId pressListener_ = 0;
};
