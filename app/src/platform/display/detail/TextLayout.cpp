/*
 * Turns a field's text and format into a QTextDocument, measures it, and answers caret, hit-test
 * and paint requests from that one document. The constructor does all the layout work; afterwards
 * the document is only queried, so a changed field needs a new Layout. Callers count in code
 * points while Qt counts in UTF-16 units, and docPosition and codePointIndex translate between the
 * two. Coordinates here start at the text's corner, 2 pixels inside the field's box; paint makes
 * that shift itself, and other callers do it beforehand.
 */
#include "platform/display/detail/TextLayout.h"

#include "platform/display/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {

namespace {

// Paragraphs carry no margins of their own, as in the runtime the layouts were drawn for.
constexpr const char* baseStyleSheet = "p { margin-top: 0px; margin-bottom: 0px; }\n";

QFont fontOf(const TextFormat& f)
{
    QFont font(QString::fromStdString(f.font));
    // Qt takes whole pixel sizes above zero, so 14.5 becomes 15 and anything tiny becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);  // fields are drawn scaled
    return font;
}

Qt::Alignment alignmentOf(TextFormat::Align a)
{
    switch (a) {
        case TextFormat::Align::Center:
            return Qt::AlignHCenter;
        case TextFormat::Align::Right:
            return Qt::AlignRight;
        case TextFormat::Align::Left:
            break;
    }
    return Qt::AlignLeft;
}

// Finds quoted values only, with either kind of quote. A missing attribute and an empty one look
// alike to the isEmpty() tests in prepareHtml.
QString attribute(const QString& attrs, const QString& name)
{
    const QRegularExpression re(name + R"re(\s*=\s*["']([^"']*)["'])re", QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(attrs);
    return m.hasMatch() ? m.captured(1) : QString();
}

void applyLeading(QTextDocument& doc, double leading)
{
    if (leading == 0) return;
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextBlockFormat f;
    // LineDistanceHeight adds these pixels to the normal line height instead of replacing it.
    // Merging leaves the blocks' other formatting, such as alignment from the HTML, intact.
    f.setLineHeight(leading, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(f);
}

// The laid-out lines that reach into a rectangle of text coordinates.
int linesWithin(const QTextDocument& doc, const QRectF& textClip)
{
    int n = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible()) continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = layout->position().y() + line.y();
            // Adds 1 when the comparison holds. Lines that just touch an edge of the rectangle
            // count too.
            n += top <= textClip.bottom() && top + line.height() >= textClip.top();
        }
    }
    return n;
}

}  // namespace

// Rewrites font tags as styled spans so that sizes mean pixels, not the HTML size steps: <font
// size="20" color="#ff0000"> becomes <span style="font-size:20px;color:#ff0000;">.
QString TextField::Layout::prepareHtml(const std::string& html)
{
    QString s = QString::fromStdString(html);
    // HTML treats a newline as plain white space, so it has to become an explicit break.
    s.replace('\n', "<br/>");
    static const QRegularExpression open(R"re(<font\b([^>]*)>)re", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(R"re(</font\s*>)re", QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = open.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const QString attrs = m.captured(1);
        QString style;
        if (const QString size = attribute(attrs, "size"); !size.isEmpty()) style += "font-size:" + size + "px;";
        if (const QString color = attribute(attrs, "color"); !color.isEmpty()) style += "color:" + color + ";";
        if (const QString face = attribute(attrs, "face"); !face.isEmpty()) style += "font-family:'" + face + "';";
        // Written even when no attribute was found, so that each replaced closing tag still has a
        // span to close.
        out += "<span style=\"" + style + "\">";
        last = m.capturedEnd();
    }
    out += s.mid(last);
    out.replace(close, "</span>");
    return out;
}

TextField::Layout::Layout(const TextField& field)
{
    if (!QGuiApplication::instance())
        throw std::logic_error("text layout needs the GUI application: create it (and call loadFonts) first");
    loadFonts();
    doc.setDocumentMargin(0);
    doc.setDefaultFont(fontOf(field.format_));
    QTextOption option(alignmentOf(field.format_.align));
    option.setWrapMode(field.wordWrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    if (field.isHtml_ && !field.password_) {
        // Must come before setHtml: Qt applies a default style sheet only to HTML set after it.
        // The field's own rules follow the base ones and can override them.
        doc.setDefaultStyleSheet(QString(baseStyleSheet) + QString::fromStdString(field.styleSheet_));
        doc.setHtml(prepareHtml(field.html_));
    } else {
        doc.setPlainText(QString::fromStdString(field.displayedText()));
    }
    applyLeading(doc, field.format_.leading);
    // The box less a 2 pixel gutter on each side, kept at 1 or more so that a tiny box still has a
    // usable width.
    const double inner = std::max(1.0, field.boxWidth_ - 4);
    if (field.wordWrap_) {
        doc.setTextWidth(inner);
        textWidth = doc.idealWidth();
    } else {
        // A width of -1 removes the constraint, so idealWidth() is the natural width of the
        // longest line. It is read before the real width is set.
        doc.setTextWidth(-1);
        textWidth = doc.idealWidth();
        // Alignment needs a width: the text's own when the box follows it, else the box's.
        doc.setTextWidth(field.autoSize_ != AutoSize::None ? textWidth : std::max(textWidth, inner));
    }
    textHeight = doc.size().height();
    plain = doc.toPlainText();
}

// Characters outside the basic plane take two UTF-16 units: in "a😀b" index 2 is position 3. An
// index past the end gives the end.
int TextField::Layout::docPosition(int index) const
{
    int pos = 0;
    for (int cp = 0; cp < index && pos < plain.size(); ++cp) pos += plain.at(pos).isHighSurrogate() ? 2 : 1;
    return std::min<int>(pos, static_cast<int>(plain.size()));
}

// The reverse of docPosition. A position between the two halves of a surrogate pair counts the
// whole character, so in "a😀b" position 2 gives index 2.
int TextField::Layout::codePointIndex(int docPos) const
{
    int index = 0;
    for (int pos = 0; pos < docPos && pos < plain.size(); ++index) pos += plain.at(pos).isHighSurrogate() ? 2 : 1;
    return index;
}

double TextField::Layout::caretX(int index) const
{
    const int pos = docPosition(index);
    const QTextBlock block = doc.findBlock(pos);
    const QTextLayout* layout = block.layout();
    if (!layout) return 0;
    // Lines are looked up by position within their paragraph, and their x is relative to that
    // paragraph's layout, hence the subtraction here and the offset added below.
    const QTextLine line = layout->lineForTextPosition(pos - block.position());
    if (!line.isValid()) return layout->position().x();
    return layout->position().x() + line.cursorToX(pos - block.position());
}

int TextField::Layout::indexAt(QPointF textPoint) const
{
    const int pos = doc.documentLayout()->hitTest(textPoint, Qt::FuzzyHit);
    // No hit places the caret after the last character.
    if (pos < 0) return codePointIndex(static_cast<int>(plain.size()));
    return codePointIndex(pos);
}

// Expects the painter in the field's own coordinates and leaves its clip and translation changed,
// so a caller that draws on must save and restore it. Returns the number of lines near the visible
// area.
int TextField::Layout::paint(QPainter& painter, const TextField& field, bool focused, const QRectF& visible) const
{
    // Clips only text that really overflows, with half a pixel of tolerance for rounding: in a box
    // of 100, a text width of 96.4 is not clipped but 97 is.
    if (textWidth + 4 > field.boxWidth_ + 0.5 || textHeight + 4 > field.boxHeight_ + 0.5)
        painter.setClipRect(QRectF(0, 0, field.boxWidth_, field.boxHeight_), Qt::IntersectClip);
    painter.translate(2, 2);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The document skips lines outside the clip. Ink may reach past a line's box (accents,
    // descenders, italics): a margin of one em keeps those lines.
    const double slack = fontOf(field.format_).pixelSize();
    // The visible area comes in field coordinates and is moved by the gutter to match the text.
    ctx.clip = visible.translated(-2, -2).adjusted(-slack, -slack, slack, slack);
    const QColor colour = QColor::fromRgb(field.format_.color);
    // This is the colour for text that sets none of its own; colours from the HTML still win.
    ctx.palette.setColor(QPalette::Text, colour);
    if (focused && field.selBegin_ < field.selEnd_) {
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = QTextCursor(&doc);
        sel.cursor.setPosition(docPosition(field.selBegin_));
        sel.cursor.setPosition(docPosition(field.selEnd_), QTextCursor::KeepAnchor);
        sel.format.setBackground(QColor(0x33, 0x99, 0xFF, 110));
        ctx.selections.append(sel);
    }
    doc.documentLayout()->draw(&painter, ctx);
    // An empty selection shows as a caret 1 pixel wide, so highlight and caret are never drawn
    // together.
    if (focused && field.type_ == Type::Input && field.selBegin_ == field.selEnd_) {
        const QTextBlock block = doc.findBlock(docPosition(field.caret_));
        const QRectF lineBox = doc.documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(docPosition(field.caret_) - block.position());
        // A line's y is relative to its paragraph, so the paragraph's top is added. Without a
        // valid line the caret falls back to 1.2 times the font size.
        const double top = lineBox.top() + (line.isValid() ? line.y() : 0);
        const double h = line.isValid() ? line.height() : fontOf(field.format_).pixelSize() * 1.2;
        painter.fillRect(QRectF(caretX(field.caret_), top, 1, h), colour);
    }
    return linesWithin(doc, ctx.clip);
}

}  // namespace platform
