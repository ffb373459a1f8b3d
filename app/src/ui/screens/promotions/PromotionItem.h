#pragma once
// One offer of the promotions list: its picture across the row, the title and date on the
// picture's lower edge, the strip beneath, and the description overlay on a grey backdrop that
// fades in over the picture while the row is open. Drawn at the design width and scaled to the
// screen width; the picture comes from the network on every visit, with no image cache.

#include "DisplayObject.h"
#include "platform/Image.h"
#include "platform/Services.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class TextField;
}

class PromotionItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "PromotionItem";
    // Descriptions wider than this wrap.
    static constexpr double contentWrapWidth = 390;
    static constexpr double headerAboveStrip = 20;

    static std::shared_ptr<PromotionItem> make(const std::string& header, const std::string& strDate,
                                               const std::string& strContent, const std::string& imgURL);

    // Whether the overlay is to be shown: it fades in while set and out while clear.
    bool showDetails = false;
    // Run once the picture is in place and the row has grown to it.
    std::function<void()> onGrown;

    // One display frame of the overlay's fade; the title and date hide while it is open.
    void fade();

    platform::TextField& txtHeader() const { return *txtHeader_; }
    platform::TextField& txtDate() const { return *txtDate_; }
    platform::TextField& txtContent() const { return *txtContent_; }
    platform::Symbol& promotionDetails() const { return *promotionDetails_; }
    platform::Element& greyBG() const { return *greyBG_; }
    platform::Element& bottomThing() const { return *bottomThing_; }
    const std::optional<platform::Image>& image() const { return image_; }
    bool pictureLoading() const { return load_ != 0; }

protected:
    void built() override;
    void onRemove() override;

private:
    void layOutContent(const std::string& content);
    void centreContent();
    void pictureArrived(const platform::Image& picture);
    void cancelLoad();

    platform::TextField* txtHeader_ = nullptr;
    platform::TextField* txtDate_ = nullptr;
    platform::TextField* txtContent_ = nullptr;
    platform::Symbol* promotionDetails_ = nullptr;
    platform::Element* greyBG_ = nullptr;
    platform::Element* bottomThing_ = nullptr;
    platform::Element* placeholder_ = nullptr;
    platform::Element* scrim_ = nullptr;
    std::optional<platform::Image> image_;
    platform::LoadId load_ = 0;
};
