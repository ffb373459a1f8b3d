#pragma once

#include "platform/display/Element.h"
#include "platform/display/Graphics.h"

#include <string_view>
#include <vector>

namespace platform {

// An ordered list of children drawn bottom to top, above the container's own graphics.
class Container : public Element {
public:
    Container();
    ~Container() override;

    Graphics& graphics()
    {
        invalidate();
        return graphics_;
    }
    const Graphics& graphics() const { return graphics_; }

    // Adding an element that has a parent moves it. Returns the child.
    ElementPtr addChild(ElementPtr child);
    ElementPtr addChildAt(ElementPtr child, std::size_t index);
    void removeChild(Element* child);
    void removeChildren();
    std::size_t numChildren() const { return children_.size(); }
    Element* childAt(std::size_t index) const;
    ElementPtr childPtr(const Element* child) const;
    int indexOf(const Element* child) const;  // -1 when not a child
    void setChildIndex(Element* child, std::size_t index);
    const std::vector<ElementPtr>& children() const { return children_; }
    // The first direct child with that name, or nullptr.
    Element* childByName(std::string_view name) const;

    // Whether children take the pointer at all.
    bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool on) { mouseChildren_ = on; }

    Rect localBounds() const override;
    Element* hitTest(Point stagePoint) override;

protected:
    void enteredStage() override;
    void leftStage() override;
    bool hasGraphicsShape() const override;
    bool graphicsContain(Point localPoint) const override;

private:
    void detach(Element* child);
    Graphics graphics_;
    std::vector<ElementPtr> children_;
    bool mouseChildren_ = true;
};

using ContainerPtr = std::shared_ptr<Container>;

// A leaf with vector graphics.
class Shape : public Element {
public:
    Graphics& graphics()
    {
        invalidate();
        return graphics_;
    }
    const Graphics& graphics() const { return graphics_; }
    Rect localBounds() const override { return graphics_.bounds(); }
    Element* hitTest(Point stagePoint) override;

protected:
    bool hasGraphicsShape() const override { return !graphics_.empty(); }
    bool graphicsContain(Point localPoint) const override { return graphics_.hits(localPoint); }

private:
    Graphics graphics_;
};

}  // namespace platform
