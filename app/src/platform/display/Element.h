#pragma once

#include "platform/display/Event.h"
#include "platform/display/Geometry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Container;
class Stage;

// A node of the display list. Transform order: scale, then rotate (degrees, clockwise), then
// translate by (x, y) in the parent's coordinates. Elements are held by shared_ptr; the parent
// owns its children.
//
// width()/height() are the element's bounds in its parent's coordinates; setWidth()/setHeight()
// change the scale so the bounds take that size (text fields override: they resize their box).
//
// Hit testing: invisible elements and their subtrees are never hit; alpha 0 is still hit; a
// masked element is hit only inside its mask; mouseEnabled false lets the pointer through the
// element itself (its children still count unless mouseChildren is false).
class Element : public std::enable_shared_from_this<Element> {
public:
    Element();
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double v);
    void setScaleY(double v);
    void setScale(double v)
    {
        setScaleX(v);
        setScaleY(v);
    }
    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    // Whether any of it can be seen: on a stage, and visible with some alpha all the way up.
    // Animations of elements not shown need not run.
    bool shown() const;

    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    // The element's own extent in its own coordinates (children included for containers).
    virtual Rect localBounds() const = 0;
    // Bounds transformed into `space` (nullptr or the stage: stage pixels).
    Rect boundsIn(const Element* space) const;
    // Parent coordinates from local ones, and stage pixels from local ones.
    Transform transform() const { return Transform::of(x_, y_, scaleX_, scaleY_, rotation_); }
    Transform globalTransform() const;
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;

    Container* parent() const { return parent_; }
    Stage* stage() const;  // the stage this element is on, or nullptr
    bool onStage() const { return stage() != nullptr; }
    void removeFromParent();

    // Clipping: this element is drawn (and hit) only inside the mask's shape. The mask is an
    // element of the display list; it is not drawn itself while it masks.
    Element* mask() const { return mask_.get(); }
    void setMask(std::shared_ptr<Element> mask);
    bool isMask() const { return maskedBy_ > 0; }
    // Whether a stage point lies on what this subtree draws (the test a mask applies):
    // filled graphics and strokes where there are any, otherwise the bounds.
    bool shapeContains(Point stagePoint) const;

    // Draw this subtree once into a bitmap and reuse it until something inside changes.
    bool cacheAsBitmap() const { return cacheAsBitmap_; }
    void setCacheAsBitmap(bool on);

    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool on) { mouseEnabled_ = on; }

    ListenerId on(EventType type, Listener listener);
    void off(ListenerId id);
    void offAll(EventType type);
    bool hasListener(EventType type) const;
    // Runs this element's listeners, then its ancestors' when the event bubbles.
    void dispatch(Event& event, bool bubbles);
    void emit(EventType type, bool bubbles);  // convenience for events without a position

    // Topmost element under the stage point in this subtree that takes the pointer, or nullptr.
    virtual Element* hitTest(Point stagePoint);

    // Changes to how the element looks; gives it and its ancestors a new revision (unique
    // across all elements) so cached bitmaps know they are stale.
    void invalidate();
    std::uint64_t revision() const { return revision_; }
    // The revision of what the element draws itself (its graphics, text, picture), apart from
    // its children and its place: damage tracking repaints its whole area only when this moves.
    std::uint64_t ownRevision() const { return ownRevision_; }

protected:
    // Called by the container when the element joins or leaves a stage.
    friend class Container;
    virtual void enteredStage();
    virtual void leftStage();
    bool hitsOwnShape(Point localPoint) const;  // default: inside localBounds()
    // Whether the subtree draws any vector graphics, and whether they cover a local point.
    virtual bool hasGraphicsShape() const { return false; }
    virtual bool graphicsContain(Point localPoint) const;
    // Hit test helper: visible, not a mask, and inside its own mask. Returns the local point.
    bool admitsPointer(Point stagePoint, Point& local) const;
    // Changes to where the element sits (not to what it draws): only its ancestors' caches go stale.
    void placementChanged();
    // Something inside the subtree changed (a child's place, the list of children), not what
    // this element draws itself.
    void subtreeChanged();

private:
    std::string name_;
    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true;
    bool cacheAsBitmap_ = false;
    bool mouseEnabled_ = true;
    Container* parent_ = nullptr;
    std::shared_ptr<Element> mask_;
    int maskedBy_ = 0;
    // When Added was sent for the current stay on a stage (stamps only grow), 0 once Removed
    // was. A child counts as announced only when its stamp is newer than its parent's, so a
    // stamp left over from a destroyed stage means nothing.
    std::uint64_t announced_ = 0;
    std::uint64_t revision_;
    std::uint64_t ownRevision_;
    struct Slot {
        ListenerId id;
        EventType type;
        Listener listener;
    };
    std::vector<Slot> listeners_;
};

using ElementPtr = std::shared_ptr<Element>;

}  // namespace platform
