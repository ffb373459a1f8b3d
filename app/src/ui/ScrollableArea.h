#pragma once
// The app's only scrolling component: a viewport that clips a content element (its target)
// and lets the user drag it, fling it with inertia and pull it past its ends against a rubber
// band from which it eases back. It knows nothing about items; screens lay their items out in
// one container and make that the target. The area and its target share one parent, and all
// positions below are in that parent's coordinates.
//
// Sizing: set the area's width and height before it is first added to the display (or place it
// sized in a layout with a `whiteObject` placeholder); the viewport is fixed at that moment.

#include "DisplayObject.h"
#include "platform/display/Geometry.h"

#include <memory>

class TransparentObject;
class WhiteObject;

class ScrollableArea : public DisplayObject {
public:
    ScrollableArea();
    ~ScrollableArea() override;

    // Settings and state, public as the screens read and set them.
    bool scrollsX = false;
    bool scrollsY = false;
    double friction = 0.95;  // speed factor per update
    double moveX = 0;        // speed per update, in pointer pixels
    double moveY = 0;
    double scale = 1;    // the owner's scale: pointer distances are divided by it
    double myWidth = 0;  // the viewport, fixed when first added to the display
    double myHeight = 0;
    double stretchLimit = 0;  // rubber-band strength and easing factor; 0: hard bounds
    bool followsX = false;    // the viewport follows the target's x each update
    bool snapsToBottom = false;

    bool updatesSelf() const { return updatesSelf_; }
    // Runs update() every display frame from now on (once a target is set).
    void updateSelf();

    // Clips `target` by the viewport and arms dragging on it. With followsMe the target moves
    // to the area's position, else the area moves to the target's.
    void setTarget(const platform::ElementPtr& target, bool followsMe = true);
    platform::Element* target() const { return target_.get(); }
    bool dragging() const { return pointerDown_; }

    // Draws the bars once: 0 none, 1 top/left, 2 bottom/right; other values leave a bar as it
    // is. Call again after the content changed: the length is not recomputed.
    void setScrollbar(int horizontal, int vertical, double offset = 15, double density = 1,
                      platform::Color color = 0x888888);

    // One motion step: decay, drag, move, bounds, bars.
    void update();
    void scrollToBottom();
    // Overscroll: how far the target lies past its rest position.
    double checkExceedBounds() const;
    // One easing step towards the top or bottom rest position.
    void snapToTop();
    void snapToBottom();

    void setWidth(double w) override;
    void setHeight(double h) override;

protected:
    void onAdded() override;
    void onRemove() override;

private:
    void ensurePlaceholder();
    void startFrames();
    void listenForRelease();
    void releaseTarget();
    void onPress();
    void onRelease();
    void bind();
    void bindX();
    void bindY();
    void dragStep();
    void moveBars();
    double dragFactor() const;

    platform::ElementPtr target_;
    std::shared_ptr<WhiteObject> mask_;
    std::shared_ptr<TransparentObject> barX_;
    std::shared_ptr<TransparentObject> barY_;
    bool updatesSelf_ = false;
    bool pointerDown_ = false;
    platform::Point last_;
    platform::ListenerId frameListener_ = 0;
    platform::ListenerId pressListener_ = 0;
    platform::ListenerId releaseListener_ = 0;
    std::weak_ptr<platform::Element> releaseSource_;
};
