/*
 * Checks how a text field sizes its box, measures and masks its text, places its caret and edits
 * its content, then how it behaves as an input on a stage. The earlier tests drive a field
 * directly through its methods, with no stage around it. The tests at the end add fields to a
 * Stage, inject presses, text and keys, and watch the events that come back. Expected box sizes
 * allow 2 pixels on each side of the text, hence the recurring 4.
 */
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

#include "support/GuiApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// SetUpTestSuite runs once before the first test, so the fields here are made with the GUI
// application already in place.
struct TextFixture : ::testing::Test {
    static void SetUpTestSuite() { testsupport::ensureGuiApp(); }

    static std::shared_ptr<TextField> field(const std::string& text, double size = 20)
    {
        auto f = std::make_shared<TextField>();
        TextFormat fmt;
        fmt.size = size;
        f->setDefaultTextFormat(fmt);
        f->setText(text);
        return f;
    }
};

}  // namespace

TEST_F(TextFixture, AutoSizeKeepsItsEdgeAndTheBoxFollowsTheText)
{
    struct Case {
        TextField::AutoSize mode;
        double anchor;  // 0 left edge, 0.5 centre, 1 right edge
    };
    for (const Case c : {Case{TextField::AutoSize::Left, 0}, Case{TextField::AutoSize::Center, 0.5},
                         Case{TextField::AutoSize::Right, 1}}) {
        auto f = field("Hi");
        f->setPosition(100, 10);
        f->setWidth(300);
        f->setAutoSize(c.mode);
        // The box spans 100 to 400 before auto-sizing, so the point that must stay put is x = 100
        // for Left, 250 for Center and 400 for Right.
        const double anchorBefore = 100 + c.anchor * 300;
        EXPECT_NEAR(f->x() + c.anchor * f->width(), anchorBefore, 1e-6);
        EXPECT_NEAR(f->width(), f->textWidth() + 4, 1e-6);
        const double narrow = f->width();
        // Changing the text must resize the box by itself; setAutoSize is not called again, and
        // the anchor must hold through this second resize too.
        f->setText("Hi there, a much longer line");
        EXPECT_GT(f->width(), narrow);
        EXPECT_NEAR(f->x() + c.anchor * f->width(), anchorBefore, 1e-6);
        EXPECT_NEAR(f->height(), f->textHeight() + 4, 1e-6);
    }
}

TEST_F(TextFixture, WordWrapKeepsTheWidthAndGrowsDownwards)
{
    auto f = field("one two three four five six seven eight nine ten eleven twelve");
    f->setWordWrap(true);
    f->setMultiline(true);
    f->setWidth(120);
    // With word wrap on, auto-size may change only the height: the width stays at 120, which
    // leaves 120 - 4 = 116 for the text.
    f->setAutoSize(TextField::AutoSize::Left);
    auto single = field("one");
    EXPECT_DOUBLE_EQ(f->width(), 120);
    EXPECT_LE(f->textWidth(), 116);
    EXPECT_GT(f->textHeight(), 3 * single->textHeight());
    EXPECT_NEAR(f->height(), f->textHeight() + 4, 1e-6);
}

TEST_F(TextFixture, MeasuringFollowsSizeHtmlAndPasswordMask)
{
    auto small = field("Measure me", 14);
    auto big = field("Measure me", 28);
    // Doubling the font size should about double the width; the tolerance accepts ratios from 1.85
    // to 2.15, as glyph widths need not scale exactly.
    EXPECT_NEAR(big->textWidth() / small->textWidth(), 2.0, 0.15);
    EXPECT_GT(big->textHeight(), small->textHeight());

    auto html = field("");
    html->setHtmlText("<b>Bold</b> and <font size=\"40\" color=\"#FF0000\">big</font>");
    EXPECT_TRUE(html->isHtml());
    EXPECT_EQ(html->text(), "Bold and big");
    // The largest run is 40 against the plain field's 20, so a factor of 1.5 passes only if the
    // size in the markup really takes effect.
    EXPECT_GT(html->textHeight(), field("Bold and big")->textHeight() * 1.5) << "font size is in pixels";

    auto secret = field("abc");
    secret->setDisplayAsPassword(true);
    EXPECT_EQ(secret->displayedText(), "\u2022\u2022\u2022");
    EXPECT_EQ(secret->text(), "abc");
}

TEST_F(TextFixture, CaretPositionsAndIndexAtPointAgree)
{
    auto f = field("abcdef");
    EXPECT_DOUBLE_EQ(f->caretX(0), 2);
    double previous = f->caretX(0);
    // Six characters have seven caret positions, 0 to 6, and each must lie strictly to the right
    // of the one before.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_GT(f->caretX(i), previous);
        previous = f->caretX(i);
        // A point just past the middle of a character belongs to the caret position after it: for
        // i = 1 it lies in the right half of "a" and gives 1.
        const double middleOfChar = (f->caretX(i - 1) + f->caretX(i)) / 2;
        EXPECT_EQ(f->indexAtPoint({middleOfChar + 0.5, 10}), i) << "right half of character " << i - 1;
    }
    // Points beyond either end clamp to the last or first caret position.
    EXPECT_EQ(f->indexAtPoint({500, 10}), 6);
    EXPECT_EQ(f->indexAtPoint({-5, 10}), 0);
}

TEST_F(TextFixture, EditingReplacesTheSelectionAndRespectsLimits)
{
    auto f = field("hello world");
    f->setSelection(0, 5);
    f->insertText("HELLO");
    EXPECT_EQ(f->text(), "HELLO world");
    EXPECT_EQ(f->caretIndex(), 5);
    // Nothing is selected after the insert, so this deletes the one character before the caret,
    // the "O", and leaves the caret at 4.
    f->backspace();
    EXPECT_EQ(f->text(), "HELL world");
    // Moving by -10 from 4 stops at 0 instead of going negative; false moves the caret without
    // extending a selection.
    f->moveCaret(-10, false);
    f->backspace();  // at the start: nothing to delete
    EXPECT_EQ(f->text(), "HELL world");

    f->setText("ab");
    f->setMaxChars(4);
    f->setSelection(2, 2);
    // Two of the four allowed characters are taken, so only "cd" fits and the rest of the insert
    // is cut off.
    f->insertText("cdef");
    EXPECT_EQ(f->text(), "abcd");
    f->insertText("\u00e9");  // full: dropped
    EXPECT_EQ(f->text(), "abcd");

    // Zero means no limit: the field already holds four characters and still takes two more.
    f->setMaxChars(0);
    f->insertText("x\ny");  // single line: the break is dropped
    EXPECT_EQ(f->text(), "abcdxy");
    f->setSelection(1, 1);
    f->insertText("\u00e9\u00e9");  // indices are in characters, not bytes
    EXPECT_EQ(f->caretIndex(), 3);
    // Passing true extends the selection from the caret, here over "bc" at 3 to 5, which the next
    // backspace removes as a whole.
    f->moveCaret(2, true);
    EXPECT_EQ(f->selectionBegin(), 3);
    EXPECT_EQ(f->selectionEnd(), 5);
    f->backspace();
    EXPECT_EQ(f->text(), "a\u00e9\u00e9dxy");
}

// A digits field takes typed digits only; a refused key changes nothing, not even a selection
// it would have replaced. Setting the text (a placeholder) is not filtered.
TEST_F(TextFixture, ADigitsFieldTakesOnlyTypedDigits)
{
    auto f = field("Enter PIN here");
    f->setDigitsOnly(true);
    // With everything selected, a key wrongly accepted would wipe out the whole text, so a refusal
    // is easy to tell.
    f->setSelection(0, f->length());
    // U+0663 is an Arabic-Indic digit: Unicode counts it as a digit, but the field takes only 0 to
    // 9.
    for (const char* refused : {"a", " ", "\u0663", "-"}) {
        f->insertText(refused);
        EXPECT_EQ(f->text(), "Enter PIN here") << refused;
        EXPECT_EQ(f->selectionEnd(), f->length()) << refused;
    }
    f->insertText("4");
    // A longer insert is filtered character by character, not refused as a whole: "3 2a1" adds
    // "321" after the "4".
    f->insertText("3 2a1");
    EXPECT_EQ(f->text(), "4321");
}

// Enter in a single-line input is an event of its own (the owner moves on or confirms); a
// multiline field takes it as a line break instead.
TEST_F(TextFixture, EnterInASingleLineInputIsAnEventAMultilineOneBreaksTheLine)
{
    Stage stage(400, 200);
    auto input = field("12");
    input->setType(TextField::Type::Input);
    stage.addChild(input);
    int enters = 0;
    // The listener sits on the stage, so the event has to bubble up from the field; the target
    // check counts only those sent by this input.
    stage.on(EventType::EnterKey, [&](Event& e) { enters += e.target == input.get(); });
    stage.setFocus(input.get());
    stage.injectKey(Stage::Key::Enter);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(input->text(), "12");
    input->setMultiline(true);
    input->setSelection(2, 2);
    stage.injectKey(Stage::Key::Enter);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(input->text(), "12\n");
}

TEST_F(TextFixture, PressFocusesAnInputTypingSendsTextChangeThenKeyRelease)
{
    Stage stage(400, 200);
    auto input = field("abcdef");
    input->setType(TextField::Type::Input);
    input->setWidth(300);
    input->setHeight(40);
    input->setPosition(10, 10);
    auto label = field("label");
    label->setPosition(10, 100);
    stage.addChild(input);
    stage.addChild(label);
    std::vector<std::string> log;
    stage.setFocusObserver([&](TextField* was, TextField* now) {
        log.push_back(std::string("focus ") + (was ? "field" : "none") + "->" + (now ? "field" : "none"));
    });
    stage.on(EventType::KeyboardActivate, [&](Event&) { log.push_back("activate"); });
    stage.on(EventType::KeyboardDeactivate, [&](Event&) { log.push_back("deactivate"); });
    // Logging the caret from inside the handler shows that it has already moved when the app hears
    // of the press.
    input->on(EventType::Press, [&](Event&) { log.push_back("press caret " + std::to_string(input->caretIndex())); });
    stage.on(EventType::TextChange,
             [&](Event& e) { log.push_back("change " + static_cast<TextField*>(e.target)->text()); });
    stage.on(EventType::KeyRelease, [&](Event&) { log.push_back("key"); });

    // Half a pixel left of caret position 3 is the right half of the character before it, so the
    // press must give caret 3.
    const double between2and3 = input->caretX(3) - 0.5;
    stage.injectPress(input->localToGlobal({between2and3, 15}));
    stage.injectRelease(input->localToGlobal({between2and3, 15}));
    EXPECT_EQ(stage.focus(), input.get());
    EXPECT_EQ(log, (std::vector<std::string>{"focus none->field", "activate", "press caret 3"}));

    log.clear();
    // Each injected character makes its own change and key pair. Backspace does the same, while
    // Home changes no text and adds only a "key", seven entries in all.
    stage.injectText("XY");
    stage.injectKey(Stage::Key::Backspace);
    stage.injectKey(Stage::Key::Home);
    EXPECT_EQ(log, (std::vector<std::string>{"change abcXdef", "key", "change abcXYdef", "key", "change abcXdef", "key",
                                             "key"}));
    EXPECT_EQ(input->caretIndex(), 0);

    log.clear();
    stage.injectPress(label->localToGlobal({5, 5}));  // a display field does not take the focus
    stage.injectRelease(label->localToGlobal({5, 5}));
    // Home left the caret at 0 and the press on the label did not move it, so "Z" goes in at the
    // front.
    stage.injectText("Z");
    EXPECT_EQ(input->text(), "ZabcXdef");
    input->removeFromParent();  // a field leaving the stage gives the focus up
    EXPECT_EQ(stage.focus(), nullptr);
    EXPECT_EQ(log.back(), "deactivate");
}
