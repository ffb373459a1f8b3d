#pragma once
// One useful web site of the links grid: its logo in a frame and its title. Scaled by the
// app's scale; the logo comes through the image cache and is shown whole in the frame.

#include "DisplayObject.h"
#include "platform/Image.h"
#include "ui/screens/FeedPicture.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class TextField;
}

class LinkItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "LinkItem";

    static std::shared_ptr<LinkItem> make(const std::string& title, const std::string& url, const std::string& imgURL);

    platform::TextField& txtHeader() const { return *txtHeader_; }
    const std::string& myURL() const { return myURL_; }
    platform::Symbol& imageContainer() const { return *imageContainer_; }
    const std::optional<platform::Image>& image() const { return image_; }
    const std::string& filename() const { return filename_; }
    bool pictureLoading() const { return picture_.loading(); }

protected:
    void built() override;
    void onRemove() override;

private:
    void pictureArrived(const platform::Image& picture);

    platform::TextField* txtHeader_ = nullptr;
    platform::Symbol* imageContainer_ = nullptr;
    std::string myURL_;
    std::optional<platform::Image> image_;
    std::string filename_;
    FeedPicture picture_;
};
