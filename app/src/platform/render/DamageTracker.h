#pragma once

#include "platform/display/Geometry.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class Element;

// What changed on screen since the last frame, as device-pixel rectangles. It remembers where
// each element was drawn (its place, alpha and the area its subtree covers) and, at the next
// frame, walks only the subtrees whose revision moved: an element whose own look or place
// changed damages its old and its new area, a child added or removed damages its own area, and
// hidden subtrees damage nothing while they stay hidden. Areas are conservative (element bounds
// with an antialiasing margin), so repainting them gives the same pixels as a whole frame.
class DamageTracker {
public:
    // The rectangles to repaint on `root`'s frame of that size; empty when nothing visible
    // changed. The first call, and any after forget(), gives the whole frame.
    std::vector<Rect> collect(const Element& root, double width, double height);
    // Forgets what was drawn, so the next collect() repaints everything.
    void forget();

private:
    struct Record {
        std::uint64_t revision = 0;
        std::uint64_t ownRevision = 0;
        Transform device;
        double alpha = 0;
        bool drawn = false;
        Rect area;  // device pixels the subtree may have painted, within the frame
        std::vector<const Element*> children;
        std::uint64_t pass = 0;
    };
    // A masked element's pixels change when its mask does, wherever the mask sits.
    struct MaskWatch {
        std::weak_ptr<const Element> mask;
        std::uint64_t revision = 0;
        Transform global;
    };

    void visit(const Element& e, const Transform& parentDevice, double parentAlpha, bool parentDrawn);
    void visitChildren(const Element& e, Record& r);
    const Rect& record(const Element& e, const Transform& parentDevice, double parentAlpha, bool parentDrawn);
    // Drops the records of a subtree no longer drawn there; `damaged`: its area is repainted.
    void forgetSubtree(const Element* e, bool damaged);
    void checkMasks();
    static MaskWatch watch(const Element& mask);
    void damage(const Rect& r);
    Rect ownArea(const Element& e, const Transform& device) const;

    std::unordered_map<const Element*, Record> records_;
    std::unordered_map<const Element*, MaskWatch> masks_;
    std::vector<Rect> damage_;
    Rect frame_;
    std::uint64_t pass_ = 0;
    bool whole_ = true;
};

}  // namespace platform
