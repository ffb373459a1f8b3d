/*
 * Loads layout XML into the shared library, creates symbols from it and checks the resulting trees
 * and error messages. Loading parses and validates a file and stores its symbols by name; creating
 * resolves classes, references, colours and glyphs, so those mistakes show up later than syntax
 * mistakes. The library is a single instance, which means symbols loaded by one test remain for
 * the following ones and their names must not clash. Expected messages contain line numbers, so
 * the line breaks in the XML strings are part of the tests.
 */
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

#include "support/GuiApp.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

class Dialog : public Symbol {
public:
    // Runs once the symbol's parts exist, so the path can be looked up here. The part sits outside
    // the looks, and the raw pointer therefore does not depend on which look is shown.
    void built() override { title = &part<TextField>("panel/txtTitle"); }
    TextField* title = nullptr;
};

const char* dialogXml = R"(<layouts>
  <palette ink="#102030"/>
  <symbol name="TestButton" width="100" height="40">
    <rect name="bg" w="100" h="40" fill="ink" radius="6"/>
    <text name="txtLabel" w="100" h="40" size="16" align="center"/>
  </symbol>
  <symbol name="TestDialog" class="TestDialogClass" width="415" height="300">
    <rect w="415" h="300" fill="#FFFFFF"/>
    <symbol name="panel" x="10" y="20">
      <text name="txtTitle" w="300" size="18" bold="true" text="Title"/>
      <input name="txtCode" y="40" w="300" h="40" size="20" text="Enter code here" maxchars="6"/>
    </symbol>
    <look n="1"><symbol name="btnOk" ref="TestButton" x="150" y="240" label="OK"/></look>
    <look n="2">
      <symbol name="btnYes" ref="TestButton" x="50" y="240" label="Yes"/>
      <hit name="btnNo" x="250" y="240" w="100" h="44"/>
    </look>
  </symbol>
</layouts>)";

struct LayoutFixture : ::testing::Test {
    // Runs once for the suite and not before each test, because loading the same symbols a second
    // time would fail as already defined.
    static void SetUpTestSuite()
    {
        testsupport::ensureGuiApp();
        LayoutLibrary::registerClass("TestDialogClass", [] { return std::make_shared<Dialog>(); });
        LayoutLibrary::instance().loadString(dialogXml, "test-dialog.xml");
    }
    LayoutLibrary& lib = LayoutLibrary::instance();
};

// Returns the message so that tests can compare text. The placeholder makes a missing error show
// up as a readable mismatch, and an exception of another type passes through and fails the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const LayoutError& e) {
        return e.what();
    }
    return "(no LayoutError)";
}

}  // namespace

TEST_F(LayoutFixture, BuildsBoundClassesNestedSymbolsAndLooks)
{
    auto dialog = lib.create<Dialog>("TestDialog");
    ASSERT_NE(dialog->title, nullptr) << "built() found its part";
    EXPECT_EQ(dialog->title->text(), "Title");
    auto& code = dialog->part<TextField>("panel/txtCode");
    EXPECT_EQ(code.type(), TextField::Type::Input);
    EXPECT_EQ(code.maxChars(), 6);
    EXPECT_EQ(code.text(), "Enter code here");
    EXPECT_DOUBLE_EQ(dialog->designWidth(), 415);
    EXPECT_EQ(dialog->lookCount(), 2);
    EXPECT_EQ(dialog->currentLook(), 1);
    // The label attribute on the reference ends up as text in the txtLabel of the referenced
    // button. The reference kept here is compared again after two look changes.
    auto& label = dialog->part<TextField>("btnOk/txtLabel");
    EXPECT_EQ(label.text(), "OK");
    EXPECT_DOUBLE_EQ(dialog->part("btnOk").x(), 150);
    EXPECT_EQ(lib.colour("ink"), 0x102030u);

    dialog->gotoLook(2);
    EXPECT_EQ(dialog->findPart("btnOk"), nullptr);
    Element& yes = dialog->part("btnYes");
    // The shared children are the unnamed rectangle at 0 and panel at 1, so the first child of the
    // look comes at 2.
    EXPECT_EQ(dialog->indexOf(&yes), 2) << "the look's children sit above the shared ones";
    dialog->gotoLook(1);
    EXPECT_EQ(&dialog->part<TextField>("btnOk/txtLabel"), &label) << "looks are built once and kept";
    dialog->gotoLook(2);
    EXPECT_EQ(&dialog->part("btnYes"), &yes);
}

TEST_F(LayoutFixture, MisuseNamesTheSymbolLookAndPart)
{
    auto dialog = lib.create<Dialog>("TestDialog");
    // The part exists in look 2, but lookups cover what is currently shown, and a new dialog
    // starts at look 1. Naming the look in the message makes this kind of mistake visible.
    EXPECT_EQ(errorOf([&] { dialog->part("btnYes"); }), "layout symbol 'TestDialog', look 1: no part 'btnYes'");
    // A part that exists but has another class gets its own wording, distinct from a missing one.
    EXPECT_EQ(errorOf([&] { dialog->part<TextField>("btnOk"); }),
              "layout symbol 'TestDialog', look 1: no part 'btnOk' of the expected type");
    EXPECT_EQ(errorOf([&] { dialog->gotoLook(3); }), "layout symbol 'TestDialog' has no look 3 (it has 2)");
    EXPECT_EQ(errorOf([&] { lib.create("Nope"); }), "no layout symbol 'Nope'");
    // TestButton declares no class, so asking for it as a Dialog must fail and not return a
    // wrongly typed object.
    EXPECT_EQ(errorOf([&] { lib.create<Dialog>("TestButton"); }),
              "layout symbol 'TestButton' is not bound to the requested class");
}

TEST_F(LayoutFixture, BadLayoutsFailWithFileAndLine)
{
    struct Case {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {"<layouts>\n<symbol name=\"A\">\n<rect w=\"x\"/></symbol></layouts>",
         "bad.xml:3: attribute w=\"x\" is not a number"},
        {"<layouts>\n<symbol name=\"A\"><rectangle/></symbol></layouts>", "bad.xml:2: unexpected element <rectangle>"},
        {"<layouts>\n\n<symbol name=\"A\"><text colour=\"#FFFFFF\"/></symbol></layouts>",
         "bad.xml:3: <text> has no attribute 'colour'"},
        {"<layouts><symbol name=\"A\">\n<rect></layouts>", "bad.xml:2: Start-end tags mismatch"},
        {"<layouts><symbol name=\"TestButton\"/></layouts>", "already defined at test-dialog.xml:3"},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf([&] { lib.loadString(c.xml, "bad.xml"); });
        // Searches for a fragment because the full message may hold more, such as the parser's own
        // details.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // Symbol A opens in the first four cases, so none of those failed loads may leave a partly
    // read definition behind.
    EXPECT_FALSE(lib.has("A")) << "a bad file adds nothing";
}

TEST_F(LayoutFixture, CreateTimeErrorsNameWhatIsMissing)
{
    lib.loadString(R"(<layouts>
      <symbol name="Unbound" class="NoSuchClass"/>
      <symbol name="BadRef"><symbol name="x" ref="Missing"/></symbol>
      <symbol name="BadColour"><rect fill="nocolour"/></symbol>
      <symbol name="BadGlyph"><icon glyph="no_such_icon"/></symbol>
      <symbol name="Loop"><symbol name="me" ref="Loop"/></symbol>
    </layouts>)",
                   "create-errors.xml");
    EXPECT_NE(errorOf([&] { lib.create("Unbound"); }).find("class 'NoSuchClass', which is not registered"),
              std::string::npos);
    EXPECT_EQ(errorOf([&] { lib.create("BadRef"); }), "create-errors.xml:3: no layout symbol 'Missing'");
    EXPECT_NE(errorOf([&] { lib.create("BadColour"); }).find("fill=\"nocolour\" is neither"), std::string::npos);
    EXPECT_NE(errorOf([&] { lib.create("BadGlyph"); }).find("no icon glyph named 'no_such_icon'"), std::string::npos);
    // Loop refers to itself by name, so building it without this check would recurse without end.
    EXPECT_NE(errorOf([&] { lib.create("Loop"); }).find("contains itself"), std::string::npos);
}

TEST_F(LayoutFixture, PartPathsListEveryLookAndNestedSymbol)
{
    // Paths come in document order with each parent ahead of its parts, and references are
    // expanded, as in btnOk/bg. Elements without a name, such as the dialog's background
    // rectangle, are left out, and paths from different looks carry no look number.
    const auto paths = lib.partPaths("TestDialog");
    const std::vector<std::string> expected = {"panel",           "panel/txtTitle", "panel/txtCode", "btnOk",
                                               "btnOk/bg",        "btnOk/txtLabel", "btnYes",        "btnYes/bg",
                                               "btnYes/txtLabel", "btnNo"};
    EXPECT_EQ(paths, expected);
}

TEST_F(LayoutFixture, TheAppsLayoutsLoadAndEverySymbolBuilds)
{
    // The symbols and the colour checked below come from this directory, because the XML above
    // defines none of them.
    lib.loadDirectory(LayoutLibrary::defaultDirectory());
    ASSERT_TRUE(lib.has("CheckBox"));
    auto box = lib.create("CheckBox");
    EXPECT_EQ(box->lookCount(), 2);
    // Uses findPart, which returns null for a missing part, so a failure is reported as an
    // expectation and not as an exception.
    EXPECT_NE(box->findPart("box"), nullptr);
    auto button = lib.create("PrimaryButton");
    EXPECT_NE(button->findPart("dimensions"), nullptr);
    EXPECT_EQ(lib.colour("primary"), 0x286185u);
}
