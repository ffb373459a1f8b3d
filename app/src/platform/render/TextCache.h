#pragma once
// Text fields painted once into bitmaps and reused while they only move. Private to platform/
// (it includes Qt).
//
// A field is kept in bands of device rows, and only the bands in view are painted and kept, so
// a long text scrolled through a small window costs a few bands, never one bitmap of its whole
// length. The bitmaps are keyed by the field's revision and its device scale and rotation; a
// field that moves by whole pixels looks exactly as if painted directly, a fractional move
// shifts it by at most half a pixel.

#include "platform/display/Geometry.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class Element;
class TextField;

class TextCache {
public:
    // Draws the field through `painter` (device coordinates: its transform is replaced) inside
    // `clip`, a device rectangle holding the painter's clip. False when the field is better
    // painted directly: too wide for a bitmap, not shared-owned, or changing every frame.
    bool draw(QPainter& painter, const TextField& field, const Transform& device, double alpha, const Rect& clip,
              std::uint64_t frame);
    // Drops the bitmaps of fields gone or not drawn in the last `keepUnused` frames.
    void purge(std::uint64_t frame, std::uint64_t keepUnused);

    std::uint64_t bandPaints() const { return bandPaints_; }
    std::uint64_t linesPainted() const { return linesPainted_; }

private:
    struct Entry {
        std::weak_ptr<const Element> owner;
        std::uint64_t revision = 0;
        Transform linear;
        std::uint64_t keyedInFrame = 0;
        std::uint64_t usedInFrame = 0;
        // Where the bitmaps start relative to the field's whole-pixel position, and the
        // fractional position they were painted at.
        Point origin, fraction;
        int width = 0, height = 0;
        std::vector<QImage> bands;  // null: not painted or dropped
    };

    static bool rekey(Entry& entry, const TextField& field, const Transform& device, std::uint64_t frame);
    QImage paintBand(const Entry& entry, const TextField& field, int band, QPainter::RenderHints hints);

    std::unordered_map<const TextField*, Entry> entries_;
    std::uint64_t bandPaints_ = 0;
    std::uint64_t linesPainted_ = 0;
};

}  // namespace platform
