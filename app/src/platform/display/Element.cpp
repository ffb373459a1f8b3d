/*
 * Holds the state of one display list node and reports its changes up the tree. Setters skip equal
 * values; a change of place marks the ancestors through placementChanged(), a change of look marks
 * the element too through invalidate(), and both end in subtreeChanged(), which stamps a fresh
 * number from a counter shared by all elements. Global coordinates are computed on demand by
 * walking parent_ to the root. Bubbling events take the same walk, while hit tests map the stage
 * point back into local coordinates.
 */
#include "platform/display/Element.h"

#include "platform/display/Container.h"
#include "platform/display/Stage.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
ListenerId nextListenerId = 1;
// One counter for all elements: a revision is never reused, not even by an element that
// takes a destroyed one's address, so a stale bitmap can never pass for a fresh one.
std::uint64_t lastRevision = 0;
// Incremented before use, so a real stamp is at least 1 and 0 stays free to mean "not announced".
std::uint64_t lastAnnouncement = 0;
}  // namespace

Element::Element() : revision_(++lastRevision), ownRevision_(revision_) {}

Element::~Element()
{
    // The mask is shared and may outlive this element. Without giving the count back it would stay
    // a mask for good, neither drawn nor hit.
    if (!mask_) return;
    --mask_->maskedBy_;
    mask_->invalidate();  // drawn again once nothing masks with it
}

void Element::setX(double v)
{
    if (v == x_) return;
    x_ = v;
    placementChanged();
}

void Element::setY(double v)
{
    if (v == y_) return;
    y_ = v;
    placementChanged();
}

void Element::setPosition(double x, double y)
{
    setX(x);
    setY(y);
}

void Element::setScaleX(double v)
{
    if (v == scaleX_) return;
    scaleX_ = v;
    placementChanged();
}

void Element::setScaleY(double v)
{
    if (v == scaleY_) return;
    scaleY_ = v;
    placementChanged();
}

void Element::setRotation(double degrees)
{
    if (degrees == rotation_) return;
    rotation_ = degrees;
    placementChanged();
}

void Element::setAlpha(double v)
{
    // Clamping comes before the comparison: 1.5 on an opaque element becomes 1 and leaves the
    // caches alone.
    v = std::clamp(v, 0.0, 1.0);
    if (v == alpha_) return;
    alpha_ = v;
    placementChanged();
}

void Element::setVisible(bool v)
{
    if (v == visible_) return;
    visible_ = v;
    placementChanged();
}

bool Element::shown() const
{
    const Element* e = this;
    // The loop stops at the root without testing it; the return below does that and also requires
    // the root to be a Stage.
    for (; e->parent_; e = e->parent_)
        if (!e->visible_ || e->alpha_ <= 0) return false;
    return e->visible_ && e->alpha_ > 0 && dynamic_cast<const Stage*>(e);
}

double Element::width() const
{
    return transform().mapRect(localBounds()).width;
}
double Element::height() const
{
    return transform().mapRect(localBounds()).height;
}

void Element::setWidth(double w)
{
    // A local width of 50 and a request for 200 give scaleX 4. An element without width keeps its
    // scale, which also avoids dividing by zero.
    const double local = localBounds().width;
    if (local > 0) setScaleX(w / local);
}

void Element::setHeight(double h)
{
    const double local = localBounds().height;
    if (local > 0) setScaleY(h / local);
}

Transform Element::globalTransform() const
{
    Transform t = transform();
    // The order matters, innermost first: x = 10 inside a parent scaled by 2 and placed at 100
    // lands at 2 * 10 + 100 = 120.
    for (const Element* p = parent_; p; p = p->parent_) t = t.then(p->transform());
    return t;
}

Rect Element::boundsIn(const Element* space) const
{
    Transform t = globalTransform();
    if (space) t = t.then(space->globalTransform().inverted());
    return t.mapRect(localBounds());
}

Point Element::localToGlobal(Point p) const
{
    return globalTransform().map(p);
}
Point Element::globalToLocal(Point p) const
{
    return globalTransform().inverted().map(p);
}

Stage* Element::stage() const
{
    const Element* root = this;
    while (root->parent_) root = root->parent_;
    return dynamic_cast<Stage*>(const_cast<Element*>(root));
}

void Element::removeFromParent()
{
    if (parent_) parent_->removeChild(this);
}

void Element::setMask(std::shared_ptr<Element> mask)
{
    if (mask == mask_ || mask.get() == this) return;
    // A mask is not drawn while it masks: the old and the new one change how they look.
    if (mask_) {
        --mask_->maskedBy_;
        mask_->invalidate();
    }
    mask_ = std::move(mask);
    if (mask_) {
        // A count rather than a flag, since one element can mask several others and must stay
        // hidden until the last lets go.
        ++mask_->maskedBy_;
        mask_->invalidate();
    }
    invalidate();
}

bool Element::shapeContains(Point stagePoint) const
{
    // Only the shape counts here: visibility, mouseEnabled_ and a mask of its own are not looked
    // at.
    const Point local = globalToLocal(stagePoint);
    return hasGraphicsShape() ? graphicsContain(local) : localBounds().contains(local);
}

bool Element::graphicsContain(Point) const
{
    return false;
}

void Element::setCacheAsBitmap(bool on)
{
    if (on == cacheAsBitmap_) return;
    cacheAsBitmap_ = on;
    invalidate();
}

ListenerId Element::on(EventType type, Listener listener)
{
    const ListenerId id = nextListenerId++;
    listeners_.push_back({id, type, std::move(listener)});
    return id;
}

void Element::off(ListenerId id)
{
    std::erase_if(listeners_, [id](const Slot& s) { return s.id == id; });
}

void Element::offAll(EventType type)
{
    std::erase_if(listeners_, [type](const Slot& s) { return s.type == type; });
}

bool Element::hasListener(EventType type) const
{
    return std::any_of(listeners_.begin(), listeners_.end(), [type](const Slot& s) { return s.type == type; });
}

void Element::dispatch(Event& event, bool bubbles)
{
    if (!event.target) event.target = this;
    // The path is fixed before any listener runs, and each element on it is kept alive, so
    // listeners may remove or re-parent elements (themselves included) while it runs.
    std::vector<std::pair<Element*, std::shared_ptr<Element>>> path;
    // lock() yields null for an element no shared_ptr owns, so the raw pointer travels beside it.
    for (Element* e = this; e; e = bubbles ? e->parent_ : nullptr) path.emplace_back(e, e->weak_from_this().lock());
    for (auto& [element, keep] : path) {
        // Ids are collected first because listeners may add or remove slots while they run. One
        // added now waits for the next dispatch.
        std::vector<ListenerId> ids;
        for (const Slot& s : element->listeners_)
            if (s.type == event.type) ids.push_back(s.id);
        event.currentTarget = element;
        for (ListenerId id : ids) {
            // A listener removed by an earlier one in this dispatch does not run.
            auto it = std::find_if(element->listeners_.begin(), element->listeners_.end(),
                                   [id](const Slot& s) { return s.id == id; });
            if (it == element->listeners_.end()) continue;
            // The copy keeps the function alive if the listener removes its own slot while
            // running.
            Listener copy = it->listener;
            copy(event);
        }
        // Checked after the whole element is done, so stopPropagation() spares the ancestors but
        // not this element's other listeners.
        if (event.propagationStopped) break;
    }
}

void Element::emit(EventType type, bool bubbles)
{
    Event e{type};
    dispatch(e, bubbles);
}

bool Element::admitsPointer(Point stagePoint, Point& local) const
{
    if (!visible_ || isMask()) return false;
    // Tested with the stage point because the mask may sit elsewhere in the tree, with its own
    // transform.
    if (mask_ && !mask_->shapeContains(stagePoint)) return false;
    local = globalToLocal(stagePoint);
    return true;
}

Element* Element::hitTest(Point stagePoint)
{
    Point local;
    if (!admitsPointer(stagePoint, local) || !mouseEnabled_) return nullptr;
    return hitsOwnShape(local) ? this : nullptr;
}

bool Element::hitsOwnShape(Point localPoint) const
{
    return localBounds().contains(localPoint);
}

void Element::invalidate()
{
    // Must come first: it sets the new revision_ that the next line copies.
    subtreeChanged();
    ownRevision_ = revision_;
}

void Element::subtreeChanged()
{
    const std::uint64_t r = ++lastRevision;
    for (Element* e = this; e; e = e->parent_) e->revision_ = r;
}

void Element::placementChanged()
{
    // The element's own bitmap stays valid when it only moves, so the new revision starts at the
    // parent.
    if (parent_) parent_->subtreeChanged();
}

void Element::enteredStage()
{
    // Stamped before the event goes out, so the element already counts as announced while its
    // listeners run.
    announced_ = ++lastAnnouncement;
    emit(EventType::Added, false);
}

void Element::leftStage()
{
    announced_ = 0;
    emit(EventType::Removed, false);
}

}  // namespace platform
