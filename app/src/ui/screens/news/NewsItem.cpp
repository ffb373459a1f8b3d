/*
 * Builds a news row from its texts and adds the picture when it has loaded. make fills and lays
 * out the row before starting the load, and pictureArrived later keeps the image and fits it into
 * the frame. releasePicture and restorePicture drop the decoded image and ask for it again, with
 * picture_ tracking the state, and onRemove cancels the load.
 */
#include "ui/screens/news/NewsItem.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

#include <algorithm>

using platform::TextField;

std::shared_ptr<NewsItem> NewsItem::make(const std::string& header, const std::string& strDate,
                                         const std::string& strContent, const std::string& imgURL)
{
    auto item = platform::LayoutLibrary::instance().create<NewsItem>(layoutName);
    item->txtHeader_->setText(header);
    // Needs the text in place, since both the wrapping and the position come from its measured
    // size.
    item->layOutHeader();
    item->txtDate_->setText(strDate);
    item->txtContent_->setText(cleanContent(strContent));
    item->setScale(Globals::screenWidth / item->designWidth());
    const std::string address = FeedPicture::address(imgURL);
    item->filename_ = FeedPicture::fileName(address);
    NewsItem* raw = item.get();
    // The row owns the load and cancels it when it goes, so the callback never outlives it.
    item->picture_.load(address, FeedPicture::shownSize(*item->imageContainer_),
                        [raw](const platform::Image& picture) { raw->pictureArrived(picture); });
    return item;
}

std::string NewsItem::cleanContent(const std::string& body)
{
    std::string text;
    // Line feeds go first, so spaces on either side of one become a pair and vanish too: a, space,
    // line feed, space, b ends as "ab".
    std::remove_copy(body.begin(), body.end(), std::back_inserter(text), '\n');
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
            // Steps onto the second space, and the loop's own increment steps past it, so neither
            // is copied.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

void NewsItem::built()
{
    txtHeader_ = &part<TextField>("txtHeader");
    txtDate_ = &part<TextField>("txtDate");
    txtContent_ = &part<TextField>("txtContent");
    imageContainer_ = &part<platform::Symbol>("imageContainer");
    // The shade under the title follows the picture's rounded corners.
    imageContainer_->part("scrim").setMask(imageContainer_->partPtr("transparentObject"));
}

// One line sized to the text; a title too wide for the column wraps and grows upward.
void NewsItem::layOutHeader()
{
    txtHeader_->setWordWrap(false);
    txtHeader_->setAutoSize(TextField::AutoSize::Left);
    if (txtHeader_->width() > headerWrapWidth) {
        txtHeader_->setWordWrap(true);
        txtHeader_->setWidth(headerWrapWidth);
    }
    // The bottom edge stays at 125: a title 20 high starts at 105, one 40 high at 85.
    txtHeader_->setY(headerBottom - txtHeader_->height());
}

void NewsItem::pictureArrived(const platform::Image& picture)
{
    image_ = picture;
    picture_.fit(*imageContainer_, picture);
    setCacheAsBitmap(true);
}

void NewsItem::releasePicture()
{
    picture_.release(*imageContainer_);
    // If the picture was not released, the image and the cached drawing stay as they are.
    if (!picture_.released()) return;
    image_.reset();
    // The loading icon turns again until the picture is back.
    setCacheAsBitmap(false);
}

void NewsItem::restorePicture()
{
    picture_.restore();
}

void NewsItem::onRemove()
{
    picture_.cancel();
    DisplayObject::onRemove();
}

void NewsItem::armTap(platform::Listener onTap)
{
    disarmTap();
    tapListener_ = on(platform::EventType::Tap, std::move(onTap));
}

void NewsItem::disarmTap()
{
    if (tapListener_) off(tapListener_);
    // Zero means no handler is armed, which makes a second call harmless.
    tapListener_ = 0;
}
