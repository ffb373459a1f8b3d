#pragma once

#include "platform/display/Container.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A layout's misuse: a part or look the code asks for that the layout does not have.
class LayoutError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A container built from the layout library, with numbered looks 1..n. Children outside any
// look are always present; the children of the current look sit above them. Every look's
// children are built once and kept, so references stay valid across look changes.
class Symbol : public Container {
public:
    Symbol();
    ~Symbol() override;

    const std::string& symbolName() const { return symbolName_; }
    int currentLook() const { return look_; }
    int lookCount() const { return static_cast<int>(looks_.size()); }
    void gotoLook(int n);  // 1-based; an unknown look throws LayoutError

    // A part by name or path ("msgContainer/txtTitle") in the current look; throws LayoutError
    // naming the symbol, the look and the part when it is missing or of another type.
    Element& part(std::string_view path);
    template <class T>
    T& part(std::string_view path)
    {
        Element& e = part(path);
        if (auto* t = dynamic_cast<T*>(&e)) return *t;
        throw LayoutError(describeMissing(path, "of the expected type"));
    }
    Element* findPart(std::string_view path);  // nullptr when absent
    std::shared_ptr<Element> partPtr(std::string_view path);

    // Called by the layout library once all looks and children are built (class bindings
    // look up their parts here).
    virtual void built() {}

    // Used by the layout library.
    void setSymbolName(std::string name) { symbolName_ = std::move(name); }
    void addLook(std::vector<ElementPtr> children);

    // Design size from the layout (width/height attributes), before any scaling.
    double designWidth() const { return designWidth_; }
    double designHeight() const { return designHeight_; }
    void setDesignSize(double w, double h)
    {
        designWidth_ = w;
        designHeight_ = h;
    }

private:
    std::string describeMissing(std::string_view path, std::string_view what) const;
    std::string symbolName_;
    std::vector<std::vector<ElementPtr>> looks_;
    int look_ = 0;
    double designWidth_ = 0, designHeight_ = 0;
};

using SymbolPtr = std::shared_ptr<Symbol>;

}  // namespace platform
