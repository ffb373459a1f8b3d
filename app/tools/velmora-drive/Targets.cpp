/*
 * Turns a written target into elements of the stage, and describes what the stage shows as text or
 * as a hash. Searching, dumping and fingerprinting share one walk, so they agree on which elements
 * count as visible and on their order. A search builds a test from the target, collects the
 * elements that pass and reverses them, because the walk goes from bottom to top. Nothing is kept
 * between calls, and the pointers handed out do not own their elements.
 */
#include "Targets.h"

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/display/Symbol.h"
#include "platform/display/TextField.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

namespace targets {

namespace {

using platform::Element;

// Elements in paint order (bottom first), skipping invisible subtrees.
void walkVisible(Element& e, const std::function<void(Element&)>& visit)
{
    // Returning here cuts off the whole subtree, so a child that is itself marked visible is not
    // visited under a hidden parent.
    if (!e.visible()) return;
    visit(e);
    if (auto* c = dynamic_cast<platform::Container*>(&e))
        for (const auto& child : c->children()) walkVisible(*child, visit);
}

bool pathMatches(const Element& e, const std::vector<std::string>& segments)
{
    if (segments.empty() || e.name() != segments.back()) return false;
    // Earlier segments name ancestors, in order, not necessarily direct parents.
    auto seg = segments.rbegin() + 1;
    // Climbs from the parent and moves to the next segment at each name that fits. With a/b/c on
    // the stage, "a/c" matches c: b is passed over, a uses up the last segment. Segments left over
    // at the root mean no match.
    for (const Element* a = e.parent(); a && seg != segments.rend(); a = a->parent())
        if (a->name() == *seg) ++seg;
    return seg == segments.rend();
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is pushed too. Empty pieces are kept, and
    // an empty string gives one empty piece, so the result is never empty.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

std::string kindOf(const Element& e)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence free as the deleter. If it fails, the raw
    // type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string kind = status == 0 && name ? name.get() : typeid(e).name();
    if (kind.rfind("platform::", 0) == 0) kind = kind.substr(10);
    return kind;
}

std::string pathOf(const Element& e)
{
    std::string path;
    // Stops at the element without a parent, so the root is left out of the path and a path that
    // stays empty stands for the root itself.
    for (const Element* a = &e; a && a->parent(); a = a->parent())
        path = (a->name().empty() ? std::string("_") : a->name()) + (path.empty() ? "" : "/" + path);
    return path.empty() ? "stage" : path;
}

}  // namespace

bool effectivelyVisible(const Element& element)
{
    for (const Element* a = &element; a; a = a->parent())
        if (!a->visible()) return false;
    return element.onStage();
}

// Hidden children are skipped at each level, but the element passed in is not checked itself.
// Empty texts add no space: children showing "Sign", "" and "in" give "Sign in".
std::string shownText(const Element& element)
{
    if (auto* t = dynamic_cast<const platform::TextField*>(&element)) return t->displayedText();
    std::string out;
    if (auto* c = dynamic_cast<const platform::Container*>(&element))
        for (const auto& child : c->children()) {
            if (!child->visible()) continue;
            const std::string text = shownText(*child);
            if (!text.empty()) out += (out.empty() ? "" : " ") + text;
        }
    return out;
}

std::vector<Element*> matches(platform::Stage& stage, const std::string& target)
{
    std::string spec = target;
    std::size_t k = 0;
    // Only a '#' followed by digits up to the end is an index: "btn#2" becomes "btn" with k = 2,
    // while "btn#b" stays a plain name.
    if (const auto hash = spec.rfind('#'); hash != std::string::npos && hash + 1 < spec.size() &&
                                           spec.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        k = std::stoul(spec.substr(hash + 1));
        spec = spec.substr(0, hash);
    }
    std::function<bool(const Element&)> test;
    // A caption must equal the displayed text exactly and is not split, so it may contain '/'.
    if (spec.rfind("text:", 0) == 0) {
        const std::string caption = spec.substr(5);
        test = [caption](const Element& e) {
            auto* t = dynamic_cast<const platform::TextField*>(&e);
            return t && t->displayedText() == caption;
        };
    } else {
        const auto segments = split(spec, '/');
        test = [segments](const Element& e) { return pathMatches(e, segments); };
    }
    std::vector<Element*> found;
    walkVisible(stage, [&](Element& e) {
        if (test(e)) found.push_back(&e);
    });
    std::reverse(found.begin(), found.end());  // topmost first
    // k counts from 1 in topmost-first order. Past the last match the result is empty, which
    // Driver::resolve reports as no match; "#0" acts like no index.
    if (k > 0) {
        if (k > found.size()) return {};
        return {found[k - 1]};
    }
    return found;
}

void dump(platform::Stage& stage, std::ostream& out)
{
    walkVisible(stage, [&](Element& e) {
        const auto b = e.boundsIn(nullptr);
        char geometry[128];
        std::snprintf(geometry, sizeof geometry, "%.0f %.0f %.0f %.0f", b.x, b.y, b.width, b.height);
        out << pathOf(e) << "  " << kindOf(e) << "  visible " << (e.visible() ? 1 : 0) << "  alpha " << e.alpha()
            << "  " << geometry;
        if (auto* s = dynamic_cast<platform::Symbol*>(&e); s && s->lookCount() > 1)
            out << "  look " << s->currentLook();
        if (auto* t = dynamic_cast<platform::TextField*>(&e); t && !t->text().empty())
            out << "  \"" << t->displayedText() << '"';
        out << '\n';
    });
}

// Driver::settle compares these values between frames. Only the properties mixed in below count,
// so a change to anything else on a visible element goes unnoticed there.
std::size_t fingerprint(platform::Stage& stage)
{
    std::size_t h = 0;
    // The shifts make the result depend on order, so two different siblings trading places in the
    // paint order change it even though the same values are mixed.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    walkVisible(stage, [&](Element& e) {
        for (double v : {e.x(), e.y(), e.scaleX(), e.scaleY(), e.alpha(), e.rotation()}) mix(std::hash<double>{}(v));
        if (auto* t = dynamic_cast<platform::TextField*>(&e)) mix(std::hash<std::string>{}(t->text()));
        if (auto* s = dynamic_cast<platform::Symbol*>(&e)) mix(static_cast<std::size_t>(s->currentLook()));
    });
    return h;
}

}  // namespace targets
