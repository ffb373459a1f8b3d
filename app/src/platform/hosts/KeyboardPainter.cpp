/*
 * Draws the on-screen keyboard from the state of an OnScreenKeyboard, without changing it. paint
 * fills the background, then goes through the keys drawing caps and legends, and puts the preview
 * balloon on top. composite runs the same paint over a copy of a rendered frame, for a host
 * without a window. Text, corners and shadows are sized as fractions of the cap's height, so the
 * drawing scales with the board.
 */
#include "platform/hosts/KeyboardPainter.h"

#include "platform/display/Fonts.h"
#include "platform/keyboard/KeyboardStyle.h"
#include "platform/keyboard/OnScreenKeyboard.h"
#include "platform/render/QtImage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform::KeyboardPainter {

namespace {

namespace style = keyboardstyle;
using Kind = KeyCap::Kind;

QColor colour(Color rgb)
{
    return QColor::fromRgb(rgb);
}

QRectF toQt(const Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

bool accented(const KeyCap& key)
{
    return key.kind == Kind::Enter;
}

// Enter is tested first so that it keeps an accent shade while pressed; the neutral pressed colour
// is for the other keys.
Color capColour(const KeyCap& key, bool pressed)
{
    if (accented(key)) return pressed ? style::accentPressed : style::accent;
    if (pressed) return style::pressedCap;
    const bool letterLike = key.kind == Kind::Character || key.kind == Kind::Space;
    return letterLike ? style::letterCap : style::functionCap;
}

// Shift lights up only on the Letters page, in any state but Off.
Color inkOf(const OnScreenKeyboard& board, const KeyCap& key)
{
    if (accented(key)) return style::inkOnAccent;
    const bool shiftOn = key.kind == Kind::Shift && board.page() == OnScreenKeyboard::Page::Letters &&
                         board.shift() != OnScreenKeyboard::Shift::Off;
    return shiftOn ? style::accent : style::ink;
}

// Expects the painter to have no pen, or both shapes would get an outline. The shadow goes first
// so the cap covers all but its offset edge.
void drawCap(QPainter& p, const QRectF& cap, Color fill, bool shadow)
{
    const double radius = style::cornerRadius * cap.height();
    if (shadow) {
        p.setBrush(colour(style::capShadow));
        p.drawRoundedRect(cap.translated(0, style::shadowOffset * cap.height()), radius, radius);
    }
    p.setBrush(colour(fill));
    p.drawRoundedRect(cap, radius, radius);
}

void drawText(QPainter& p, const QRectF& box, const std::string& text, const QString& family, double pixels, int weight,
              Color ink)
{
    QFont font(family);
    // The cast drops the fraction and QFont wants a size above zero, so 0.7 becomes 1 rather than
    // 0.
    font.setPixelSize(std::max(1, static_cast<int>(pixels)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    p.setFont(font);
    p.setPen(colour(ink));
    p.drawText(box, Qt::AlignCenter, QString::fromStdString(text));
    // drawCap for the next key relies on this.
    p.setPen(Qt::NoPen);
}

void drawLegend(QPainter& p, const OnScreenKeyboard& board, const KeyCap& key, const QRectF& cap)
{
    const Color ink = inkOf(board, key);
    if (const std::string glyph = board.glyph(key); !glyph.empty()) {
        drawText(p, cap, iconText(glyph).value_or(""), QString::fromUtf8(iconFontFamily.data(), iconFontFamily.size()),
                 (key.kind == Kind::Hide ? style::hideIconSize : style::iconSize) * cap.height(), QFont::Normal, ink);
        return;
    }
    const bool character = key.kind == Kind::Character;
    drawText(p, cap, board.label(key), "Roboto", (character ? style::letterSize : style::labelSize) * cap.height(),
             character ? QFont::Normal : QFont::Medium, ink);
}

// The balloon a phone shows over the letter under the finger, so it stays readable.
void drawPreview(QPainter& p, const OnScreenKeyboard& board, const KeyCap& key)
{
    const QRectF cap = toQt(key.cap);
    const double width = cap.width() * style::previewGrow;
    // The balloon is one cap height tall and starts 1.1 heights above the cap, so a 120 px cap
    // leaves a 12 px gap below it.
    QRectF balloon(cap.center().x() - width / 2, cap.top() - cap.height() * 1.1, width, cap.height());
    // Keeps the balloon of an edge key on the board; std::clamp needs the board to be at least as
    // wide as the balloon.
    balloon.moveLeft(std::clamp(balloon.left(), 0.0, board.width() - width));
    drawCap(p, balloon, style::letterCap, true);
    drawText(p, balloon, board.label(key), "Roboto", style::previewLetterSize * cap.height(), QFont::Normal,
             style::ink);
}

}  // namespace

void paint(QPainter& p, const OnScreenKeyboard& board)
{
    if (board.height() <= 0 || board.keys().empty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(0, board.top(), board.width(), board.height()), colour(style::board));
    p.fillRect(QRectF(0, board.rowsTop() - 1, board.width(), 2), colour(style::stripRule));
    // Keys are matched to this by address, so it must point into board.keys().
    const KeyCap* pressed = board.pressed();
    for (const KeyCap& key : board.keys()) {
        const QRectF cap = toQt(key.cap);
        if (key.kind == Kind::Hide) {
            if (&key == pressed) drawCap(p, cap, style::pressedCap, false);
        } else {
            drawCap(p, cap, capColour(key, &key == pressed), true);
        }
        drawLegend(p, board, key, cap);
    }
    // Drawn after the loop, or later keys could paint over the balloon.
    if (pressed && pressed->kind == Kind::Character) drawPreview(p, board, *pressed);
    p.restore();
}

Image composite(const Image& frame, const OnScreenKeyboard& board, double pan)
{
    // The strip the raised frame leaves at the bottom keeps the frame's own pixels; the board,
    // never lower than the pan, covers it.
    QImage screen = wrapAsQImage(frame).copy();
    {
        // The inner scope ends the painter before the image is read back.
        QPainter painter(&screen);
        if (pan > 0) painter.drawImage(QPointF(0, -pan), wrapAsQImage(frame));
        paint(painter, board);
    }
    return imageFromQImage(screen);
}

}  // namespace platform::KeyboardPainter
