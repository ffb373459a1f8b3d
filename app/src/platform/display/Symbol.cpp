/*
 * Holds prebuilt groups of children and swaps one group at a time into the container, while name
 * paths are resolved against whatever is attached at that moment. Groups are added first and then
 * chosen by number; until a first choice none of them is a child. The throwing and the
 * pointer-returning lookups share one path walk and differ in how they report a miss.
 */
#include "platform/display/Symbol.h"

#include <algorithm>

namespace platform {

Symbol::Symbol() = default;
Symbol::~Symbol() = default;

void Symbol::addLook(std::vector<ElementPtr> children)
{
    looks_.push_back(std::move(children));
}

void Symbol::gotoLook(int n)
{
    // Checked before anything is touched, so a refused number leaves the current look in place.
    if (n < 1 || n > lookCount())
        throw LayoutError("layout symbol '" + symbolName_ + "' has no look " + std::to_string(n) + " (it has " +
                          std::to_string(lookCount()) + ")");
    if (n == look_) return;
    // The new look takes the place of the old one, above the children every look shares.
    std::size_t at = numChildren();
    if (look_ > 0) {
        const auto& old = looks_[static_cast<std::size_t>(look_ - 1)];
        if (!old.empty() && indexOf(old.front().get()) >= 0) at = static_cast<std::size_t>(indexOf(old.front().get()));
        for (const ElementPtr& c : old)
            if (c->parent() == this) removeChild(c.get());
    }
    look_ = n;
    // Needed when the old look's first child sits elsewhere: with 2 shared and 2 remaining old
    // children, at starts as 4 and must drop to 2 after the removals.
    at = std::min(at, numChildren());
    for (const ElementPtr& c : looks_[static_cast<std::size_t>(n - 1)]) addChildAt(c, at++);
}

// Each name before the last must lead to a container. An empty path gives nullptr, not the symbol
// itself.
Element* Symbol::findPart(std::string_view path)
{
    Element* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        auto* container = dynamic_cast<Container*>(current);
        current = container ? container->childByName(name) : nullptr;
        if (!current) return nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return current == this ? nullptr : current;
}

Element& Symbol::part(std::string_view path)
{
    if (Element* e = findPart(path)) return *e;
    throw LayoutError(describeMissing(path, ""));
}

std::shared_ptr<Element> Symbol::partPtr(std::string_view path)
{
    Element* e = findPart(path);
    return e && e->parent() ? e->parent()->childPtr(e) : nullptr;
}

std::string Symbol::describeMissing(std::string_view path, std::string_view what) const
{
    std::string s = "layout symbol '" + symbolName_ + "'";
    if (look_ > 0) s += ", look " + std::to_string(look_);
    s += ": no part '" + std::string(path) + "'";
    if (!what.empty()) s += " " + std::string(what);
    return s;
}

}  // namespace platform
