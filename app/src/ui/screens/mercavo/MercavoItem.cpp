#include "ui/screens/mercavo/MercavoItem.h"

#include "Globals.h"
#include "platform/display/Bitmap.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

#include <algorithm>
#include <optional>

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
    loadPicture(pictureAddress(imageURL));
}

MercavoItem::~MercavoItem()
{
    cancelPicture();
}

std::string MercavoItem::pictureAddress(const std::string& imageUrl)
{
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

void MercavoItem::loadPicture(const std::string& address)
{
    // The tile owns the load and cancels it when it goes, so the callback never outlives it.
    load_ = platform::services().images->load(address, [this](std::optional<platform::Image> picture) {
        load_ = 0;
        if (picture && !picture->isNull()) pictureArrived(*picture);
    });
}

// The picture is fitted against the proportions of the whole tile, then clipped by the frame.
void MercavoItem::pictureArrived(const platform::Image& picture)
{
    const platform::ElementPtr mask = imageContainer_->partPtr("transparentObject");
    auto bitmap = std::make_shared<platform::Bitmap>(picture);
    bitmap->setName("image");
    const double frameW = mask->width(), frameH = mask->height();
    const double pictureRatio = static_cast<double>(picture.width) / picture.height;
    if (designWidth() / designHeight() < pictureRatio) {
        bitmap->setScale(frameW / picture.width);
        bitmap->setPosition(mask->x(), mask->y() + (frameH - bitmap->height()) / 2);
    } else {
        bitmap->setScale(frameH / picture.height);
        bitmap->setPosition(mask->x() + (frameW - bitmap->width()) / 2, mask->y());
    }
    bitmap->setMask(mask);
    imageContainer_->addChildAt(bitmap, 0);
    if (platform::Element* icon = imageContainer_->findPart("loadingIcon")) imageContainer_->removeChild(icon);
    setCacheAsBitmap(true);
}

void MercavoItem::cancelPicture()
{
    if (load_) platform::services().images->cancel(load_);
    load_ = 0;
}

void MercavoItem::onRemove()
{
    cancelPicture();
    DisplayObject::onRemove();
}
