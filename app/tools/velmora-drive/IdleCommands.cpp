// The commands of velmora-drive that check what frames paint: a frame painted only where it
// changed equals one painted whole, and an idle screen changes nothing and paints nothing.
#include "Driver.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/render/Renderer.h"

#include <cstdint>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

using platform::Element;

int frameCount(const std::string& text, int fallback)
{
    return text.empty() ? fallback : positiveNumber(text, "frame count");
}

struct Painted {
    std::size_t rects = 0;
    double pixels = 0;
    std::string first;  // the first rectangle painted, as "x,y wxh"
};

// One frame ticked and painted; adds what it painted.
void paintedFrame(Driver& d, Painted& total)
{
    d.frames(1);
    d.host().render();
    for (const platform::Rect& r : d.host().renderer().lastPainted()) {
        if (total.first.empty()) {
            std::ostringstream s;
            s << r.x << ',' << r.y << ' ' << r.width << 'x' << r.height;
            total.first = s.str();
        }
        ++total.rects;
        total.pixels += r.width * r.height;
    }
}

// The deepest element that changed since `revision`, as a path of names (or kinds), and how.
std::string changedPath(const Element& root, std::uint64_t revision)
{
    std::string path;
    const Element* e = &root;
    while (const auto* c = dynamic_cast<const platform::Container*>(e)) {
        const Element* next = nullptr;
        for (const platform::ElementPtr& child : c->children())
            if (child->revision() > revision) next = child.get();
        if (!next) break;
        e = next;
        path += "/" + (e->name().empty() ? std::string("(unnamed)") : e->name());
    }
    const char* how = e->ownRevision() > revision ? " (its look)" : " (a child's place, or its children)";
    return (path.empty() ? std::string("the stage") : path) + how;
}

// The frame as painted so far, change by change, against the same frame painted whole.
void expectExactFrame(Driver& d)
{
    auto& stage = d.host().stage();
    auto& renderer = d.host().renderer();
    const std::vector<std::uint32_t> painted = *renderer.render(stage).pixels;
    renderer.repaintAll();
    const platform::Image& whole = renderer.render(stage);
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < painted.size(); ++i)
        if ((*whole.pixels)[i] != painted[i] && differ++ == 0) first = i;
    if (differ == 0) return;
    const auto w = static_cast<std::size_t>(whole.width);
    throw DriveFailure("expected the frame to equal one painted whole, " + std::to_string(differ) +
                       " pixels differ, first at " + std::to_string(first % w) + "," + std::to_string(first / w));
}

const bool registered = [] {
    // painted N: N frames, each ticked and painted; prints the rectangles and pixels painted.
    Driver::registerCommand("painted", [](Driver& d, const std::string& a) {
        const int n = frameCount(a, 1);
        Painted total;
        for (int i = 0; i < n; ++i) paintedFrame(d, total);
        std::cout << "painted frames=" << n << " rects=" << total.rects << " pixels=" << total.pixels << std::endl;
    });
    // expect-idle [N]: the frame as painted so far, change by change, equals the same frame
    // painted whole; then over N frames (default 30) nothing on the stage changes, shown or
    // hidden, and nothing is painted.
    Driver::registerCommand("expect-idle", [](Driver& d, const std::string& a) {
        const int n = frameCount(a, 30);
        expectExactFrame(d);
        auto& stage = d.host().stage();
        const std::uint64_t before = stage.revision();
        Painted total;
        for (int i = 0; i < n; ++i) paintedFrame(d, total);
        if (stage.revision() != before)
            throw DriveFailure("expected an idle screen, but " + changedPath(stage, before) + " changed");
        if (total.rects > 0)
            throw DriveFailure("expected an idle screen to paint nothing, it painted " + std::to_string(total.rects) +
                               " rectangles, first " + total.first);
    });
    return true;
}();

}  // namespace
