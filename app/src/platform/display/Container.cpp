/*
 * Keeps an ordered list of child elements and tells their subtrees when they enter or leave the
 * stage. Children are owned by shared pointer and point back through a raw parent_, so inserting
 * and detaching set both sides before subtreeChanged(). Entering is announced once the child is
 * linked, leaving while it still is. Listeners may change the tree during either, so the walks use
 * copies and check parent_, announced_ and onStage() for each child.
 */
#include "platform/display/Container.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

Container::Container() = default;

Container::~Container()
{
    // Children held elsewhere outlive the container, so their raw back pointer is cleared; nothing
    // is announced here.
    for (const ElementPtr& c : children_) c->parent_ = nullptr;
}

ElementPtr Container::addChild(ElementPtr child)
{
    return addChildAt(std::move(child), children_.size());
}

ElementPtr Container::addChildAt(ElementPtr child, std::size_t index)
{
    if (!child) return child;
    for (const Element* e = this; e; e = e->parent())
        if (e == child.get())
            throw std::logic_error("an element cannot be added to itself or to one of its descendants");
    if (child->parent_ == this) {
        // Already ours: only the order changes, without stage news. The child itself is counted,
        // so the last slot is size - 1.
        setChildIndex(child.get(), std::min(index, children_.size() - 1));
        return child;
    }
    if (child->parent_) child->parent_->removeChild(child.get());
    // A Removed listener of the old parent's subtree may have placed the child elsewhere.
    if (child->parent_) return child;
    // Clamped only now, since listeners run by the removal above may have shortened this list.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->parent_ = this;
    subtreeChanged();
    if (onStage()) child->enteredStage();
    return child;
}

void Container::removeChild(Element* child)
{
    if (indexOf(child) < 0) return;
    // Keeps the child alive through its listeners and detach(), which may drop the last other
    // reference.
    ElementPtr keep = childPtr(child);
    // Removed runs while the subtree is still on the stage, so listeners can reach it; a
    // listener that removes the same element again does not repeat it.
    if (child->announced_ > announced_ && onStage()) child->leftStage();
    detach(child);
}

void Container::detach(Element* child)
{
    const int i = indexOf(child);
    if (i < 0) return;
    children_.erase(children_.begin() + i);
    child->parent_ = nullptr;
    subtreeChanged();
}

void Container::removeChildren()
{
    // A copy, as each removal edits children_; a child that a listener already took out is skipped
    // by removeChild().
    const std::vector<ElementPtr> copy = children_;
    for (const ElementPtr& c : copy) removeChild(c.get());
}

Element* Container::childAt(std::size_t index) const
{
    return index < children_.size() ? children_[index].get() : nullptr;
}

ElementPtr Container::childPtr(const Element* child) const
{
    const int i = indexOf(child);
    return i < 0 ? nullptr : children_[static_cast<std::size_t>(i)];
}

int Container::indexOf(const Element* child) const
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

void Container::setChildIndex(Element* child, std::size_t index)
{
    const int from = indexOf(child);
    if (from < 0) return;
    index = std::min(index, children_.size() - 1);
    if (static_cast<std::size_t>(from) == index) return;
    // The index is the final position: moving A to 2 in A, B, C leaves B, C and then gives B, C,
    // A.
    ElementPtr keep = children_[static_cast<std::size_t>(from)];
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    subtreeChanged();
}

Element* Container::childByName(std::string_view name) const
{
    for (const ElementPtr& c : children_)
        if (c->name() == name) return c.get();
    return nullptr;
}

Rect Container::localBounds() const
{
    Rect r = graphics_.bounds();
    // Empty graphics add no box of their own: with a single child spanning x 100 to 150, the
    // result starts at 100.
    bool any = !graphics_.empty();
    for (const ElementPtr& c : children_) {
        const Rect b = c->transform().mapRect(c->localBounds());
        r = any ? r.united(b) : b;
        any = true;
    }
    return r;
}

Element* Container::hitTest(Point stagePoint)
{
    Point local;
    if (!admitsPointer(stagePoint, local)) return nullptr;
    // Later children lie on top, so the search runs backwards and our own graphics come last. With
    // mouseChildren_ off, a child's hit counts as ours if mouseEnabled().
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        Element* hit = (*it)->hitTest(stagePoint);
        if (!hit) continue;
        if (mouseChildren_) return hit;
        if (mouseEnabled()) return this;
    }
    return mouseEnabled() && graphics_.hits(local) ? this : nullptr;
}

// Children that a listener added meanwhile were announced by addChild (their stamps are newer
// than ours), and those it removed are no longer ours: each child hears the news once.
void Container::enteredStage()
{
    Element::enteredStage();
    const std::uint64_t mine = announced_;
    const std::vector<ElementPtr> copy = children_;
    for (const ElementPtr& c : copy)
        if (c->parent_ == this && c->announced_ < mine && onStage()) c->enteredStage();
}

void Container::leftStage()
{
    // Read before the base call, unlike in enteredStage(), so that children are compared with the
    // stamp from our entry.
    const std::uint64_t mine = announced_;
    Element::leftStage();
    const std::vector<ElementPtr> copy = children_;
    for (const ElementPtr& c : copy)
        if (c->parent_ == this && c->announced_ > mine && onStage()) c->leftStage();
}

bool Container::hasGraphicsShape() const
{
    return !graphics_.empty() ||
           std::any_of(children_.begin(), children_.end(), [](const ElementPtr& c) { return c->hasGraphicsShape(); });
}

bool Container::graphicsContain(Point localPoint) const
{
    if (graphics_.hits(localPoint)) return true;
    return std::any_of(children_.begin(), children_.end(), [&](const ElementPtr& c) {
        // Undoes the child's transform: for a child shifted by 10 in x, our x of 15 is its 5.
        return c->graphicsContain(c->transform().inverted().map(localPoint));
    });
}

Element* Shape::hitTest(Point stagePoint)
{
    Point local;
    if (!admitsPointer(stagePoint, local) || !mouseEnabled()) return nullptr;
    return graphics_.hits(local) ? this : nullptr;
}

}  // namespace platform
