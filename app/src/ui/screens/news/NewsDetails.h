#pragma once
// The whole article, on a panel that slides in from the right over the news list: the
// article's picture across the top, then the body with the title, the date, the full text and
// the return button. Drawn at the design width and scaled to the screen width.

#include "DisplayObject.h"

#include <memory>

class NewsItem;
namespace platform {
class Bitmap;
class TextField;
}  // namespace platform

class NewsDetails : public DisplayObject {
public:
    static constexpr double titleWrapWidth = 300;
    static constexpr double titleBottom = 55;
    static constexpr double slideFactor = 0.5;

    // Whether the panel is to be on screen: it eases in while set and out while clear.
    bool active = false;

    // Fills the panel from a row and slides it in. Opening another article while the panel is
    // out replaces its content at once.
    void display(const NewsItem& newsItem);

    platform::Symbol& newsBody() const { return *newsBody_; }
    platform::TextField& txtTitle() const { return *txtTitle_; }
    platform::TextField& txtDate() const { return *txtDate_; }
    platform::TextField& txtContent() const { return *txtContent_; }
    platform::Element& btnReturn() const { return *btnReturn_; }
    // The article's picture; hidden when the article has none.
    platform::Bitmap& picture() const { return *picture_; }

protected:
    void built() override;
    void onAdded() override;

private:
    void layOutTitle(const std::string& title);
    void showPicture(const NewsItem& newsItem);
    void fitBackground();
    void slide();

    platform::Symbol* newsBody_ = nullptr;
    platform::TextField* txtTitle_ = nullptr;
    platform::TextField* txtDate_ = nullptr;
    platform::TextField* txtContent_ = nullptr;
    platform::Element* btnReturn_ = nullptr;
    platform::Element* background_ = nullptr;
    std::shared_ptr<platform::Bitmap> picture_;
};
