#pragma once
// The text engine behind TextField: a Qt text document laid out for the field's box.
// Private to platform/ (it includes Qt).

#include "platform/display/TextField.h"

#include <QPointF>
#include <QString>
#include <QTextDocument>

class QPainter;

namespace platform {

struct TextField::Layout {
    explicit Layout(const TextField& field);

    // Conversions between code point indices of the field's text and document positions.
    int docPosition(int index) const;
    int codePointIndex(int docPos) const;
    // Caret offset and hit test in text coordinates (inside the 2 px gutters).
    double caretX(int index) const;
    int indexAt(QPointF textPoint) const;
    // Paints in the field's own coordinates; `focused` draws the caret or selection. Only the
    // lines that reach into `visible` (the field's own coordinates) are painted; returns how many.
    int paint(QPainter& painter, const TextField& field, bool focused, const QRectF& visible) const;

    // Basic HTML as the layouts write it, for the Qt importer: <font size> in pixels, newlines as breaks.
    static QString prepareHtml(const std::string& html);

    mutable QTextDocument doc;  // drawing needs a non-const document
    QString plain;
    double textWidth = 0;
    double textHeight = 0;
};

}  // namespace platform
