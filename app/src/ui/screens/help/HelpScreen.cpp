#include "ui/screens/help/HelpScreen.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "ui/PinValidator.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/help/HelpItem.h"

#include <cmath>

using platform::Event;
using platform::EventType;

namespace {

// Only an answer that reads as XML is worth keeping: storing anything else would replace the
// last good copy with one that shows nothing.
bool readable(const AnswerReader& reader)
{
    return reader.ok() && reader.root().isElement();
}

}  // namespace

std::shared_ptr<HelpScreen> HelpScreen::make()
{
    return platform::LayoutLibrary::instance().create<HelpScreen>(layoutName);
}

void HelpScreen::built()
{
    helpItemContainer_ = &part<TransparentObject>("helpItemContainer");
    updatepin_ = &helpItemContainer_->part<platform::Symbol>("updatepin");
    noDataError_ = &part("noDataError");
    backdrop_ = &part("backdrop");
    noDataError_->setVisible(false);
}

void HelpScreen::onAdded()
{
    const double w = Globals::screenWidth, h = Globals::windowHeight;
    backdrop_->setWidth(w);
    backdrop_->setHeight(h);

    listArea_ = std::make_shared<ScrollableArea>();
    listArea_->setWidth(w);
    listArea_->setHeight(h);
    listArea_->scrollsY = true;
    listArea_->stretchLimit = 0;
    addChildAt(listArea_, static_cast<std::size_t>(indexOf(helpItemContainer_)) + 1);
    listArea_->updateSelf();

    updatepin_->setPosition(0, 0);
    updatepin_->setScale(w / updatepin_->designWidth());
    buttonListener_ = updatepin_->on(EventType::Tap, [this](Event&) { changePin(); });

    populate();
    listArea_->setTarget(partPtr("helpItemContainer"));

    listeners_ = {
        on(EventType::Press, [this](Event& e) { pressY_ = e.stagePoint.y; }),
        on(EventType::Frame, [this](Event&) { restack(); }),
    };
    noDataError_->setScale(w / designWidth());
    noDataError_->setY(updatepin_->height());
    placePinValidator();
}

// Above the module screens, like the shared prompt; a screen shown without the app around it
// keeps the prompt just above itself.
void HelpScreen::placePinValidator()
{
    pinValidator_ = PinValidator::createPrivate();
    pinValidator_->setName("helpPinValidator");
    pinValidator_->setVisible(false);
    pinValidator_->setWidth(Globals::screenWidth);
    pinValidator_->setScaleY(pinValidator_->scaleX());
    if (platform::Container* above = PinValidator::privateHost()) {
        above->addChild(pinValidator_);
    } else if (platform::Container* host = parent()) {
        host->addChildAt(pinValidator_, static_cast<std::size_t>(host->indexOf(this)) + 1);
    }
}

void HelpScreen::onRemove()
{
    clearItems();
    pinValidator_->removeFromParent();
    if (buttonListener_) updatepin_->off(buttonListener_);
    buttonListener_ = 0;
    for (platform::ListenerId id : listeners_) off(id);
    listeners_.clear();
    DisplayObject::onRemove();
}

// ---------------------------------------------------------------- the list

void HelpScreen::populate()
{
    const std::string cached = Globals::readFile(cacheEntry);
    if (!cached.empty()) buildList(cached);
    std::weak_ptr<platform::Element> self = weak_from_this();
    const auto alive = [self]() -> std::shared_ptr<HelpScreen> {
        auto s = std::static_pointer_cast<HelpScreen>(self.lock());
        return s && s->onStage() ? s : nullptr;
    };
    Globals::httpGet(
        std::string(ContentApi::GetHelp),
        [alive](const std::string& answer) {
            // The last good answer is kept even when the screen has gone meanwhile.
            const bool fresh = readable(AnswerReader(answer));
            if (fresh) Globals::saveFile(cacheEntry, answer);
            auto s = alive();
            if (s && fresh)
                s->showFresh(answer);
            else if (s)
                s->noDataError_->setVisible(true);
        },
        [alive](const std::string&) {
            if (auto s = alive()) s->noDataError_->setVisible(true);
        },
        loadingText, {{std::string(ContentApi::Param::page_number), "0"}});
}

void HelpScreen::showFresh(const std::string& answer)
{
    clearItems();
    buildList(answer);
}

void HelpScreen::buildList(const std::string& answer)
{
    helpItemContainer_->setScale(1);
    const AnswerReader reader(answer);
    for (const AnswerNode& topic : reader.root().child("Help").elements()) {
        addItem(HelpItem::make(topic.child("title").text(), topic.child("entry_date").text(),
                               topic.child("body").text(), topic.child("image_url").text()));
    }
    restack();
}

void HelpScreen::addItem(const std::shared_ptr<HelpItem>& item)
{
    items_.push_back(item);
    const int n = static_cast<int>(items_.size());
    // Named by position, so that scripts and tests can find a row.
    item->setName("helpItem" + std::to_string(n));
    helpItemContainer_->addChild(item);
    item->gotoLook(n % 2 + 1);
    HelpItem* raw = item.get();
    item->on(EventType::Release, [this, raw](Event&) { onItemRelease(*raw); });
}

void HelpScreen::clearItems()
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        (*it)->offAll(EventType::Release);
        helpItemContainer_->removeChild(it->get());
    }
    items_.clear();
}

// The rows follow each other under the button, so the list follows their folding at once.
void HelpScreen::restack()
{
    double y = updatepin_->y() + updatepin_->height();
    for (const auto& item : items_) {
        item->setY(y);
        y += item->height();
    }
}

void HelpScreen::onItemRelease(HelpItem& item)
{
    const platform::Stage* st = stage();
    if (!st || std::abs(st->pointer().y - pressY_) >= tapPixels) return;
    for (const auto& other : items_) {
        if (other.get() == &item) continue;
        // Set, then toggled back: an open row folds from where it is, a shut one stays shut.
        other->showMe = true;
        other->toggleShow();
    }
    item.toggleShow();
}

// ---------------------------------------------------------------- PIN change

void HelpScreen::changePin()
{
    std::weak_ptr<PinValidator> prompt = pinValidator_;
    pinValidator_->validate(
        [prompt] {
            auto p = prompt.lock();
            if (!p) return;
            // The prompt hides itself once the new PIN is stored: nothing else follows.
            p->validate([] {}, PinValidator::changeModeText);
        },
        currentPinText);
}
