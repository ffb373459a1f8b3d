/*
 * Builds a product tile from four strings and fills its frame when the picture arrives. make
 * creates the tile from its layout, then present writes the texts and starts the load. present
 * uses the parts that built looks up, so it must not run before built.
 */
#include "ui/screens/mercavo/MercavoItem.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

#include <algorithm>

using platform::TextField;

std::shared_ptr<MercavoItem> MercavoItem::make(const std::string& itemName, const std::string& itemPrice,
                                               const std::string& itemURL, const std::string& imageURL)
{
    auto item = platform::LayoutLibrary::instance().create<MercavoItem>(layoutName);
    item->present(itemName, itemPrice, itemURL, imageURL);
    return item;
}

void MercavoItem::present(const std::string& itemName, const std::string& itemPrice, const std::string& itemURL,
                          const std::string& imageURL)
{
    txtItemName_->setText(itemName);
    txtItemPrice_->setText("P " + itemPrice);
    myURL_ = itemURL;
    // The tile owns the load and cancels it when it goes, so the callback never outlives it.
    picture_.load(
        pictureAddress(imageURL), FeedPicture::shownSize(*imageContainer_),
        [this](const platform::Image& picture) { pictureArrived(picture); }, FeedPicture::Storage::none);
}

std::string MercavoItem::pictureAddress(const std::string& imageUrl)
{
    // For up\images\a.png the first backslash is at index 2, the rest is images\a.png, and the
    // address ends in images/a.png. Without a backslash the path is empty and the address is
    // CMSAPIURL alone.
    const auto first = imageUrl.find('\\');
    std::string path = first == std::string::npos ? std::string() : imageUrl.substr(first + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
    return Globals::CMSAPIURL + path;
}

void MercavoItem::built()
{
    txtItemName_ = &part<TextField>("txtItemName");
    txtItemPrice_ = &part<TextField>("txtItemPrice");
    imageContainer_ = &part<platform::Symbol>("imageContainer");
}

// The picture is fitted against the proportions of the whole tile, then clipped by the frame.
void MercavoItem::pictureArrived(const platform::Image& picture)
{
    // The cast avoids integer division: 300 by 200 gives 1.5, not 1.
    const double pictureRatio = static_cast<double>(picture.width) / picture.height;
    picture_.place(*imageContainer_, picture, designWidth() / designHeight() < pictureRatio, "image");
    setCacheAsBitmap(true);
}

void MercavoItem::onRemove()
{
    picture_.cancel();
    DisplayObject::onRemove();
}
