#pragma once

#include "platform/Image.h"
#include "platform/display/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Stage;

// Paints the display list into a frame image (QPainter underneath). Only what changed since
// the last frame is painted again (see DamageTracker); a frame where nothing did paints
// nothing. Subtrees with
// cacheAsBitmap are painted once and reused until their revision changes (or a mask outside
// them that clips inside them changes); text fields keep bitmaps of their own. What lies
// outside the frame or its masks' clip is not painted.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The frame: opaque pixels of the stage's size, valid until the next render(). A frame
    // image kept by the caller is never drawn over; the next render() starts a new one.
    const Image& render(Stage& stage);
    static bool savePng(const Image& image, const std::string& path);

    // The next render() paints the whole frame, as the first one does.
    void repaintAll();
    // The device-pixel rectangles the last render() painted; none when nothing had changed.
    const std::vector<Rect>& lastPainted() const;
    // How many times a cached subtree was painted into its bitmap (not reused) so far.
    std::uint64_t cachePaints() const;
    // How many lines of text were painted so far, directly or into the bitmaps kept for text
    // fields: lines out of sight are not, nor are those of a field that only moved.
    std::uint64_t textLinesPainted() const;
    // How many pictures the renderer keeps a converted copy of: opaque ones (decoded JPEGs) it
    // draws from their own pixels.
    std::size_t pictureCopies() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
