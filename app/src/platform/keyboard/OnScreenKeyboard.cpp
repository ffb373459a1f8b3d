/*
 * Turns a screen size, a page and a shift state into a list of key rectangles, and finger
 * positions into strokes. layOut() rebuilds that list from rowsOf() and layOutRow() whenever the
 * size or page changes, which also drops the pressed key and invalidates KeyCap pointers handed
 * out earlier. A touch runs press(), then slide() as often as needed, then release(); they share
 * the index pressed_, and release() lets act() switch shift or page. keystrokesFor() drives the
 * same calls on copies of the board to find a route to a character.
 */
#include "platform/keyboard/OnScreenKeyboard.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <sstream>
#include <utility>

namespace platform {

namespace {

using Kind = KeyCap::Kind;

// Proportions of a portrait phone's keyboard: the board's share of the screen height (at
// most a share of the width, so a squat window keeps it from covering the app), then the
// parts of the board, and the gaps between caps.
constexpr double kHeightShare = 0.35;
constexpr double kMaxHeightPerWidth = 0.8;
constexpr double kStripShare = 0.12;   // tool strip holding the hide key
// The strip and four rows take 0.12 + 4 * 0.20 = 0.92 of the board; the remaining 0.08 lies below
// the last row, whose cells stretch over it.
constexpr double kRowShare = 0.20;     // each of the four rows
constexpr double kSidePadding = 0.01;  // of the width, each side
constexpr double kHorizontalGap = 0.014;
constexpr double kVerticalGap = 0.18;  // of a row
constexpr double kRowUnits = 10;       // key widths in a full row

// A key before it has a position. The weight is its width in units, kRowUnits of which fill a row.
struct KeySpec {
    Kind kind;
    std::string text;
    double weight = 1;
};
using Row = std::vector<KeySpec>;

// Splits at whitespace, so a multi-byte UTF-8 character stays whole as one key's text.
Row characters(const std::string& spaced)
{
    Row row;
    std::istringstream in(spaced);
    for (std::string ch; in >> ch;) row.push_back({Kind::Character, ch});
    return row;
}

Row withEnds(KeySpec first, Row middle, KeySpec last)
{
    middle.insert(middle.begin(), std::move(first));
    middle.push_back(std::move(last));
    return middle;
}

Row bottomRow(const std::string& pageLabel)
{
    return {{Kind::Page, pageLabel, 1.5},
            {Kind::Character, ","},
            {Kind::Space, "", 5},
            {Kind::Character, "."},
            {Kind::Enter, "", 1.5}};
}

// Full rows add up to ten units, such as 1.5 + 7 + 1.5 for the third letters row. Shorter ones,
// like the nine units of the second, are centred by layOutRow().
std::vector<Row> rowsOf(OnScreenKeyboard::Page page)
{
    const KeySpec backspace{Kind::Backspace, "", 1.5};
    switch (page) {
        case OnScreenKeyboard::Page::Letters:
            return {characters("q w e r t y u i o p"), characters("a s d f g h j k l"),
                    withEnds({Kind::Shift, "", 1.5}, characters("z x c v b n m"), backspace), bottomRow("?123")};
        case OnScreenKeyboard::Page::Symbols:
            return {characters("1 2 3 4 5 6 7 8 9 0"), characters("@ # $ _ & - + ( ) /"),
                    withEnds({Kind::Shift, "=\\<", 1.5}, characters("* \" ' : ; ! ?"), backspace), bottomRow("ABC")};
        case OnScreenKeyboard::Page::MoreSymbols:
            return {characters("~ ` | ^ = { } [ ] \\"),
                    characters("< > % \u20AC \u00A3 \u00A5 \u00A2 \u00B0 \u2022 \u00A7"),
                    withEnds({Kind::Shift, "?123", 1.5}, characters("\u00D7 \u00F7 \u00B6 \u00A9 \u00AE \u2122 \u2713"),
                             backspace),
                    bottomRow("ABC")};
        // Three keys of weight 3 make nine units a row. This page has no shift or page key, so
        // only reset() leads away from it.
        case OnScreenKeyboard::Page::Digits: {
            const KeySpec wide{Kind::Backspace, "", 3};
            Row last = {wide, {Kind::Character, "0", 3}, {Kind::Enter, "", 3}};
            Row rows[3];
            for (int r = 0; r < 3; ++r)
                for (int c = 1; c <= 3; ++c) rows[r].push_back({Kind::Character, std::to_string(3 * r + c), 3});
            return {rows[0], rows[1], rows[2], last};
        }
    }
    return {};
}

std::string upper(std::string text)
{
    // Only the letters page is shifted, and its letters are ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

OnScreenKeyboard::OnScreenKeyboard() = default;

void OnScreenKeyboard::setScreen(double width, double height)
{
    if (width == width_ && height == screenHeight_) return;
    width_ = width;
    screenHeight_ = height;
    // On a 1080 by 2400 screen the height share gives 840 and the width limit 864, so the board is
    // 840 high.
    height_ = std::min(kHeightShare * height, kMaxHeightPerWidth * width);
    layOut();
}

double OnScreenKeyboard::rowsTop() const
{
    return top() + kStripShare * height_;
}

void OnScreenKeyboard::layOut()
{
    keys_.clear();
    // pressed_ indexes keys_, so after a rebuild it could name a different key.
    pressed_ = -1;
    if (width_ <= 0 || height_ <= 0) return;
    const double strip = rowsTop() - top();
    // A width of 1080 leaves 1058.4 between the paddings, so one unit is 105.84.
    const double unit = width_ * (1 - 2 * kSidePadding) / kRowUnits;
    const double hGap = kHorizontalGap * width_;
    KeyCap hide{Kind::Hide, "", {width_ - 1.5 * unit, top(), 1.5 * unit, strip}, {}};
    hide.cap = {hide.cell.x + hGap / 2, top() + strip * 0.1, hide.cell.width - hGap, strip * 0.8};
    keys_.push_back(hide);
    const std::vector<Row> rows = rowsOf(page_);
    const double rowHeight = kRowShare * height_;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<KeyCap> row;
        // Only the cell's width is filled in here; layOutRow() reads it and sets the rest.
        for (const KeySpec& spec : rows[r]) row.push_back({spec.kind, spec.text, {0, 0, spec.weight * unit, 0}, {}});
        layOutRow(row, rowsTop() + r * rowHeight, rowHeight, r + 1 == rows.size());
    }
}

// Centres the row; the outermost cells reach the board's edges (and the last row's cells its
// bottom), so a finger near the edge still hits a key, as on a phone.
void OnScreenKeyboard::layOutRow(const std::vector<KeyCap>& row, double y, double rowHeight, bool lastRow)
{
    double total = 0;
    for (const KeyCap& k : row) total += k.cell.width;
    const double hGap = kHorizontalGap * width_, vGap = kVerticalGap * rowHeight;
    double x = (width_ - total) / 2;
    for (std::size_t i = 0; i < row.size(); ++i) {
        KeyCap key = row[i];
        const double w = key.cell.width;
        // The cap keeps the key's own slot even where the cell is stretched below. On a 1080 wide
        // board the "a" slot starts at 63.72 and its cap at 71.28, while its cell starts at 0.
        key.cap = {x + hGap / 2, y + vGap / 2, w - hGap, rowHeight - vGap};
        const double left = i == 0 ? 0 : x;
        const double right = i + 1 == row.size() ? width_ : x + w;
        key.cell = {left, y, right - left, lastRow ? screenHeight_ - y : rowHeight};
        keys_.push_back(std::move(key));
        x += w;
    }
}

// The pointer leads into keys_ and holds only until the next layOut().
const KeyCap* OnScreenKeyboard::keyAt(Point p) const
{
    const auto it = std::find_if(keys_.begin(), keys_.end(), [p](const KeyCap& k) { return k.cell.contains(p); });
    return it == keys_.end() ? nullptr : &*it;
}

// Once and Locked both give capitals. Keys that type nothing, such as shift or backspace, give an
// empty string, so callers must look at the stroke's kind.
std::string OnScreenKeyboard::typed(const KeyCap& key) const
{
    switch (key.kind) {
        case Kind::Character:
            return page_ == Page::Letters && shift_ != Shift::Off ? upper(key.text) : key.text;
        case Kind::Space:
            return " ";
        case Kind::Enter:
            return "\n";
        default:
            return "";
    }
}

std::string OnScreenKeyboard::label(const KeyCap& key) const
{
    if (key.kind == Kind::Character) return typed(key);
    // A shift key on the symbol pages has no glyph, so its page name is shown instead.
    return glyph(key).empty() ? key.text : "";
}

std::string OnScreenKeyboard::glyph(const KeyCap& key) const
{
    switch (key.kind) {
        case Kind::Shift:
            if (page_ != Page::Letters) return "";
            // Off and Once share the arrow; only Locked has its own glyph.
            return shift_ == Shift::Locked ? "keyboard_capslock" : "arrow_upward";
        case Kind::Backspace:
            return "backspace";
        case Kind::Enter:
            return "keyboard_return";
        case Kind::Hide:
            return "keyboard_arrow_down";
        default:
            return "";
    }
}

const KeyCap* OnScreenKeyboard::press(Point p)
{
    slide(p);
    return pressed();
}

void OnScreenKeyboard::slide(Point p)
{
    const KeyCap* key = keyAt(p);
    // keyAt() returns an element of keys_, so the pointer difference is its index. Sliding off the
    // keys clears the highlight, and lifting there does nothing.
    pressed_ = key ? static_cast<int>(key - keys_.data()) : -1;
}

std::optional<OnScreenKeyboard::Stroke> OnScreenKeyboard::release()
{
    if (pressed_ < 0) return std::nullopt;
    // A copy, because act() may run layOut(), which clears keys_.
    const KeyCap key = keys_[pressed_];
    pressed_ = -1;
    // The text is taken before act(), which turns a single shift off; the other way round, a
    // shifted "a" would come out in lower case.
    Stroke stroke{key.kind, typed(key)};
    act(key);
    return stroke;
}

void OnScreenKeyboard::act(const KeyCap& key)
{
    switch (key.kind) {
        case Kind::Character:
            // No new layout is needed: the keys hold unshifted text, and label() applies the shift
            // when asked.
            if (shift_ == Shift::Once) shift_ = Shift::Off;
            return;
        case Kind::Shift:
            if (page_ == Page::Letters)
                shift_ = shift_ == Shift::Off ? Shift::Once : shift_ == Shift::Once ? Shift::Locked : Shift::Off;
            else
                page_ = page_ == Page::Symbols ? Page::MoreSymbols : Page::Symbols;
            break;
        case Kind::Page:
            // Both symbol pages lead back to the letters, and shift starts off again after either
            // switch.
            page_ = page_ == Page::Letters ? Page::Symbols : Page::Letters;
            shift_ = Shift::Off;
            break;
        default:
            return;
    }
    layOut();
}

void OnScreenKeyboard::reset(Page page)
{
    // Cleared before the early return, so a held key is let go even when page and shift already
    // match.
    pressed_ = -1;
    if (page_ == page && shift_ == Shift::Off) return;
    page_ = page;
    shift_ = Shift::Off;
    layOut();
}

// A breadth-first walk over the few page and shift states, pressing only shift and page keys,
// until a state has a key that types the character: the shortest way a person would go.
std::optional<std::vector<Point>> OnScreenKeyboard::keystrokesFor(const std::string& character) const
{
    // The search works on copies, so this board's page, shift and pressed key stay untouched. From
    // unshifted letters, "A" takes two presses (shift, then the letter) and "~" three (page,
    // shift, then the key).
    std::deque<std::pair<OnScreenKeyboard, std::vector<Point>>> queue{{*this, {}}};
    std::vector<std::pair<Page, Shift>> seen{{page_, shift_}};
    while (!queue.empty()) {
        auto [board, path] = std::move(queue.front());
        queue.pop_front();
        for (const KeyCap& key : board.keys_) {
            // The whole page is checked before any switch is tried, so a character already in
            // reach costs one press.
            if (board.typed(key) == character) {
                path.push_back(key.centre());
                return path;
            }
        }
        for (const KeyCap& key : board.keys_) {
            if (key.kind != Kind::Shift && key.kind != Kind::Page) continue;
            OnScreenKeyboard next = board;
            // Pressing and releasing the copy lets act() make the change, so the search follows
            // the same transitions as a real finger.
            next.press(key.centre());
            next.release();
            if (std::find(seen.begin(), seen.end(), std::pair{next.page_, next.shift_}) != seen.end()) continue;
            // States are marked when queued, so none is queued twice and the walk ends even though
            // shift and page keys form cycles.
            seen.emplace_back(next.page_, next.shift_);
            std::vector<Point> longer = path;
            longer.push_back(key.centre());
            queue.emplace_back(std::move(next), std::move(longer));
        }
    }
    return std::nullopt;
}

}  // namespace platform
