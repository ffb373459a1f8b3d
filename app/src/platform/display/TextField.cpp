/*
 * Holds the text, selection and box of a field and keeps a cached layout in step with them.
 * Setters that affect the layout return early when nothing differs, and otherwise go through
 * changed(), which drops the cache, invalidates the element and refits an auto-sized box. Typing
 * and deleting meet in replaceRange, which alone dispatches TextChange; setting text from code
 * does not. Positions are code points of the plain text throughout, while storage is UTF-8, so
 * edits convert to UTF-32 and back.
 */
#include "platform/display/TextField.h"

#include "platform/display/Stage.h"
#include "platform/display/detail/TextLayout.h"

#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::u32string toU32(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdU32String();
}
std::string fromU32(const std::u32string& s)
{
    return QString::fromStdU32String(s).toStdString();
}
std::size_t utf8Size(const std::u32string& s)
{
    return fromU32(s).size();
}

std::string htmlEscaped(const std::string& plain)
{
    return QString::fromStdString(plain).toHtmlEscaped().toStdString();
}

// Counts the bytes that start a character: UTF-8 continuation bytes have the top bits 10 and are
// skipped. "é" is the two bytes C3 A9 and counts as 1.
int codePointCount(const std::string& utf8)
{
    return static_cast<int>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

constexpr const char* bullet = "\u2022";

}  // namespace

TextField::TextField() = default;
TextField::~TextField() = default;

void TextField::setText(const std::string& utf8)
{
    // An HTML field goes on even when its plain text is equal, because its markup has to be
    // dropped.
    if (!isHtml_ && text_ == utf8) return;
    text_ = utf8;
    html_ = htmlEscaped(utf8);
    isHtml_ = false;
    clampSelection();
    changed();
}

void TextField::setHtmlText(const std::string& html)
{
    if (isHtml_ && html_ == html) return;
    html_ = html;
    isHtml_ = true;
    // A throwaway document strips the tags, using the same preparation as the real layout so that
    // caret positions in text_ match what is laid out.
    QTextDocument doc;
    doc.setHtml(Layout::prepareHtml(html));
    text_ = doc.toPlainText().toStdString();
    clampSelection();
    changed();
}

void TextField::setDefaultTextFormat(const TextFormat& format)
{
    if (format == format_) return;
    format_ = format;
    changed();
}

void TextField::setTextFormat(const TextFormat& format)
{
    setDefaultTextFormat(format);
}

void TextField::setStyleSheet(std::string css)
{
    if (css == styleSheet_) return;
    styleSheet_ = std::move(css);
    changed();
}

void TextField::setAutoSize(AutoSize a)
{
    if (a == autoSize_) return;
    autoSize_ = a;
    changed();
}

void TextField::setWordWrap(bool on)
{
    if (on == wordWrap_) return;
    wordWrap_ = on;
    changed();
}

void TextField::setMultiline(bool on)
{
    if (on == multiline_) return;
    multiline_ = on;
    changed();
}

// The layout does not depend on the type, so a redraw is enough and the cached layout stays.
void TextField::setType(Type t)
{
    if (t == type_) return;
    type_ = t;
    invalidate();
}

void TextField::setDisplayAsPassword(bool on)
{
    if (on == password_) return;
    password_ = on;
    changed();
}

int TextField::length() const
{
    return codePointCount(text_);
}

void TextField::clampSelection()
{
    const int n = length();
    caret_ = std::clamp(caret_, 0, n);
    selBegin_ = std::clamp(selBegin_, 0, n);
    selEnd_ = std::clamp(selEnd_, 0, n);
}

// Accepts the ends in either order. Selecting from 5 to 2 stores the range 2..5 but leaves the
// caret at 2, which is how moveCaret later knows which end moves.
void TextField::setSelection(int begin, int end)
{
    const int n = length();
    begin = std::clamp(begin, 0, n);
    end = std::clamp(end, 0, n);
    selBegin_ = std::min(begin, end);
    selEnd_ = std::max(begin, end);
    caret_ = end;
    invalidate();
}

// Expects 0 <= begin <= end <= length(). The field becomes plain text, so any HTML formatting is
// lost. The event goes out last, when text, caret and box already agree, since a listener may read
// or change the field.
void TextField::replaceRange(int begin, int end, const std::u32string& with)
{
    std::u32string s = toU32(text_);
    s.replace(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin), with);
    text_ = fromU32(s);
    html_ = htmlEscaped(text_);
    isHtml_ = false;
    caret_ = selBegin_ = selEnd_ = begin + static_cast<int>(with.size());
    changed();
    Event edited{EventType::TextChange};  // not emit(): Qt defines that word as a macro
    dispatch(edited, true);
}

void TextField::insertText(const std::string& utf8)
{
    std::u32string add = toU32(utf8);
    if (!multiline_) std::erase_if(add, [](char32_t c) { return c == U'\n' || c == U'\r'; });
    if (digitsOnly_) {
        std::erase_if(add, [](char32_t c) { return c < U'0' || c > U'9'; });
        // A refused key leaves the field as it was, a selection included.
        if (add.empty()) return;
    }
    // Without a selection both ends are the caret, so the limits and the replacement below need no
    // separate case.
    const int begin = selBegin_ < selEnd_ ? selBegin_ : caret_;
    const int end = selBegin_ < selEnd_ ? selEnd_ : caret_;
    if (maxChars_ > 0) {
        // The selected characters are about to go, so they free room: with a limit of 10, a full
        // field and 3 characters selected, 3 may be typed. Text already over the limit leaves no
        // room.
        const int room = std::max(0, maxChars_ - (length() - (end - begin)));
        if (static_cast<int>(add.size()) > room) add.resize(static_cast<std::size_t>(room));
    }
    if (maxBytes_ > 0) {
        const std::u32string all = toU32(text_);
        const std::size_t kept = utf8Size(all.substr(0, static_cast<std::size_t>(begin))) +
                                 utf8Size(all.substr(static_cast<std::size_t>(end)));
        std::size_t room = maxBytes_ > kept ? maxBytes_ - kept : 0, fits = 0;
        // Takes whole characters until one does not fit, then stops rather than trying later,
        // shorter ones. With 2 bytes of room "é" fits, but "€" needs 3 and ends the loop.
        for (; fits < add.size(); ++fits) {
            const std::size_t size = utf8Size(add.substr(fits, 1));
            if (size > room) break;
            room -= size;
        }
        add.resize(fits);
    }
    // An empty insertion over a selection still goes on and deletes the selection.
    if (add.empty() && begin == end) return;
    replaceRange(begin, end, add);
}

void TextField::backspace()
{
    if (selBegin_ < selEnd_)
        replaceRange(selBegin_, selEnd_, {});
    else if (caret_ > 0)
        replaceRange(caret_ - 1, caret_, {});
}

void TextField::moveCaret(int delta, bool extendSelection)
{
    // The anchor is the selection's end away from the caret: for 2..5 with the caret at 5 it is 2,
    // so extending by -1 gives 2..4. With no selection both ends equal the caret.
    const int anchor = caret_ == selBegin_ ? selEnd_ : selBegin_;
    const int to = std::clamp(caret_ + delta, 0, length());
    if (extendSelection) {
        setSelection(anchor, to);
        return;
    }
    setSelection(to, to);
}

double TextField::textWidth() const
{
    return layout().textWidth;
}
double TextField::textHeight() const
{
    return layout().textHeight;
}

// The text starts 2 pixels inside the box, so that gutter comes off here and is added back in
// caretX.
int TextField::indexAtPoint(Point local) const
{
    return layout().indexAt(QPointF(local.x - 2, local.y - 2));
}

double TextField::caretX(int index) const
{
    return 2 + layout().caretX(std::clamp(index, 0, length()));
}

double TextField::width() const
{
    return boxWidth_ * std::abs(scaleX());
}
double TextField::height() const
{
    return boxHeight_ * std::abs(scaleY());
}

void TextField::setWidth(double w)
{
    // The caller gives a size after scaling, the box is kept before it: 200 at scale 2 stores 100.
    // At scale 0 the value is taken as it is, avoiding a division by zero.
    const double box = scaleX() != 0 ? w / std::abs(scaleX()) : w;
    if (box == boxWidth_) return;
    boxWidth_ = box;
    changed();
}

void TextField::setHeight(double h)
{
    const double box = scaleY() != 0 ? h / std::abs(scaleY()) : h;
    if (box == boxHeight_) return;
    boxHeight_ = box;
    changed();
}

Rect TextField::localBounds() const
{
    return {0, 0, boxWidth_, boxHeight_};
}

// One bullet per code point keeps caret and selection indices valid for the masked string.
std::string TextField::displayedText() const
{
    if (!password_) return text_;
    std::string s;
    for (int i = length(); i > 0; --i) s += bullet;
    return s;
}

// Built on first use. The reference lasts until the next changed(), which destroys the layout.
const TextField::Layout& TextField::layout() const
{
    if (!layout_) layout_ = std::make_unique<Layout>(*this);
    return *layout_;
}

void TextField::changed()
{
    layout_.reset();
    invalidate();
    if (autoSize_ != AutoSize::None) applyAutoSize();
}

// Sets the box directly instead of through setWidth, which would call changed() and come back
// here. The layout stays usable: unwrapped text was laid out at its own width, and wrapped text
// keeps its box width.
void TextField::applyAutoSize()
{
    const Layout& l = layout();
    const double w = wordWrap_ ? boxWidth_ : l.textWidth + 4;
    const double h = l.textHeight + 4;
    // Negative when the text shrank: from 100 to 60 at scale 1 this is -40, so Center moves x by
    // +20 and Right by +40. A wrapped field gives 0 and stays put.
    const double grown = (w - boxWidth_) * scaleX();
    boxWidth_ = w;
    boxHeight_ = h;
    if (autoSize_ == AutoSize::Center) setX(x() - grown / 2);
    if (autoSize_ == AutoSize::Right) setX(x() - grown);
}

void TextField::leftStage()
{
    // The stage keeps the focused field as a raw pointer, so it must let go of a field that
    // leaves.
    if (Stage* s = stage(); s && s->focus() == this) s->setFocus(nullptr);
    Element::leftStage();
}

}  // namespace platform
