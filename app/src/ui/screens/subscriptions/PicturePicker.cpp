#include "ui/screens/subscriptions/PicturePicker.h"

#include "ImageCache.h"
#include "network/ServerAccess.h"
#include "platform/Services.h"
#include "platform/display/Container.h"
#include "ui/screens/FeedPicture.h"

#include <memory>

namespace {
constexpr const char* shownPicture = "picture";  // the name FeedPicture gives the placed bitmap
}

void PicturePicker::built()
{
    prompt_ = &part("prompt");
    changeBadge_ = &part("changeBadge");
    changeBadge_->setVisible(false);
    part("btnPick").on(platform::EventType::Tap, [this](platform::Event&) { pick(); });
}

void PicturePicker::pick()
{
    if (choosing_) return;
    choosing_ = true;
    const unsigned choice = choice_;
    const std::weak_ptr<Element> self = weak_from_this();
    platform::services().pictures->pick([self, choice](std::optional<platform::Image> picked) {
        const auto element = self.lock();
        if (!element) return;
        auto& picker = static_cast<PicturePicker&>(*element);
        if (picker.choice_ != choice) return;
        picker.choosing_ = false;
        // Kept at the size it is sent at: a phone photo in full would hold tens of MB for nothing.
        if (picked && !picked->isNull())
            picker.show(platform::services().images->fitWithin(*picked, ServerAccess::uploadLongSide));
    });
}

void PicturePicker::show(platform::Image picture)
{
    removeShownPicture();
    const platform::Element& frame = part("transparentObject");
    // Whole and centred: fitted to the width when the picture is the wider of the two.
    const bool toWidth = static_cast<double>(picture.width) / picture.height > frame.width() / frame.height();
    FeedPicture::put(*this, picture, toWidth);
    // A photo is far larger than its slot: drawn once at slot size, not resampled every frame.
    part(shownPicture).setCacheAsBitmap(true);
    picture_ = std::move(picture);
    prompt_->setVisible(false);
    changeBadge_->setVisible(true);
}

void PicturePicker::clear()
{
    ++choice_;
    choosing_ = false;
    picture_.reset();
    removeShownPicture();
    prompt_->setVisible(true);
    changeBadge_->setVisible(false);
}

void PicturePicker::removeShownPicture()
{
    if (platform::Element* shown = findPart(shownPicture)) removeChild(shown);
}

void PicturePicker::keepPicture(std::function<void(bool ok)> done)
{
    if (!picture_ || saveName_.empty()) {
        if (done) done(false);
        return;
    }
    auto& s = platform::services();
    s.storage->writeAsync(saveName_, s.images->encodeJpeg(*picture_, ImageCache::jpegQuality), std::move(done));
}
