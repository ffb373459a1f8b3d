// The keyboard model on a 1080 x 2340 phone: which key a finger hits in each row, the page and
// shift switches, and the keys it plays to type a character.
#include "platform/keyboard/OnScreenKeyboard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::KeyCap;
using platform::OnScreenKeyboard;
using platform::Point;
using Kind = KeyCap::Kind;

class OnScreenKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { board.setScreen(1080, 2340); }

    const KeyCap& key(Kind kind, const std::string& text = "")
    {
        for (const KeyCap& k : board.keys())
            if (k.kind == kind && (text.empty() || k.text == text)) return k;
        throw std::runtime_error("no key " + text);
    }
    // Presses and lifts the finger at p; gives what was typed ("" for a key that types nothing).
    std::string tapAt(Point p)
    {
        board.press(p);
        const auto stroke = board.release();
        return stroke ? stroke->text : "<none>";
    }
    std::string tap(Kind kind, const std::string& text = "") { return tapAt(key(kind, text).centre()); }
    // The centre line of a row of keys, from the top row down.
    double rowY(int row)
    {
        static const char* const firstKeys[] = {"q", "a", "z", ","};
        return key(Kind::Character, firstKeys[row]).centre().y;
    }

    OnScreenKeyboard board;
};

TEST_F(OnScreenKeyboardTest, TheBoardCoversTheBottomThirdAndItsCellsTileEachRow)
{
    EXPECT_NEAR(board.height(), 0.35 * 2340, 1e-9);
    EXPECT_DOUBLE_EQ(board.top() + board.height(), 2340);
    for (const KeyCap& k : board.keys()) {
        EXPECT_GE(k.cap.x, k.cell.x);
        EXPECT_LE(k.cap.right(), k.cell.right());
        EXPECT_GE(k.cap.y, board.top());
        EXPECT_GT(k.cap.width, 40);  // a finger's width on a phone
    }
    // A horizontal sweep across every row meets no gap: neighbouring cells touch.
    for (int row = 0; row < 4; ++row)
        for (double x = 0; x < 1080; x += 3)
            EXPECT_NE(board.keyAt({x, rowY(row)}), nullptr) << "row " << row << " x " << x;
    EXPECT_EQ(board.keyAt({540, board.top() - 1}), nullptr);  // above the board
    EXPECT_EQ(board.keyAt({100, board.top() + 5}), nullptr);  // the tool strip left of the hide key
}

TEST_F(OnScreenKeyboardTest, EachRowHitsTheKeyUnderTheFinger)
{
    struct Case {
        int row;
        double x;
        Kind kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 2, Kind::Character, "q"}, {0, 500, Kind::Character, "t"}, {0, 1078, Kind::Character, "p"},
        {1, 2, Kind::Character, "a"}, {1, 540, Kind::Character, "g"}, {1, 1078, Kind::Character, "l"},
        {2, 2, Kind::Shift, ""},      {2, 200, Kind::Character, "z"}, {2, 1078, Kind::Backspace, ""},
        {3, 2, Kind::Page, "?123"},   {3, 540, Kind::Space, ""},      {3, 1078, Kind::Enter, ""},
    };
    for (const Case& c : cases) {
        const KeyCap* k = board.keyAt({c.x, rowY(c.row)});
        ASSERT_NE(k, nullptr) << c.row << " " << c.x;
        EXPECT_EQ(k->kind, c.kind) << c.row << " " << c.x;
        EXPECT_EQ(k->text, c.text) << c.row << " " << c.x;
    }
    // The bottom row's cells reach down to the screen's edge.
    EXPECT_EQ(board.keyAt({540, 2339})->kind, Kind::Space);
    EXPECT_EQ(board.keyAt({1000, board.top() + 5})->kind, Kind::Hide);
}

TEST_F(OnScreenKeyboardTest, ShiftActsOnceThenLocksThenGoesOff)
{
    EXPECT_EQ(tap(Kind::Character, "h"), "h");
    tap(Kind::Shift);
    EXPECT_EQ(board.label(key(Kind::Character, "h")), "H");
    EXPECT_EQ(tap(Kind::Character, "h"), "H");
    EXPECT_EQ(tap(Kind::Character, "i"), "i");  // once only

    tap(Kind::Shift);
    tap(Kind::Shift);
    EXPECT_EQ(board.shift(), OnScreenKeyboard::Shift::Locked);
    EXPECT_EQ(board.glyph(key(Kind::Shift)), "keyboard_capslock");
    EXPECT_EQ(tap(Kind::Character, "a") + tap(Kind::Character, "b"), "AB");
    tap(Kind::Shift);
    EXPECT_EQ(tap(Kind::Character, "a"), "a");
}

TEST_F(OnScreenKeyboardTest, PageAndShiftKeysSwitchBetweenLettersAndBothSymbolPages)
{
    const Point topLeft = key(Kind::Character, "q").centre();
    tap(Kind::Page);
    EXPECT_EQ(board.page(), OnScreenKeyboard::Page::Symbols);
    EXPECT_EQ(tapAt(topLeft), "1");
    EXPECT_EQ(board.label(key(Kind::Shift)), "=\\<");
    tap(Kind::Shift);
    EXPECT_EQ(board.page(), OnScreenKeyboard::Page::MoreSymbols);
    EXPECT_EQ(tapAt(topLeft), "~");
    tap(Kind::Shift);
    EXPECT_EQ(tapAt(topLeft), "1");
    EXPECT_EQ(board.label(key(Kind::Page)), "ABC");
    tap(Kind::Page);
    EXPECT_EQ(tapAt(topLeft), "q");

    tap(Kind::Shift);
    tap(Kind::Page);  // leaving the letters drops the shift
    tap(Kind::Page);
    EXPECT_EQ(board.shift(), OnScreenKeyboard::Shift::Off);
}

TEST_F(OnScreenKeyboardTest, TheKeyActsWhereTheFingerLifts)
{
    board.press(key(Kind::Character, "q").centre());
    EXPECT_EQ(board.pressed()->text, "q");
    board.slide(key(Kind::Character, "w").centre());
    EXPECT_EQ(board.release()->text, "w");
    EXPECT_EQ(board.pressed(), nullptr);

    board.press({100, board.top() + 5});  // on the empty strip
    EXPECT_FALSE(board.release());
}

TEST_F(OnScreenKeyboardTest, KeystrokesTakeTheShortestWayToTheCharacter)
{
    struct Case {
        std::string character;
        std::size_t presses;
    };
    for (const Case& c : std::vector<Case>{{"x", 1}, {" ", 1}, {"\n", 1}, {"X", 2}, {"7", 2}, {"\u00A3", 3}}) {
        OnScreenKeyboard copy = board;
        const auto keys = copy.keystrokesFor(c.character);
        ASSERT_TRUE(keys) << c.character;
        EXPECT_EQ(keys->size(), c.presses) << c.character;
        std::string typed;
        for (Point p : *keys) {
            copy.press(p);
            typed = copy.release()->text;
        }
        EXPECT_EQ(typed, c.character);
    }
    EXPECT_FALSE(board.keystrokesFor("\u00E9"));
    EXPECT_EQ(board.page(), OnScreenKeyboard::Page::Letters);  // planning leaves the board alone
}

TEST_F(OnScreenKeyboardTest, TheBoardIsAThirdOfTheScreenButNeverTallerThanMostOfItsWidth)
{
    board.setScreen(2000, 1200);
    EXPECT_NEAR(board.height(), 0.35 * 1200, 1e-9);
    board.setScreen(600, 3000);
    EXPECT_NEAR(board.height(), 0.8 * 600, 1e-9);
    EXPECT_DOUBLE_EQ(board.top(), 3000 - 480);
}

}  // namespace
