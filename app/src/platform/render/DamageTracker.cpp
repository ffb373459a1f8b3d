/*
 * Works out which rectangles of the frame must be repainted by comparing the element tree with the
 * records of the previous collect(). visit() walks down through unchanged elements and stops at
 * subtrees whose revision is the same; record() takes over where an element is new, changed or
 * moved, damaging its old area and storing the new one. A record's area covers its whole subtree,
 * and its pass number tells whether it was already renewed in this collect(). The damage is
 * clipped to the frame and merged into rectangles that do not overlap.
 */
#include "platform/render/DamageTracker.h"

#include "platform/display/Container.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace platform {

namespace {

// Antialiasing, pixel-snapped lines and cached bitmaps placed on whole pixels reach a little
// past an element's geometry.
constexpr double inkMargin = 3;
// Past this many separate rectangles one covering them all paints about as fast.
constexpr std::size_t maxRects = 16;

// Exact comparison: the smallest difference costs a redraw, never a stale picture.
bool same(const Transform& p, const Transform& q)
{
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}

bool drawnAt(const Element& e, bool parentDrawn, double alpha, const Transform& device)
{
    return parentDrawn && e.visible() && !e.isMask() && alpha > 0 && device.invertible();
}

Rect wholePixels(const Rect& r)
{
    const double x = std::floor(r.x), y = std::floor(r.y);
    return {x, y, std::ceil(r.right()) - x, std::ceil(r.bottom()) - y};
}

// No two rectangles in out intersect. Along one axis, with 0 to 10 and 20 to 30 in it, a new 5 to
// 25 first grows to 0 to 25, then takes in the second and becomes 0 to 30.
std::vector<Rect> merged(const std::vector<Rect>& rects)
{
    std::vector<Rect> out;
    for (Rect r : rects) {
        for (auto it = out.begin(); it != out.end();) {
            if (it->intersects(r)) {
                r = r.united(*it);
                out.erase(it);
                it = out.begin();  // the larger rectangle may now reach others
            } else {
                ++it;
            }
        }
        out.push_back(r);
    }
    if (out.size() <= maxRects) return out;
    Rect all = out.front();
    for (const Rect& r : out) all = all.united(r);
    return {all};
}

}  // namespace

void DamageTracker::forget()
{
    whole_ = true;
}

std::vector<Rect> DamageTracker::collect(const Element& root, double width, double height)
{
    const Rect frame{0, 0, width, height};
    if (frame.width != frame_.width || frame.height != frame_.height) whole_ = true;
    frame_ = frame;
    ++pass_;
    damage_.clear();
    if (whole_) {
        records_.clear();
        masks_.clear();
        record(root, Transform{}, 1.0, true);
        whole_ = false;
        return {frame};
    }
    // Masks go first, while the records still hold the areas of the last frame.
    checkMasks();
    visit(root, Transform{}, 1.0, true);
    return merged(damage_);
}

void DamageTracker::visit(const Element& e, const Transform& parentDevice, double parentAlpha, bool parentDrawn)
{
    const auto it = records_.find(&e);
    const Transform device = e.transform().then(parentDevice);
    const double alpha = parentAlpha * e.alpha();
    const bool drawn = drawnAt(e, parentDrawn, alpha, device);
    // An element that was undrawn and stays so may move or fade without counting as changed.
    const bool samePlace = it != records_.end() && drawn == it->second.drawn &&
                           (!drawn || (alpha == it->second.alpha && same(device, it->second.device)));
    if (!samePlace || e.ownRevision() != it->second.ownRevision) {
        damage(record(e, parentDevice, parentAlpha, parentDrawn));
        return;
    }
    Record& r = it->second;
    r.pass = pass_;
    if (r.revision == e.revision()) return;  // nothing inside changed either
    r.revision = e.revision();
    if (drawn) visitChildren(e, r);
}

void DamageTracker::visitChildren(const Element& e, Record& r)
{
    const auto* c = dynamic_cast<const Container*>(&e);
    if (!c) return;
    std::vector<const Element*> now;
    now.reserve(c->children().size());
    for (const ElementPtr& child : c->children()) now.push_back(child.get());
    // Children that stay, in the same order, are compared one by one; the rest are redrawn.
    const std::unordered_set<const Element*> before(r.children.begin(), r.children.end());
    bool reordered = false;
    if (now != r.children) {
        const std::unordered_set<const Element*> after(now.begin(), now.end());
        for (const Element* old : r.children)
            if (!after.count(old)) forgetSubtree(old, true);
        std::vector<const Element*> keptBefore, keptAfter;
        std::copy_if(r.children.begin(), r.children.end(), std::back_inserter(keptBefore),
                     [&](const Element* p) { return after.count(p) > 0; });
        std::copy_if(now.begin(), now.end(), std::back_inserter(keptAfter),
                     [&](const Element* p) { return before.count(p) > 0; });
        // From A, B, C to A, C, D the kept children read A, C both times, so B's old area and D
        // are damaged and the others only compared. A change to C, A counts as reordered, and both
        // are recorded again.
        reordered = keptBefore != keptAfter;
    }
    Rect area = ownArea(e, r.device);
    for (const ElementPtr& child : c->children()) {
        if (reordered || !before.count(child.get()))
            damage(record(*child, r.device, r.alpha, true));
        else
            visit(*child, r.device, r.alpha, true);
        area = area.united(records_[child.get()].area);
    }
    r.children = std::move(now);
    r.area = area;
}

// Stores the subtree as it is drawn now and returns its new area for the caller to damage or unite
// with its own.
const Rect& DamageTracker::record(const Element& e, const Transform& parentDevice, double parentAlpha, bool parentDrawn)
{
    // What it drew before goes (unless this frame already drew it elsewhere).
    if (const auto old = records_.find(&e); old != records_.end() && old->second.pass != pass_) {
        damage(old->second.area);
        for (const Element* child : old->second.children) forgetSubtree(child, false);
    }
    // The reference is held while the children insert their records below, so the map must not
    // move its entries on insertion.
    Record& r = records_[&e];
    r = Record{e.revision(), e.ownRevision(), e.transform().then(parentDevice), parentAlpha * e.alpha(), false, {}, {},
               pass_};
    r.drawn = drawnAt(e, parentDrawn, r.alpha, r.device);
    masks_.erase(&e);
    // An undrawn element keeps an empty area and no list of children; they are recorded when it
    // appears.
    if (!r.drawn) return r.area;
    if (e.mask()) masks_[&e] = watch(*e.mask());
    Rect area = ownArea(e, r.device);
    if (const auto* c = dynamic_cast<const Container*>(&e)) {
        r.children.reserve(c->children().size());
        for (const ElementPtr& child : c->children()) {
            r.children.push_back(child.get());
            area = area.united(record(*child, r.device, r.alpha, true));
        }
    }
    r.area = area;
    return r.area;
}

void DamageTracker::forgetSubtree(const Element* e, bool damaged)
{
    // Only the key is used: the element may be gone.
    const auto it = records_.find(e);
    // A record of this pass belongs to an element already recorded under another parent, so it
    // stays.
    if (it == records_.end() || it->second.pass == pass_) return;
    if (damaged) damage(it->second.area);
    // The children need no damage of their own: their areas lie within this one.
    for (const Element* child : it->second.children) forgetSubtree(child, false);
    masks_.erase(e);
    records_.erase(e);
}

DamageTracker::MaskWatch DamageTracker::watch(const Element& mask)
{
    return {mask.weak_from_this(), mask.revision(), mask.globalTransform()};
}

// A mask is not drawn itself, so visit() finds no damage when it changes or moves; the elements it
// masks are repainted from here.
void DamageTracker::checkMasks()
{
    for (auto it = masks_.begin(); it != masks_.end();) {
        const auto mask = it->second.mask.lock();
        if (mask && mask->revision() == it->second.revision && same(mask->globalTransform(), it->second.global)) {
            ++it;
            continue;
        }
        // The masked subtree's area holds everything it can show, through any mask.
        if (const auto r = records_.find(it->first); r != records_.end()) damage(r->second.area);
        if (!mask) {
            it = masks_.erase(it);
            continue;
        }
        it->second = watch(*mask);
        ++it;
    }
}

void DamageTracker::damage(const Rect& r)
{
    // Rounded outwards, so a span from 1.2 to 3.5 covers 1 to 4.
    const Rect d = wholePixels(r).intersected(frame_);
    if (!d.isEmpty()) damage_.push_back(d);
}

Rect DamageTracker::ownArea(const Element& e, const Transform& device) const
{
    if (!e.parent()) return frame_;  // the root draws the background
    Rect local;
    if (const auto* c = dynamic_cast<const Container*>(&e))
        local = c->graphics().bounds();
    else
        local = e.localBounds();
    // Leaves before the margin is added, which would give an element without content an area.
    if (local.isEmpty()) return {};
    return device.mapRect(local).adjusted(inkMargin).intersected(frame_);
}

}  // namespace platform
