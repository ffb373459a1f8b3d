#pragma once

#include "platform/display/Geometry.h"

#include <vector>

namespace platform {

// Vector drawing commands, recorded and painted by the renderer in order.
class Graphics {
public:
    enum class Caps { Round, Square, None };

    struct LineStyle {
        double thickness = 0;  // 0: no stroke
        Color color = 0x000000;
        double alpha = 1;
        bool pixelHinting = false;
        Caps caps = Caps::Round;
    };

    struct Command {
        enum class Kind { Rect, RoundRect, Ellipse, Polygon, Polyline } kind;
        std::vector<Point> points;  // Polygon/Polyline vertices; Rect/RoundRect/Ellipse: none
        Rect rect;                  // Rect, RoundRect, Ellipse
        double radius = 0;          // RoundRect corner radius
        bool filled = false;
        Color fill = 0xFFFFFF;
        double fillAlpha = 1;
        LineStyle line;
    };

    void clear();
    void lineStyle(double thickness, Color color = 0x000000, double alpha = 1, bool pixelHinting = false,
                   Caps caps = Caps::Round);
    void beginFill(Color color, double alpha = 1);
    void endFill();
    void drawRect(double x, double y, double w, double h);
    void drawRoundRect(double x, double y, double w, double h, double radius);
    void drawCircle(double cx, double cy, double r);
    void drawEllipse(double x, double y, double w, double h);
    void drawPolygon(std::vector<Point> points);
    // A path: while a fill is open it becomes a filled polygon, otherwise a polyline.
    void moveTo(double x, double y);
    void lineTo(double x, double y);

    const std::vector<Command>& commands() const { return commands_; }
    Rect bounds() const;  // including half the stroke thickness
    bool empty() const { return commands_.empty(); }
    // Inside a filled command's area, or within half the thickness of a stroke.
    bool hits(Point local) const;

private:
    Command& push(Command::Kind kind);
    std::vector<Command> commands_;
    LineStyle line_;
    bool filling_ = false;
    Color fill_ = 0xFFFFFF;
    double fillAlpha_ = 1;
    Point cursor_;
    bool pathOpen_ = false;  // the last command is the path that lineTo extends
};

}  // namespace platform
