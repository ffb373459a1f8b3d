#include "ui/screens/links/LinkItem.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

std::shared_ptr<LinkItem> LinkItem::make(const std::string& title, const std::string& url, const std::string& imgURL)
{
    auto item = platform::LayoutLibrary::instance().create<LinkItem>(layoutName);
    item->txtHeader_->setText(title);
    item->myURL_ = url;
    const std::string address = FeedPicture::address(imgURL);
    item->filename_ = FeedPicture::fileName(address);
    LinkItem* raw = item.get();
    // The row owns the load and cancels it when it goes, so the callback never outlives it.
    item->picture_.load(address, FeedPicture::shownSize(*item->imageContainer_),
                        [raw](const platform::Image& picture) { raw->pictureArrived(picture); });
    return item;
}

void LinkItem::built()
{
    txtHeader_ = &part<platform::TextField>("txtHeader");
    imageContainer_ = &part<platform::Symbol>("imageContainer");
}

// A logo is shown whole: one wider than the row spans the frame's width, any other its height.
void LinkItem::pictureArrived(const platform::Image& picture)
{
    image_ = picture;
    const double rowRatio = designWidth() / designHeight();
    picture_.place(*imageContainer_, picture, rowRatio < static_cast<double>(picture.width) / picture.height);
    setCacheAsBitmap(true);
}

void LinkItem::onRemove()
{
    picture_.cancel();
    DisplayObject::onRemove();
}
