/*
 * Builds a help row and animates its answer. toggleShow only flips the direction and drops the
 * bitmap; the Frame listener set in built() then calls step() until the answer reaches its end.
 * The cached-bitmap flag doubles as the mark that the row has come to rest.
 */
#include "ui/screens/help/HelpItem.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

using platform::TextField;

std::shared_ptr<HelpItem> HelpItem::make(const std::string& header, const std::string&, const std::string& strContent,
                                         const std::string&)
{
    auto item = platform::LayoutLibrary::instance().create<HelpItem>(layoutName);
    item->txtHeader_->setText(header);
    item->txtContent_->setText(strContent);
    // Comes after the texts, because the auto-sized answer's height decides where the strip goes.
    item->recordStrip();
    item->setScale(Globals::screenWidth / item->designWidth());
    return item;
}

void HelpItem::built()
{
    txtHeader_ = &part<TextField>("txtHeader");
    txtContent_ = &part<TextField>("txtContent");
    bottomItem_ = &part("bottomItem");
    txtContent_->setMultiline(true);
    txtContent_->setWordWrap(true);
    txtContent_->setAutoSize(TextField::AutoSize::Left);
    on(platform::EventType::Frame, [this](platform::Event&) { step(); });
}

void HelpItem::toggleShow()
{
    showMe = !showMe;
    setCacheAsBitmap(false);
    // A folded answer rests at scale 0, which no factor can enlarge, so unfolding needs this start
    // value.
    if (showMe) txtContent_->setScaleY(unfoldStart);
}

// One frame of the fold: grow or shrink the answer until it passes its end, then snap to the
// end and keep the row as a bitmap while it rests.
void HelpItem::step()
{
    const double s = txtContent_->scaleY();
    const bool moving = showMe ? s < 1 : s > unfoldStart;
    if (moving) {
        // From 0.1, growing passes 1 on the 13th frame (about 1.07); from 1, shrinking passes 0.1
        // on the 11th (about 0.086). The next frame snaps to 1 or 0.
        const double next = s * (showMe ? growFactor : shrinkFactor);
        txtContent_->setScaleY(next);
        txtContent_->setAlpha(next);
        recordStrip();
    } else if (!cacheAsBitmap()) {
        setCacheAsBitmap(true);
        txtContent_->setScaleY(showMe ? 1 : 0);
    }
}

void HelpItem::recordStrip()
{
    // An answer at y 50 with height 120 puts the strip at 200.
    bottomItem_->setY(txtContent_->y() + txtContent_->height() + stripGap);
}
