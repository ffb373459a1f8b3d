#pragma once
// One article row of the news list: its picture in a frame, the title over the picture's lower
// edge, the date, and a teaser of the text. Drawn at the design width and scaled to the screen
// width; drawn as a cached bitmap once its picture is in place.

#include "DisplayObject.h"
#include "platform/Image.h"
#include "ui/screens/FeedPicture.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class TextField;
}

class NewsItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "NewsItem";
    // Titles wider than this wrap; their last line stays on the same baseline.
    static constexpr double headerWrapWidth = 275;
    static constexpr double headerBottom = 125;

    // A row for one article; `strDate` comes already cut to its date. Starts loading the
    // picture at once.
    static std::shared_ptr<NewsItem> make(const std::string& header, const std::string& strDate,
                                          const std::string& strContent, const std::string& imgURL);
    // The body as rows show it: line feeds dropped, then each pair of adjacent spaces dropped,
    // scanning from the left (two spaces vanish, three become one).
    static std::string cleanContent(const std::string& body);

    platform::TextField& txtHeader() const { return *txtHeader_; }
    platform::TextField& txtDate() const { return *txtDate_; }
    platform::TextField& txtContent() const { return *txtContent_; }
    // The picture once it has arrived.
    const std::optional<platform::Image>& image() const { return image_; }
    // The picture's cache file name.
    const std::string& filename() const { return filename_; }
    bool pictureLoading() const { return picture_.loading(); }
    // Far from sight the row lets its decoded picture go (the cached file stays) and shows its
    // loading look; back in sight it decodes the picture again.
    void releasePicture();
    void restorePicture();
    bool pictureReleased() const { return picture_.released(); }

    // At most one tap handler; arming again replaces it.
    void armTap(platform::Listener onTap);
    void disarmTap();

protected:
    void built() override;
    void onRemove() override;

private:
    void layOutHeader();
    void pictureArrived(const platform::Image& picture);

    platform::TextField* txtHeader_ = nullptr;
    platform::TextField* txtDate_ = nullptr;
    platform::TextField* txtContent_ = nullptr;
    platform::Symbol* imageContainer_ = nullptr;
    std::optional<platform::Image> image_;
    std::string filename_;
    FeedPicture picture_;
    platform::ListenerId tapListener_ = 0;
};
