/*
 * Paints an element tree into a 32-bit frame that persists between calls, redrawing only damaged
 * rectangles. render() returns early on an unchanged stage; otherwise it readies the buffer, asks
 * the damage tracker for rectangles and has paint() clear and redraw them. drawElement() recurses
 * through the tree, carrying device transform and alpha down, while a Pass holds the target
 * painter and visible clip. A subtree cached as a bitmap is painted through a nested Pass with its
 * own painter, so the same drawing methods serve both. The frame number stamps each cache entry on
 * use, and purge() drops old ones after drawing.
 */
#include "platform/render/Renderer.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/display/detail/TextLayout.h"
#include "platform/render/DamageTracker.h"
#include "platform/render/QtGeometry.h"
#include "platform/render/QtImage.h"
#include "platform/render/TextCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace platform {

namespace {

// The top byte of the colour is ignored; opacity comes from the separate alpha, clamped to the 0
// to 1 that setAlphaF accepts.
QColor colour(Color c, double alpha)
{
    QColor q = QColor::fromRgb(c & 0xFFFFFF);
    q.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return q;
}

Qt::PenCapStyle capOf(Graphics::Caps c)
{
    switch (c) {
        case Graphics::Caps::Square:
            return Qt::SquareCap;
        case Graphics::Caps::None:
            return Qt::FlatCap;
        case Graphics::Caps::Round:
            break;
    }
    return Qt::RoundCap;
}

QPolygonF polygonOf(const std::vector<Point>& points)
{
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points) poly << QPointF(p.x, p.y);
    return poly;
}

// Covers the filled area without the stroke. A polyline is closed like a polygon, since a fill
// needs a closed outline.
QPainterPath fillPath(const Graphics::Command& c)
{
    using K = Graphics::Command::Kind;
    QPainterPath path;
    switch (c.kind) {
        case K::Rect:
            path.addRect(toQt(c.rect));
            break;
        case K::RoundRect:
            path.addRoundedRect(toQt(c.rect), c.radius, c.radius);
            break;
        case K::Ellipse:
            path.addEllipse(toQt(c.rect));
            break;
        case K::Polygon:
        case K::Polyline:
            path.addPolygon(polygonOf(c.points));
            path.closeSubpath();
            break;
    }
    return path;
}

// The filled shape of a mask subtree in the mask's own coordinates.
QPainterPath shapePath(const Element& e)
{
    QPainterPath path;
    const Graphics* g = nullptr;
    if (auto* c = dynamic_cast<const Container*>(&e)) g = &c->graphics();
    if (auto* s = dynamic_cast<const Shape*>(&e)) g = &s->graphics();
    if (g)
        for (const auto& cmd : g->commands())
            if (cmd.filled) path.addPath(fillPath(cmd));
    // Each child's path is mapped by its own transform into this container's coordinates. The
    // transform of the outermost element is left out, so the caller has to apply it. Elements that
    // are neither containers nor shapes add nothing, which can leave the path empty.
    if (auto* c = dynamic_cast<const Container*>(&e))
        for (const ElementPtr& child : c->children()) path.addPath(toQt(child->transform()).map(shapePath(*child)));
    return path;
}

// What an element may paint, in device pixels: antialiasing and pixel-snapped lines reach a
// little past its geometry.
Rect paintedBounds(const Element& e, const Transform& device)
{
    return device.mapRect(e.localBounds()).adjusted(2);
}

// Strict: the walk starts at the parent, so an element does not count as inside itself.
bool isInside(const Element& e, const Element& root)
{
    for (const Element* p = e.parent(); p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// Where an element sits in another's coordinates.
Transform relativeTransform(const Element& e, const Element& space)
{
    // Goes from the element up to stage coordinates, then back down into the other's; then()
    // applies its left side first.
    return e.globalTransform().then(space.globalTransform().inverted());
}

// Longest side of a subtree bitmap in device pixels; anything larger is drawn directly. At four
// bytes a pixel, a full 4096 by 4096 bitmap takes 64 MB.
constexpr int maxCacheSide = 4096;
// Bitmaps not drawn for this many frames are dropped (a hidden panel keeps its cache a while).
constexpr std::uint64_t keepUnusedFrames = 120;

}  // namespace

struct Renderer::Impl {
    // A mask outside a cached subtree that clips something inside it: the bitmap holds only
    // while the mask keeps its shape and its place relative to the subtree.
    struct MaskUse {
        std::weak_ptr<const Element> mask;
        std::uint64_t revision = 0;
        // Relative to the cached subtree's root, so moving mask and subtree together keeps the
        // bitmap valid.
        Transform toRoot;
    };
    // Entries are keyed by raw element address, so the owner is kept as well: a new element
    // allocated at a dead one's address fails the comparison and gets a fresh bitmap.
    struct Cache {
        std::weak_ptr<const Element> owner;
        std::uint64_t revision = 0;
        // The device transform without its translation. A subtree that only moves reuses its
        // bitmap; one that is scaled or rotated is painted again.
        Transform linear;
        QImage image;
        // Where the bitmap's top left corner lies, in device pixels from the element's own origin.
        QPointF origin;
        std::uint64_t usedInFrame = 0;
        std::vector<MaskUse> masks;
    };
    // Keyed by the address of the pixel vector; the weak pointer reveals when that address belongs
    // to another picture, without keeping the pixels alive.
    struct Converted {
        std::weak_ptr<const std::vector<std::uint32_t>> pixels;
        QImage image;
        std::uint64_t usedInFrame = 0;
        bool copy = false;  // pixels of its own, not the picture's
    };
    // One painting pass: into the frame, or into a cached subtree's bitmap.
    struct Pass {
        QPainter& painter;
        // Identity when painting the frame. For a cached subtree it maps stage coordinates into
        // the bitmap, which clipToMask() needs because it places masks by their global transform.
        Transform stageToDevice;
        // Null when painting the frame.
        const Element* cacheRoot = nullptr;
        const TextField* focus = nullptr;
        Rect clip;  // device pixels that can still be seen: the target, narrowed by masks
        std::vector<MaskUse>* masksOutside = nullptr;  // what the cached subtree's bitmap relies on
    };

    std::shared_ptr<std::vector<std::uint32_t>> buffer;
    Image frame;
    std::unordered_map<const Element*, Cache> caches;
    std::unordered_map<const void*, Converted> bitmaps;
    TextCache texts;
    std::uint64_t directTextLines = 0;
    // Counts paint() calls, not render() calls, so frames in which nothing changed do not age the
    // caches.
    std::uint64_t frameNumber = 0;
    std::uint64_t cachePaints = 0;
    // What the last frame showed: an unchanged stage needs no painting at all, a changed one
    // only where it changed.
    const Stage* lastStage = nullptr;
    std::uint64_t lastRevision = 0;
    DamageTracker damage;
    std::vector<Rect> painted;

    bool prepareBuffer(int w, int h);
    void paint(Stage& stage, const std::vector<Rect>& rects);
    void drawElement(Pass& pass, const Element& e, const Transform& parentDevice, double parentAlpha);
    void drawContent(Pass& pass, const Element& e, const Transform& device, double alpha);
    bool drawCached(Pass& pass, const Element& e, const Transform& device, double alpha);
    static bool masksUnchanged(const std::vector<MaskUse>& masks, const Element& root);
    static void noteMask(Pass& pass, const Element& mask);
    void clipToMask(Pass& pass, const Element& mask);
    void drawText(Pass& pass, const TextField& t, const Transform& device, double alpha);
    void drawGraphics(Pass& pass, const Graphics& g, const Transform& device, double alpha);
    void drawHintedLine(Pass& pass, const Graphics::Command& c, const Transform& device);
    void drawBitmap(Pass& pass, const Bitmap& b, const Transform& device, double alpha);
    const QImage& converted(const Image& image);
    void purge();
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

std::uint64_t Renderer::cachePaints() const
{
    return impl_->cachePaints;
}
std::size_t Renderer::pictureCopies() const
{
    // Counts the entries held now, so a copy dropped by purge() leaves the total.
    return static_cast<std::size_t>(
        std::count_if(impl_->bitmaps.begin(), impl_->bitmaps.end(), [](const auto& kv) { return kv.second.copy; }));
}

std::uint64_t Renderer::textLinesPainted() const
{
    return impl_->directTextLines + impl_->texts.linesPainted();
}

void Renderer::repaintAll()
{
    impl_->damage.forget();
    // Without this, render() would take its early return for an unchanged stage and paint nothing.
    impl_->lastStage = nullptr;
}

const std::vector<Rect>& Renderer::lastPainted() const
{
    return impl_->painted;
}

// Returns false when the buffer is new and zeroed, which tells render() that the whole frame must
// be painted. A copied buffer still returns true, because it holds the previous frame.
bool Renderer::Impl::prepareBuffer(int w, int h)
{
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // The pixel count alone is not enough: 200 by 300 and 300 by 200 both have 60000 pixels, so
    // the width is compared too.
    const bool sameSize = buffer && buffer->size() == n && frame.width == w;
    // Our own reference and the frame's: any more means a caller kept an earlier frame, which
    // is never drawn over; the new buffer starts as a copy, so only damage needs painting.
    if (!sameSize)
        buffer = std::make_shared<std::vector<std::uint32_t>>(n);
    else if (buffer.use_count() > 2)
        buffer = std::make_shared<std::vector<std::uint32_t>>(*buffer);
    frame = {w, h, buffer};
    return sameSize;
}

const Image& Renderer::render(Stage& stage)
{
    Impl& d = *impl_;
    // Sizes are rounded to whole pixels and kept at 1 or more, so a stage of zero size still gives
    // a valid 1 by 1 frame.
    const int w = std::max(1, static_cast<int>(std::lround(stage.stageWidth())));
    const int h = std::max(1, static_cast<int>(std::lround(stage.stageHeight())));
    // Cleared before the early return, so that lastPainted() is empty after a frame with no
    // change.
    d.painted.clear();
    // Every change anywhere in the tree bumps the stage's revision.
    if (d.lastStage == &stage && d.lastRevision == stage.revision() && d.frame.width == w && d.frame.height == h)
        return d.frame;
    // prepareBuffer() stands first in the condition so that it runs for a changed stage too.
    // Forgetting makes collect() return the whole frame, needed both for a zeroed buffer and for
    // one still showing another stage.
    if (!d.prepareBuffer(w, h) || d.lastStage != &stage) d.damage.forget();
    d.lastStage = &stage;
    d.lastRevision = stage.revision();
    d.painted = d.damage.collect(stage, w, h);
    // A new revision can still yield no rectangles, for example after a change in a hidden
    // subtree; the old pixels then stand.
    if (!d.painted.empty()) d.paint(stage, d.painted);
    return d.frame;
}

// Needs at least one rectangle, since the bounding box starts from the first.
void Renderer::Impl::paint(Stage& stage, const std::vector<Rect>& rects)
{
    ++frameNumber;
    const int w = frame.width, h = frame.height;
    // Every pixel is opaque (the background is), so premultiplied and straight alpha agree
    // and the frame needs no conversion.
    QImage target(reinterpret_cast<uchar*>(buffer->data()), w, h, w * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    QRegion region;
    Rect box = rects.front();
    for (const Rect& r : rects) {
        // Rounds outwards to whole pixels: a span from 10.4 to 20.2 becomes 10 to 21. The region
        // does the exact clipping, while the box, which may cover undamaged ground between
        // rectangles, is used for the fill and for skipping elements.
        region += toQt(r).toAlignedRect();
        box = box.united(r);
    }
    painter.setClipRegion(region);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // The background replaces the old pixels before anything is blended. Otherwise translucent
    // elements would build up on their own earlier image with each repaint.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(toQt(box), QColor::fromRgb(stage.backgroundColor() & 0xFFFFFF));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Pass pass{painter, Transform{}, nullptr, stage.focus(), box};
    drawElement(pass, stage, Transform{}, 1.0);
    painter.end();
    // Comes after drawing, when the entries used in this frame already carry its number and so
    // survive.
    purge();
}

void Renderer::Impl::drawElement(Pass& pass, const Element& e, const Transform& parentDevice, double parentAlpha)
{
    if (!e.visible() || e.isMask()) return;
    // Alpha multiplies down the tree: 0.5 inside 0.5 is drawn at 0.25.
    const double alpha = parentAlpha * e.alpha();
    if (alpha <= 0) return;
    const Transform device = e.transform().then(parentDevice);
    // A transform scaled to zero has no area to paint, and drawText() later needs the inverse.
    if (!device.invertible()) return;
    const Rect bounds = paintedBounds(e, device);
    if (!bounds.intersects(pass.clip)) return;  // nothing of it can be seen
    // Kept by hand, because the painter's save() and restore() cover its own clip but not the one
    // in the pass. Siblings drawn next must not inherit this element's mask.
    const Rect outerClip = pass.clip;
    const bool masked = e.mask() != nullptr;
    if (masked) {
        pass.painter.save();
        clipToMask(pass, *e.mask());
    }
    // Bounds are tested again because the mask may have narrowed the clip to nothing. When
    // drawCached() returns false it has drawn nothing, and the content is painted directly
    // instead.
    if (bounds.intersects(pass.clip) &&
        !(e.cacheAsBitmap() && &e != pass.cacheRoot && drawCached(pass, e, device, alpha)))
        drawContent(pass, e, device, alpha);
    if (masked) pass.painter.restore();
    pass.clip = outerClip;
}

void Renderer::Impl::drawContent(Pass& pass, const Element& e, const Transform& device, double alpha)
{
    // A container's own graphics go down first and its children follow in list order, so later
    // children lie on top.
    if (auto* c = dynamic_cast<const Container*>(&e)) {
        drawGraphics(pass, c->graphics(), device, alpha);
        for (const ElementPtr& child : c->children()) drawElement(pass, *child, device, alpha);
    } else if (auto* s = dynamic_cast<const Shape*>(&e)) {
        drawGraphics(pass, s->graphics(), device, alpha);
    } else if (auto* t = dynamic_cast<const TextField*>(&e)) {
        drawText(pass, *t, device, alpha);
    } else if (auto* b = dynamic_cast<const Bitmap*>(&e)) {
        drawBitmap(pass, *b, device, alpha);
    }
}

// Draws the element from its bitmap, painting that first if it is missing or out of date. Returns
// false, with nothing drawn, when the element cannot be cached.
bool Renderer::Impl::drawCached(Pass& pass, const Element& e, const Transform& device, double alpha)
{
    const std::shared_ptr<const Element> self = e.weak_from_this().lock();
    if (!self) return false;  // not shared-owned: nothing to key a cache on safely
    const Transform linear = device.linearPart();
    // This reference is held while the content is painted below, which may add entries for nested
    // cached subtrees. That works because inserting into an unordered_map leaves references to its
    // elements valid.
    Cache& cache = caches[&e];
    const bool valid = !cache.image.isNull() && cache.owner.lock() == self && cache.revision == e.revision() &&
                       cache.linear.sameLinearPart(linear) && masksUnchanged(cache.masks, e);
    if (!valid) {
        const Rect b = linear.mapRect(e.localBounds());
        // One spare pixel on each side leaves room for antialiased edges. With bounds from -0.5 to
        // 10.2, the origin is -1 - 1 = -2 and the width is 11 + 1 + 2 = 14, covering -2 to 12.
        const QPointF origin(std::floor(b.x) - 1, std::floor(b.y) - 1);
        const int w = static_cast<int>(std::ceil(b.right()) + 1 - origin.x());
        const int h = static_cast<int>(std::ceil(b.bottom()) + 1 - origin.y());
        if (b.isEmpty() || w > maxCacheSide || h > maxCacheSide) {
            // The reference to the entry dies here, so nothing may use it before returning.
            caches.erase(&e);
            return false;
        }
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(pass.painter.renderHints());
        // Shifts the origin to pixel 0: with an origin of -2, a point at -0.5 lands at 1.5 in the
        // bitmap.
        const Transform root = linear.then({1, 0, 0, 1, -origin.x(), -origin.y()});
        std::vector<MaskUse> masks;
        // The second member undoes the element's global transform and then applies the bitmap's,
        // giving the route from stage to bitmap that masks are placed by.
        Pass sub{painter,
                 e.globalTransform().inverted().then(root),
                 &e,
                 pass.focus,
                 Rect{0, 0, static_cast<double>(w), static_cast<double>(h)},
                 &masks};
        // Calling drawContent() with alpha 1.0 keeps the element's own alpha, position and mask
        // out of the bitmap; they apply when the bitmap is drawn.
        drawContent(sub, e, root, 1.0);
        // The painter must release the image before it is moved into the cache.
        painter.end();
        cache = {self, e.revision(), linear, std::move(image), origin, 0, std::move(masks)};
        ++cachePaints;
    }
    // A cached subtree around this one relies on the same masks.
    for (const MaskUse& use : cache.masks)
        if (const auto mask = use.mask.lock()) noteMask(pass, *mask);
    cache.usedInFrame = frameNumber;
    pass.painter.save();
    // The bitmap is already in device pixels, so no transform may scale it again. With a
    // translation of 10.3 and an origin of -2, it is drawn at 8.
    pass.painter.setTransform(QTransform());
    pass.painter.setOpacity(alpha);
    // Whole pixels keep the cached bitmap crisp; a moving subtree shifts by at most half a pixel.
    pass.painter.drawImage(QPointF(std::round(device.tx + cache.origin.x()), std::round(device.ty + cache.origin.y())),
                           cache.image);
    pass.painter.restore();
    return true;
}

bool Renderer::Impl::masksUnchanged(const std::vector<MaskUse>& masks, const Element& root)
{
    // A mask that no longer exists counts as a change. An empty list passes, so subtrees without
    // outside masks depend on the other checks alone.
    return std::all_of(masks.begin(), masks.end(), [&](const MaskUse& use) {
        const auto mask = use.mask.lock();
        return mask && mask->revision() == use.revision && relativeTransform(*mask, root).near(use.toRoot);
    });
}

void Renderer::Impl::noteMask(Pass& pass, const Element& mask)
{
    if (!pass.masksOutside || isInside(mask, *pass.cacheRoot)) return;  // inside: its changes reach the root
    // A mask that is not shared-owned gives an empty pointer here, which masksUnchanged() rejects,
    // so the bitmap recording it is repainted at each use.
    const auto shared = mask.weak_from_this().lock();
    pass.masksOutside->push_back({shared, mask.revision(), relativeTransform(mask, *pass.cacheRoot)});
}

void Renderer::Impl::clipToMask(Pass& pass, const Element& mask)
{
    noteMask(pass, mask);
    const Transform device = mask.globalTransform().then(pass.stageToDevice);
    QPainterPath path = shapePath(mask);
    // A mask without filled shapes, such as a text field or bitmap, clips to its bounds.
    if (path.isEmpty()) path.addRect(toQt(mask.localBounds()));
    const QTransform qt = toQt(device);
    const QPainterPath devicePath = qt.map(path);
    // The path is already mapped to device pixels, and the painter would apply its current
    // transform to the clip once more.
    pass.painter.setTransform(QTransform());
    // Rectangles clip fastest as rectangles.
    const QPolygonF poly = devicePath.toFillPolygon();
    // A rectangle comes out as five points, the last repeating the first, with each one on a
    // corner of the bounding box. A rotated rectangle fails the corner test and is clipped as a
    // path.
    const QRectF box = poly.boundingRect();
    const bool isRect =
        poly.size() == 5 && std::all_of(poly.begin(), poly.end(), [&](const QPointF& p) {
            return (p.x() == box.left() || p.x() == box.right()) && (p.y() == box.top() || p.y() == box.bottom());
        });
    if (isRect)
        pass.painter.setClipRect(box, Qt::IntersectClip);
    else
        pass.painter.setClipPath(devicePath, Qt::IntersectClip);
    // For other shapes this box is larger than the mask. That is enough for skipping what cannot
    // be seen, as the painter's clip does the exact cutting.
    pass.clip = pass.clip.intersected({box.x(), box.y(), box.width(), box.height()});
}

void Renderer::Impl::drawText(Pass& pass, const TextField& t, const Transform& device, double alpha)
{
    // Inside a cached subtree its bitmap is the cache; a focused field shows a caret.
    const bool cacheable = !pass.cacheRoot && pass.focus != &t;
    // The text cache may also decline, for instance for a field that changes in consecutive
    // frames; the field is then painted directly.
    if (cacheable && texts.draw(pass.painter, t, device, alpha, pass.clip, frameNumber)) return;
    pass.painter.save();
    pass.painter.setTransform(toQt(device));
    pass.painter.setOpacity(alpha);
    // The clip in the field's own coordinates lets the layout skip lines out of sight.
    const Rect visible = device.inverted().mapRect(pass.clip);
    directTextLines += static_cast<std::uint64_t>(t.layout().paint(pass.painter, t, pass.focus == &t, toQt(visible)));
    pass.painter.restore();
}

void Renderer::Impl::drawGraphics(Pass& pass, const Graphics& g, const Transform& device, double alpha)
{
    if (g.empty()) return;
    QPainter& p = pass.painter;
    p.setTransform(toQt(device));
    p.setOpacity(alpha);
    using K = Graphics::Command::Kind;
    for (const Graphics::Command& c : g.commands()) {
        // Qt draws a pen of width 0 as a one-pixel line, so zero thickness has to select no pen at
        // all.
        const bool stroked = c.line.thickness > 0;
        p.setBrush(c.filled ? QBrush(colour(c.fill, c.fillAlpha)) : QBrush(Qt::NoBrush));
        p.setPen(stroked ? QPen(colour(c.line.color, c.line.alpha), c.line.thickness, Qt::SolidLine, capOf(c.line.caps),
                                Qt::RoundJoin)
                         : QPen(Qt::NoPen));
        switch (c.kind) {
            case K::Rect:
                p.drawRect(toQt(c.rect));
                break;
            case K::RoundRect:
                p.drawRoundedRect(toQt(c.rect), c.radius, c.radius);
                break;
            case K::Ellipse:
                p.drawEllipse(toQt(c.rect));
                break;
            case K::Polygon:
                p.drawPolygon(polygonOf(c.points));
                break;
            case K::Polyline:
                // drawPolyline() does not fill, so the area is painted first as a polygon. It has
                // no pen, or the closing edge from last point to first would be stroked as well.
                // Two points enclose nothing.
                if (c.filled && c.points.size() > 2) {
                    p.save();
                    p.setPen(Qt::NoPen);
                    p.drawPolygon(polygonOf(c.points));
                    p.restore();
                }
                if (!stroked) break;
                if (c.line.pixelHinting)
                    drawHintedLine(pass, c, device);
                else
                    p.drawPolyline(polygonOf(c.points));
                break;
        }
    }
}

// The line's width follows the square root of the determinant, an average scale: thickness 1.5 at
// scale 2 has determinant 4, giving 1.5 * 2 = 3 pixels. It does not go below 1.
void Renderer::Impl::drawHintedLine(Pass& pass, const Graphics::Command& c, const Transform& device)
{
    // Whole device pixels, so thin lines stay sharp; snapped lines need no antialiasing
    // (which is slow for thin pens), and level or plumb segments are plain rectangles.
    const double width = std::max(1.0, std::round(c.line.thickness * std::sqrt(std::abs(device.determinant()))));
    // Filled rectangles have no pen caps, so level and plumb segments are lengthened by this much
    // at both ends instead.
    const double cap = c.line.caps == Graphics::Caps::None ? 0 : width / 2;
    std::vector<QPointF> points;
    for (const Point& pt : c.points) {
        const Point d = device.map(pt);
        points.emplace_back(std::round(d.x), std::round(d.y));
    }
    QPainter& p = pass.painter;
    p.save();
    p.setTransform(QTransform());
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = colour(c.line.color, c.line.alpha);
    p.setPen(QPen(ink, width, Qt::SolidLine, capOf(c.line.caps), Qt::RoundJoin));
    // Rounded down so that edges fall on whole pixels: width 3 covers rows y - 1 to y + 1, width 2
    // covers y - 1 and y.
    const double half = std::floor(width / 2);
    // Fewer than two points draw nothing. Two points that snap to the same pixel take the level
    // branch and leave a dot as wide as the caps, or nothing without caps.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        if (a.y() == b.y())
            p.fillRect(QRectF(std::min(a.x(), b.x()) - cap, a.y() - half, std::abs(b.x() - a.x()) + 2 * cap, width),
                       ink);
        else if (a.x() == b.x())
            p.fillRect(QRectF(a.x() - half, std::min(a.y(), b.y()) - cap, width, std::abs(b.y() - a.y()) + 2 * cap),
                       ink);
        else
            p.drawLine(a, b);
    }
    p.restore();
}

// The reference points into the map entry and holds until purge() erases it, so use it within the
// current paint.
const QImage& Renderer::Impl::converted(const Image& image)
{
    Converted& entry = bitmaps[image.pixels.get()];
    // A reused address shows up as a different owner, and the entry is then rebuilt for the new
    // picture.
    if (entry.image.isNull() || entry.pixels.lock() != image.pixels) {
        entry.pixels = image.pixels;
        // An opaque picture is drawn from its own pixels: the element's copy is the only one.
        entry.copy = !image.opaque;
        // The wrapped form owns no pixels and depends on the picture staying alive; the caller's
        // image ensures that while drawing. The other branch changes format, which makes a copy of
        // its own.
        entry.image = image.opaque ? wrapAsQImage(image, QImage::Format_RGB32)
                                   : wrapAsQImage(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    entry.usedInFrame = frameNumber;
    return entry.image;
}

void Renderer::Impl::drawBitmap(Pass& pass, const Bitmap& b, const Transform& device, double alpha)
{
    if (b.image().isNull()) return;
    QPainter& p = pass.painter;
    p.setTransform(toQt(device));
    p.setOpacity(alpha);
    p.setRenderHint(QPainter::SmoothPixmapTransform, b.smoothing());
    p.drawImage(QPointF(0, 0), converted(b.image()));
    // Smoothing goes back on, as paint() set it, so one bitmap's choice does not carry over to
    // later drawing.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void Renderer::Impl::purge()
{
    // Written as a sum because subtracting from a small unsigned frame number would wrap. An entry
    // last used in frame 10 goes in frame 131, when 130 < 131. Entries not drawn because they lie
    // outside the damage, or inside a reused bitmap, age too and are rebuilt when next needed.
    const auto stale = [&](std::uint64_t used) { return used + keepUnusedFrames < frameNumber; };
    std::erase_if(caches, [&](const auto& kv) { return stale(kv.second.usedInFrame) || kv.second.owner.expired(); });
    std::erase_if(bitmaps, [&](const auto& kv) { return stale(kv.second.usedInFrame) || kv.second.pixels.expired(); });
    texts.purge(frameNumber, keepUnusedFrames);
}

// Returns false for a null image as well as for a failed write.
bool Renderer::savePng(const Image& image, const std::string& path)
{
    return !image.isNull() && wrapAsQImage(image).save(QString::fromStdString(path), "PNG");
}

}  // namespace platform
