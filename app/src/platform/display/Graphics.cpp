/*
 * Records drawing calls as a list of commands and answers where they lie and whether a point
 * touches them. Each command takes a copy of the fill and line style current when it is pushed, so
 * later style changes leave it alone. Consecutive lineTo() calls extend one command while
 * pathOpen_ is set; a style change, moveTo() or another shape ends that path. bounds() and hits()
 * go through the whole list on each call.
 */
#include "platform/display/Graphics.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double distanceToSegment(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of no length has no direction; t = 0 then measures the distance to the point a.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool insidePolygon(Point p, const std::vector<Point>& v)
{
    bool inside = false;
    // j starts at the last vertex so the closing edge is tested too. With no vertices the
    // subtraction wraps, but the loop never runs and j is not used.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        // An edge counts only when its ends lie on different sides of p.y. Horizontal edges
        // therefore drop out before the division, and a vertex at exactly p.y is not counted twice
        // when the outline passes through it.
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside;
}

bool insideEllipse(Point p, const Rect& r)
{
    if (r.isEmpty()) return false;
    const double rx = r.width / 2, ry = r.height / 2;
    const double nx = (p.x - r.x - rx) / rx, ny = (p.y - r.y - ry) / ry;
    return nx * nx + ny * ny <= 1;
}

bool insideRoundRect(Point p, const Rect& r, double radius)
{
    if (!r.contains(p)) return false;
    const double rad = std::min({radius, r.width / 2, r.height / 2});
    // The nearest point of the box shrunk by the radius. In a 100 by 40 box at the origin with
    // radius 10, (2, 2) gives (10, 10), about 11.3 away and so outside; along the straight sides
    // the distance never exceeds the radius.
    const double cx = std::clamp(p.x, r.x + rad, r.right() - rad);
    const double cy = std::clamp(p.y, r.y + rad, r.bottom() - rad);
    return std::hypot(p.x - cx, p.y - cy) <= rad;
}

bool insideFill(Point p, const Graphics::Command& c)
{
    using K = Graphics::Command::Kind;
    switch (c.kind) {
        case K::Rect:
            return c.rect.contains(p);
        case K::RoundRect:
            return insideRoundRect(p, c.rect, c.radius);
        case K::Ellipse:
            return insideEllipse(p, c.rect);
        case K::Polygon:
        case K::Polyline:
            // Two points enclose no area. An open polyline is tested as if its last point joined
            // the first.
            return c.points.size() > 2 && insidePolygon(p, c.points);
    }
    return false;
}

// The stroked outline as vertices; rectangles and ellipses use their box (hit tests only).
std::vector<Point> outline(const Graphics::Command& c)
{
    using K = Graphics::Command::Kind;
    if (c.kind == K::Polyline) return c.points;
    std::vector<Point> v = c.points;
    if (c.kind != K::Polygon)
        v = {{c.rect.x, c.rect.y},
             {c.rect.right(), c.rect.y},
             {c.rect.right(), c.rect.bottom()},
             {c.rect.x, c.rect.bottom()}};
    // Repeating the first vertex gives the loop in onStroke() its closing edge.
    if (!v.empty()) v.push_back(v.front());
    return v;
}

bool onStroke(Point p, const Graphics::Command& c)
{
    if (c.line.thickness <= 0) return false;
    const std::vector<Point> v = outline(c);
    for (std::size_t i = 1; i < v.size(); ++i)
        if (distanceToSegment(p, v[i - 1], v[i]) <= c.line.thickness / 2) return true;
    return false;
}

Rect commandBox(const Graphics::Command& c)
{
    if (c.points.empty()) return c.rect;
    double l = c.points[0].x, t = c.points[0].y, r = l, b = t;
    for (const Point& q : c.points) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        r = std::max(r, q.x);
        b = std::max(b, q.y);
    }
    return {l, t, r - l, b - t};
}

}  // namespace

void Graphics::clear()
{
    commands_.clear();
    line_ = {};
    filling_ = false;
    pathOpen_ = false;
}

void Graphics::lineStyle(double thickness, Color color, double alpha, bool pixelHinting, Caps caps)
{
    line_ = {thickness, color, alpha, pixelHinting, caps};
    // The open path has already copied the old style, so the next lineTo() must start a new
    // command from cursor_.
    pathOpen_ = false;
}

void Graphics::beginFill(Color color, double alpha)
{
    filling_ = true;
    fill_ = color;
    fillAlpha_ = alpha;
    pathOpen_ = false;
}

void Graphics::endFill()
{
    filling_ = false;
    pathOpen_ = false;
}

Graphics::Command& Graphics::push(Command::Kind kind)
{
    // lineTo() appends to the last command, which from here on is no longer the path; lineTo()
    // sets the flag again for its own command.
    pathOpen_ = false;
    Command c{kind};
    c.filled = filling_;
    c.fill = fill_;
    c.fillAlpha = fillAlpha_;
    c.line = line_;
    commands_.push_back(std::move(c));
    // The reference holds only until the next push, which may move the commands in memory.
    return commands_.back();
}

void Graphics::drawRect(double x, double y, double w, double h)
{
    push(Command::Kind::Rect).rect = {x, y, w, h};
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double radius)
{
    Command& c = push(Command::Kind::RoundRect);
    c.rect = {x, y, w, h};
    c.radius = radius;
}

void Graphics::drawCircle(double cx, double cy, double r)
{
    drawEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

void Graphics::drawEllipse(double x, double y, double w, double h)
{
    push(Command::Kind::Ellipse).rect = {x, y, w, h};
}

void Graphics::drawPolygon(std::vector<Point> points)
{
    push(Command::Kind::Polygon).points = std::move(points);
}

void Graphics::moveTo(double x, double y)
{
    cursor_ = {x, y};
    pathOpen_ = false;
}

void Graphics::lineTo(double x, double y)
{
    if (!pathOpen_) {
        // Under a fill the path becomes a polygon, so its stroke is closed; without one it stays
        // open.
        Command& c = push(filling_ ? Command::Kind::Polygon : Command::Kind::Polyline);
        c.points.push_back(cursor_);
        pathOpen_ = true;
    }
    commands_.back().points.push_back({x, y});
    cursor_ = {x, y};
}

Rect Graphics::bounds() const
{
    Rect all;
    bool first = true;
    for (const Command& c : commands_) {
        Rect r = commandBox(c);
        const double half = c.line.thickness / 2;
        // Half the stroke lies outside the outline: a line from (0, 0) to (100, 0) with thickness
        // 4 gives {-2, -2, 104, 4}.
        r = {r.x - half, r.y - half, r.width + 2 * half, r.height + 2 * half};
        // The first box is taken as it is, since united() would ignore an empty one and lose its
        // position.
        all = first ? r : all.united(r);
        first = false;
    }
    return all;
}

bool Graphics::hits(Point local) const
{
    return std::any_of(commands_.begin(), commands_.end(),
                       [&](const Command& c) { return (c.filled && insideFill(local, c)) || onStroke(local, c); });
}

}  // namespace platform
