/*
 * Drags, flings and bounds one content element under a mask. A press on the target and a release
 * on the stage switch pointerDown_; each update() then decays the speed, lets a drag replace it
 * with the pointer's movement, shifts the target and has bind() correct its position before the
 * bars follow. The viewport size is taken in onAdded(), and the bounds and bars are computed from
 * it. Frames drive update() after updateSelf(); otherwise the owner has to call it. Leaving the
 * display drops the target, so setTarget() is needed again afterwards.
 */
#include "ui/ScrollableArea.h"

#include "TransparentObject.h"
#include "WhiteObject.h"
#include "platform/display/Stage.h"
#include "ui/Easing.h"

#include <cmath>

using platform::Element;
using platform::Event;
using platform::EventType;

namespace {

constexpr const char* placeholderName = "whiteObject";
// Below this speed a coasting target stops.
constexpr double restSpeed = 0.1;

}  // namespace

ScrollableArea::ScrollableArea()
    : mask_(WhiteObject::make(1, 1)), barX_(TransparentObject::make()), barY_(TransparentObject::make())
{
    // The viewport itself never takes the pointer: presses go to the target beneath it.
    setMouseEnabled(false);
    setMouseChildren(false);
    mask_->setName("mask");
    barX_->setName("scrollbarX");
    barY_->setName("scrollbarY");
}

ScrollableArea::~ScrollableArea()
{
    // The target and the stage can outlive the area, so their listeners are taken off here unless
    // onRemove() has already done it.
    if (target_ && pressListener_) target_->off(pressListener_);
    if (auto source = releaseSource_.lock()) source->off(releaseListener_);
}

// Gives an area without content something to size: a 1x1 square stands in until onAdded() has read
// the size.
void ScrollableArea::ensurePlaceholder()
{
    if (childByName(placeholderName)) return;
    auto placeholder = WhiteObject::make(1, 1);
    placeholder->setName(placeholderName);
    addChild(placeholder);
}

void ScrollableArea::setWidth(double w)
{
    if (!hasBeenAdded()) ensurePlaceholder();
    DisplayObject::setWidth(w);
}

void ScrollableArea::setHeight(double h)
{
    if (!hasBeenAdded()) ensurePlaceholder();
    DisplayObject::setHeight(h);
}

void ScrollableArea::onAdded()
{
    // The size has to be read before the placeholder goes and the scale returns to 1, since both
    // carry it.
    myWidth = width();
    myHeight = height();
    if (Element* placeholder = childByName(placeholderName)) removeChild(placeholder);
    setScale(1);
    mask_->resize(myWidth, myHeight);
    barX_->setAlpha(0);
    barY_->setAlpha(0);
    addChild(mask_);
    addChild(barX_);
    addChild(barY_);
    // A target set before the area was on a stage could not listen for the release yet; this
    // catches up.
    if (target_) listenForRelease();
}

void ScrollableArea::onRemove()
{
    releaseTarget();
    if (frameListener_) off(frameListener_);
    frameListener_ = 0;
    if (auto source = releaseSource_.lock()) source->off(releaseListener_);
    releaseSource_.reset();
    releaseListener_ = 0;
    // The release may never arrive once the listener is off, and a stuck flag would resume
    // dragging later.
    pointerDown_ = false;
}

void ScrollableArea::updateSelf()
{
    updatesSelf_ = true;
    startFrames();
}

void ScrollableArea::startFrames()
{
    if (frameListener_) return;
    frameListener_ = on(EventType::Frame, [this](Event&) { update(); });
}

void ScrollableArea::setTarget(const platform::ElementPtr& target, bool followsMe)
{
    if (!target) return;
    // Setting the same target again keeps its press listener; a different one first frees the old
    // target from mask and listener.
    if (target != target_) releaseTarget();
    target->setMask(mask_);
    target_ = target;
    if (updatesSelf_) startFrames();
    if (followsMe)
        target->setPosition(x(), y());
    else
        setPosition(target->x(), target->y());
    if (platform::Stage* s = stage()) last_ = s->pointer();
    if (!pressListener_) {
        std::weak_ptr<Element> self = weak_from_this();
        pressListener_ = target->on(EventType::Press, [self](Event&) {
            if (auto area = std::static_pointer_cast<ScrollableArea>(self.lock())) area->onPress();
        });
    }
    listenForRelease();
}

void ScrollableArea::releaseTarget()
{
    if (!target_) return;
    target_->setMask(nullptr);
    if (pressListener_) target_->off(pressListener_);
    pressListener_ = 0;
    target_.reset();
}

void ScrollableArea::listenForRelease()
{
    platform::Stage* s = stage();
    if (!s || releaseListener_) return;
    std::weak_ptr<Element> self = weak_from_this();
    // Listens on the stage because the finger may lift outside the target. The stage is remembered
    // in releaseSource_, so the listener can be taken off without asking stage() again.
    releaseListener_ = s->on(EventType::Release, [self](Event&) {
        if (auto area = std::static_pointer_cast<ScrollableArea>(self.lock())) area->onRelease();
    });
    releaseSource_ = s->weak_from_this();
}

void ScrollableArea::onPress()
{
    pointerDown_ = true;
    // Measure the drag from where the finger came down, not from where the last one ended.
    if (platform::Stage* s = stage()) last_ = s->pointer();
}

void ScrollableArea::onRelease()
{
    pointerDown_ = false;
    // With pointerDown_ now false, bindY() takes over from the rubber band at once, without
    // waiting for the next frame.
    if (target_) bind();
}

void ScrollableArea::update()
{
    if (!target_) return;
    // At friction 0.95 a speed of 10 becomes 9.5, then 9.025, and falls to restSpeed after about
    // 90 updates.
    moveX = scrollsX ? moveX * friction : 0;
    moveY = scrollsY ? moveY * friction : 0;
    if (followsX) setX(target_->x());
    if (pointerDown_) {
        dragStep();
    } else {
        if (scrollsX && std::abs(moveX) <= restSpeed) moveX = 0;
        if (scrollsY && std::abs(moveY) <= restSpeed) moveY = 0;
    }
    // With scale 2, a pointer movement of 20 shifts the target by 10. Movement on an axis that
    // does not scroll is undone by bind() in the same step.
    target_->setPosition(target_->x() + moveX / scale, target_->y() + moveY / scale);
    bind();
    moveBars();
}

void ScrollableArea::dragStep()
{
    platform::Stage* s = stage();
    if (!s) return;
    const platform::Point p = s->pointer();
    moveX = p.x - last_.x;
    moveY = (p.y - last_.y) * dragFactor();
    last_ = p;
    barX_->setAlpha(1);
    barY_->setAlpha(1);
}

double ScrollableArea::dragFactor() const
{
    if (stretchLimit == 0) return 1;
    // height() is the viewport unless a scroll bar pokes out of it.
    return 1 - (checkExceedBounds() * scale) / (height() * stretchLimit * stretchLimit * stretchLimit);
}

double ScrollableArea::checkExceedBounds() const
{
    if (!target_) return 0;
    const double top = target_->y();
    const double h = target_->height();
    // Short content has a single rest position, so a shift either way counts. For tall content, a
    // viewport from 0 to 400 and a height of 1000, top 30 gives 30 and top -650 gives 50.
    if (h < myHeight) return std::abs(top - (snapsToBottom ? y() + myHeight - h : y()));
    if (top > y()) return top - y();
    if (top + h < y() + myHeight) return y() + myHeight - (top + h);
    return 0;
}

void ScrollableArea::bind()
{
    bindX();
    bindY();
}

void ScrollableArea::bindX()
{
    if (!scrollsX) {
        target_->setX(x());
        return;
    }
    const double w = target_->width();
    // Decided first and set once, so content at rest is not moved there and back every frame.
    double left = target_->x();
    // The order of the two tests matters: content 200 wide in a viewport of 300 at x 0 is first
    // set to 100, then to 0 by the second test.
    if (left + w < x() + myWidth) {
        moveX = 0;
        left = x() + myWidth - w;
    }
    // Narrower content than the viewport ends up left-aligned.
    if (left > x()) {
        moveX = 0;
        left = x();
    }
    target_->setX(left);
}

void ScrollableArea::bindY()
{
    if (!scrollsY) {
        target_->setY(y());
        return;
    }
    // While the finger pulls, the rubber band alone holds the content.
    if (pointerDown_ && stretchLimit != 0) return;
    const double h = target_->height();
    const bool tall = h >= myHeight;
    // Whole pixels are compared, so a bottom at 400.2 against a view bottom at 400.9 starts no
    // snap.
    const double top = std::floor(target_->y());
    const double bottom = std::floor(target_->y() + h);
    const double viewTop = std::floor(y());
    const double viewBottom = std::floor(y() + myHeight);
    if (snapsToBottom) {
        // Short content goes to the bottom in either branch; tall content returns to the top only
        // when pulled below it.
        if (top > viewTop)
            tall ? snapToTop() : snapToBottom();
        else if (bottom <= viewBottom)
            snapToBottom();
        return;
    }
    if (bottom < viewBottom)
        tall ? snapToBottom() : snapToTop();
    else if (target_->y() > y())
        snapToTop();
}

void ScrollableArea::snapToTop()
{
    // Ends the fling; leftover speed would push the content out again on the next update. With
    // stretchLimit 0 the content reaches its rest position in one step.
    moveY = 0;
    if (target_) target_->setY(easing::towards(target_->y(), y(), stretchLimit, 1));  // closes below a pixel
}

void ScrollableArea::snapToBottom()
{
    moveY = 0;
    if (target_) target_->setY(easing::towards(target_->y(), y() + myHeight - target_->height(), stretchLimit, 1));
}

void ScrollableArea::scrollToBottom()
{
    moveY = 0;
    // Jumps without easing. Short content in an area without snapsToBottom is brought back to the
    // top by the next bindY().
    if (target_) target_->setY(y() + myHeight - target_->height());
}

void ScrollableArea::moveBars()
{
    // Nothing to scroll has no bar position (and would divide by zero).
    if (target_->width() <= 0 || target_->height() <= 0) return;
    if (barX_->visible() && scrollsX) {
        barX_->setX((x() - target_->x()) * (myWidth / target_->width()) / scaleX());
        if (std::abs(moveX) < 1) barX_->setAlpha(easing::towards(barX_->alpha(), 0, 0.5, easing::restAlpha));
    }
    if (barY_->visible() && scrollsY) {
        // Viewport 400, content 1000 and a target 300 above the area put the bar at 300 * 0.4 =
        // 120.
        barY_->setY((y() - target_->y()) * (myHeight / target_->height()) / scaleY());
        if (std::abs(moveY) < 1) barY_->setAlpha(easing::towards(barY_->alpha(), 0, 0.5, easing::restAlpha));
    }
}

void ScrollableArea::setScrollbar(int horizontal, int vertical, double offset, double density, platform::Color color)
{
    if (!target_) return;
    const auto draw = [&](TransparentObject& bar, platform::Point from, platform::Point to) {
        auto& g = bar.graphics();
        g.clear();
        g.lineStyle(density, color, 1, true, platform::Graphics::Caps::Round);
        g.moveTo(from.x, from.y);
        g.lineTo(to.x, to.y);
    };
    if (scrollsX && (horizontal == 1 || horizontal == 2)) {
        const double length = myWidth * (myWidth / target_->width()) / scaleX();
        const double at = horizontal == 1 ? offset : mask_->height() - offset / scaleY();
        draw(*barX_, {0, at}, {length, at});
    }
    if (scrollsY && (vertical == 1 || vertical == 2)) {
        // Viewport 400 and content 1000 give a length of 160. At the end of the content moveBars()
        // puts the bar at 240, so it ends exactly at 400. The area must have been added first, as
        // myHeight is 0 until then.
        const double length = myHeight * (myHeight / target_->height()) / scaleY();
        const double at = vertical == 1 ? offset : mask_->width() - offset / scaleX();
        draw(*barY_, {at, 0}, {at, length});
    }
}
