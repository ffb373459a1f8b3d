#pragma once
// One product tile of the shopping catalogue: picture, name and price, and the address of the
// product's page. The picture comes from the network on every visit (no image cache); a
// picture that never arrives leaves the frame's loading icon. The sign-up wizard's handset
// tiles are such tiles too.

#include "DisplayObject.h"
#include "platform/Image.h"
#include "ui/screens/FeedPicture.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class MercavoItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "MercavoItem";

    // A tile for one product; starts loading its picture at once.
    static std::shared_ptr<MercavoItem> make(const std::string& itemName, const std::string& itemPrice,
                                             const std::string& itemURL, const std::string& imageURL);
    // CMSAPIURL followed by the pieces of `imageUrl` after its first backslash, joined by "/".
    static std::string pictureAddress(const std::string& imageUrl);

    platform::TextField& txtItemName() const { return *txtItemName_; }
    platform::TextField& txtItemPrice() const { return *txtItemPrice_; }
    const std::string& myURL() const { return myURL_; }
    platform::Symbol& imageContainer() const { return *imageContainer_; }
    bool pictureLoading() const { return picture_.loading(); }

protected:
    // Shows the product and starts loading its picture; for tiles of other layouts too.
    void present(const std::string& itemName, const std::string& itemPrice, const std::string& itemURL,
                 const std::string& imageURL);
    void built() override;
    void onRemove() override;

private:
    void pictureArrived(const platform::Image& picture);

    platform::TextField* txtItemName_ = nullptr;
    platform::TextField* txtItemPrice_ = nullptr;
    platform::Symbol* imageContainer_ = nullptr;
    std::string myURL_;
    FeedPicture picture_;
};
