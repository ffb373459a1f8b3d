/*
 * Checks the rules for reading a server answer: AnswerReader parses the text, and the tree is then
 * walked through AnswerNode by name or position. Reads that find nothing give a missing node or an
 * empty text, so calls can be chained without testing each step. Several tests read one shared
 * answer; a table covers how a single element turns into text, and the rest cover plain text,
 * unparsable answers and writing out.
 */
#include "network/AnswerReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The root has six children: five elements and the loose text. The comment and the blanks between
// tags do not count.
constexpr const char* kAnswer = R"(<root>
  <name>  Ana Cruz  </name>
  <empty/>
  <!-- not a child -->
  <news><item><title>T1</title></item><item><title> T2 </title></item></news>
  loose text
  <dup>first</dup><dup>second</dup>
</root>)";

std::vector<std::string> texts(const std::vector<AnswerNode>& nodes)
{
    std::vector<std::string> result;
    // Elements are shown in angle brackets so that one list can check kind, name and order
    // together with bare texts.
    for (const AnswerNode& node : nodes) result.push_back(node.isElement() ? "<" + node.name() + ">" : node.text());
    return result;
}

TEST(AnswerReader, ChildrenAreElementsAndTrimmedTextInDocumentOrder)
{
    const AnswerReader answer(kAnswer);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(texts(answer.root().children()),
              (std::vector<std::string>{"<name>", "<empty>", "<news>", "loose text", "<dup>", "<dup>"}));
    EXPECT_EQ(texts(answer.root().elements("dup")), (std::vector<std::string>{"<dup>", "<dup>"}));
    EXPECT_EQ(answer.root().elements().size(), 5u);
}

TEST(AnswerReader, ChildByNameReadsTextMarkupOrEmpty)
{
    const AnswerNode root = AnswerReader(kAnswer).root();
    EXPECT_EQ(root.child("name").text(), "Ana Cruz");
    EXPECT_EQ(root.child("empty").text(), "");
    EXPECT_EQ(root.child("absent").text(), "");
    EXPECT_EQ(root.child("dup").text(), "first");
    // An element holding other elements reads as its own markup, inner blanks included, while a
    // leaf reads as trimmed text.
    EXPECT_EQ(root.child("news").text(), "<news><item><title>T1</title></item><item><title> T2 </title></item></news>");
    EXPECT_EQ(root.child("absent").child("deeper").text(), "");
}

TEST(AnswerReader, PositionsCountChildrenFromOneOrZero)
{
    const AnswerNode root = AnswerReader(kAnswer).root();
    // nth() counts from 1 and at() from 0, so both calls give the same child. With six children,
    // nth(7) and at(6) below are one past the end.
    EXPECT_EQ(root.nth(1).text(), "Ana Cruz");
    EXPECT_EQ(root.at(0).text(), "Ana Cruz");
    EXPECT_EQ(root.nth(4).text(), "loose text");
    EXPECT_EQ(root.at(5).text(), "second");
    EXPECT_FALSE(root.nth(0).exists());
    EXPECT_FALSE(root.nth(7).exists());
    EXPECT_EQ(root.at(6).text(), "");
}

TEST(AnswerReader, HasChildrenCountsTextButNotBlanks)
{
    const AnswerNode root = AnswerReader(kAnswer).root();
    EXPECT_TRUE(root.hasChildren());
    EXPECT_TRUE(root.child("name").hasChildren());
    EXPECT_FALSE(root.child("empty").hasChildren());
    EXPECT_FALSE(AnswerReader("<r>  \n </r>").root().hasChildren());
    EXPECT_FALSE(root.child("absent").hasChildren());
}

TEST(AnswerReader, ListItemsReadTheirOwnChildren)
{
    std::vector<std::string> titles;
    for (const AnswerNode& item : AnswerReader(kAnswer).root().child("news").elements())
        titles.push_back(item.child("title").text());
    EXPECT_EQ(titles, (std::vector<std::string>{"T1", "T2"}));
}

TEST(AnswerReader, NodesOutliveTheirReader)
{
    // The reader is destroyed at the inner brace, so the node must keep the document alive itself.
    // Other tests depend on this when they take root() from a temporary reader.
    std::optional<AnswerNode> kept;
    {
        const AnswerReader answer(kAnswer);
        kept = answer.root().child("news").nth(2);
    }
    EXPECT_EQ(kept->child("title").text(), "T2");
}

struct TextCase {
    const char* answer;
    const char* expected;  // the text of the root's child "v"
};

class TextRule : public testing::TestWithParam<TextCase> {};

TEST_P(TextRule, ReadsAsExpected)
{
    const AnswerReader answer(GetParam().answer);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.root().child("v").text(), GetParam().expected);
}

// Outer blanks go and inner ones stay. A comment splits the text into pieces that are trimmed
// before being joined, so "one" and " two" give "onetwo".
INSTANTIATE_TEST_SUITE_P(AnswerReader, TextRule,
                         testing::Values(TextCase{"<r><v>\n\t x  y \n</v></r>", "x  y"},
                                         TextCase{"<r><v>A &amp; B &lt;</v></r>", "A & B <"},
                                         TextCase{"<r><v><![CDATA[ a<b ]]></v></r>", "a<b"},
                                         TextCase{"<r><v>one<!-- c --> two</v></r>", "onetwo"},
                                         TextCase{"<r><v>one <b>two</b> three</v></r>", "<v>one <b>two</b> three</v>"},
                                         TextCase{"<r><v k=\"1\"/></r>", ""}));

TEST(AnswerReader, PlainTextIsARootWithoutChildren)
{
    // Text without markup is no parse failure: it becomes a root that has text but no children, so
    // asking it for a child finds nothing.
    const AnswerReader answer("  true \n");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.root().text(), "true");
    EXPECT_FALSE(answer.root().hasChildren());
    EXPECT_EQ(answer.root().child("response").text(), "");
    EXPECT_EQ(answer.xml(), "true");
}

TEST(AnswerReader, UnreadableAnswerGivesEmptyReads)
{
    // In order: an unclosed element, two roots, text before the root, and a name beginning with a
    // digit. Reads on the missing root must stay empty instead of failing.
    for (const char* text : {"<a><b></a>", "<a/><b/>", "text<a/>", "<0>x</0>"}) {
        const AnswerReader answer(text);
        EXPECT_FALSE(answer.ok()) << text;
        EXPECT_FALSE(answer.error().empty()) << text;
        EXPECT_FALSE(answer.root().exists()) << text;
        EXPECT_EQ(answer.root().nth(1).text(), "") << text;
        EXPECT_EQ(answer.xml(), "") << text;
    }
}

TEST(AnswerReader, WritesTheDocumentOutCompactly)
{
    EXPECT_EQ(AnswerReader("<?xml version=\"1.0\"?>\n<r>\n <a>1</a>\n</r>").xml(), "<r><a>1</a></r>");
}

}  // namespace
