#include "ui/screens/news/NewsDetails.h"

#include "Globals.h"
#include "platform/display/Bitmap.h"
#include "platform/display/TextField.h"
#include "ui/Easing.h"
#include "ui/screens/news/NewsItem.h"

#include <algorithm>

using platform::TextField;

namespace {

// White space below the text, so that its last line can be scrolled clear of the edge.
constexpr double bottomPadding = 40;

}  // namespace

void NewsDetails::built()
{
    newsBody_ = &part<platform::Symbol>("newsBody");
    txtTitle_ = &newsBody_->part<TextField>("txtTitle");
    txtDate_ = &newsBody_->part<TextField>("txtDate");
    txtContent_ = &newsBody_->part<TextField>("txtContent");
    btnReturn_ = &newsBody_->part("btnReturn");
    background_ = &newsBody_->part("background");
    picture_ = std::make_shared<platform::Bitmap>();
    picture_->setName("picture");
    picture_->setVisible(false);
    addChild(picture_);  // above the body in drawing order
    btnReturn_->on(platform::EventType::Release, [this](platform::Event&) { active = false; });
}

void NewsDetails::onAdded()
{
    setScale(Globals::screenWidth / designWidth());
    setX(Globals::screenWidth);
    // Frames reach only elements on the stage, so the slide stops while the panel is off it.
    on(platform::EventType::Frame, [this](platform::Event&) { slide(); });
}

void NewsDetails::slide()
{
    setX(easing::towards(x(), active ? 0 : Globals::screenWidth, slideFactor, easing::restPixels));
}

void NewsDetails::display(const NewsItem& newsItem)
{
    active = true;
    layOutTitle(newsItem.txtHeader().text());
    txtDate_->setText(newsItem.txtDate().text());
    txtContent_->setText(newsItem.txtContent().text());
    showPicture(newsItem);
    fitBackground();
}

void NewsDetails::layOutTitle(const std::string& title)
{
    txtTitle_->setWordWrap(false);
    txtTitle_->setAutoSize(TextField::AutoSize::Left);
    txtTitle_->setText(title);
    if (txtTitle_->width() > titleWrapWidth) {
        txtTitle_->setWordWrap(true);
        txtTitle_->setWidth(titleWrapWidth);
    }
    txtTitle_->setY(titleBottom - txtTitle_->height());
}

// The row's picture across the whole width at the top; the body starts just below it.
void NewsDetails::showPicture(const NewsItem& newsItem)
{
    const auto& image = newsItem.image();
    picture_->setVisible(image.has_value());
    picture_->setImage(image.value_or(platform::Image{}));
    if (!image) {
        newsBody_->setY(0);
        return;
    }
    picture_->setPosition(0, 0);
    picture_->setScale(designWidth() / image->width);
    newsBody_->setY(picture_->height());
}

// The body's white ground reaches below the text and at least to the bottom of the window, so
// the list never shows through beneath a short article.
void NewsDetails::fitBackground()
{
    const double window = Globals::windowHeight / scaleY() - newsBody_->y();
    const double text = txtContent_->y() + txtContent_->height() + bottomPadding;
    background_->setHeight(std::max(window, text));
}
