/*
 * Checks how a server answer, JSON or XML, is brought to one compact XML text. An answer holding
 * an opening brace is tried as JSON, and its members become elements under a root named response;
 * other answers lose their default namespace declarations, are parsed and are written out again.
 * What cannot be parsed comes back as text instead of an error. Two tables cover these ways, and
 * single tests cover the helpers, the reused buffer and the agreement of normalise() with the same
 * steps done one by one.
 */
#include "network/AnswerNormaliser.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>

namespace {

struct NormaliseCase {
    const char* what;
    std::string body;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NormaliseCase; failures then show the description instead of raw bytes.
void PrintTo(const NormaliseCase& c, std::ostream* os)
{
    *os << c.what;
}

class Normalise : public testing::TestWithParam<NormaliseCase> {};

TEST_P(Normalise, GivesTheExpectedAnswerText)
{
    EXPECT_EQ(AnswerNormaliser::normalise(GetParam().body), GetParam().expected);
}

// A number is kept when it is integral and fits signed 32 bits: 1e2 gives 100, while 2147483648
// and 3e9 are too large and 2.5 is not integral, so their elements stay empty. Array elements are
// named 0, 1 and so on; XML names cannot begin with a digit, so the converted text does not parse
// and is returned as it stands.
INSTANTIATE_TEST_SUITE_P(
    Json, Normalise,
    testing::Values(
        NormaliseCase{"one text member", R"({"response":"VALID"})", "<response><response>VALID</response></response>"},
        NormaliseCase{"non-integers and null are empty", R"({"response":"VALID","n":3,"r":2.5,"z":null})",
                      "<response><response>VALID</response><n>3</n><r/><z/></response>"},
        NormaliseCase{"signed 32-bit bounds",
                      R"({"a":2147483647,"b":-2147483648,"c":2147483648,"d":-2147483649,"e":18446744073709551615})",
                      "<response><a>2147483647</a><b>-2147483648</b><c/><d/><e/></response>"},
        NormaliseCase{"integral numbers written as decimals count as integers", R"({"a":1.0,"b":1e2,"c":-0.0,"d":3e9})",
                      "<response><a>1</a><b>100</b><c>0</c><d/></response>"},
        NormaliseCase{"booleans", R"({"t":true,"f":false})", "<response><t>true</t><f>false</f></response>"},
        NormaliseCase{"nested objects nest", R"({"user":{"id":"7","name":"Ana","tags":{}},"ok":true})",
                      "<response><user><id>7</id><name>Ana</name><tags/></user><ok>true</ok></response>"},
        NormaliseCase{"member order of the text is kept", R"({"z":"1","a":"2","m":"3","a":"4"})",
                      "<response><z>1</z><a>2</a><m>3</m><a>4</a></response>"},
        NormaliseCase{"markup characters in texts are escaped", R"({"m":"a < b && c > d"})",
                      "<response><m>a &lt; b &amp;&amp; c &gt; d</m></response>"},
        NormaliseCase{"UTF-8 and JSON escapes", R"({"m":"Jos\u00e9 \"J\" \u20ac"})",
                      "<response><m>José \"J\" €</m></response>"},
        NormaliseCase{"an empty object", "{}", "<response/>"},
        NormaliseCase{"arrays name elements by index, which no XML reader takes", R"({"list":[1,"x"]})",
                      "<response><list><0>1</0><1>x</1></list></response>"},
        NormaliseCase{"a number out of simdjson's range keeps the text", R"({"a":1e400})", R"({"a":1e400})"},
        NormaliseCase{"text with a brace that is not JSON", "value {unclosed", "value {unclosed"}));

// Default namespace declarations are removed from the text itself, which is why one outside markup
// goes too. Malformed XML keeps even its outer blanks, while plain text is trimmed. A bare
// ampersand stays bare in plain text, but inside an element it is written escaped again.
INSTANTIATE_TEST_SUITE_P(
    Xml, Normalise,
    testing::Values(
        NormaliseCase{"declaration and indentation go",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n  <a> x </a>\n  <b/>\n</r>\n",
                      "<r><a> x </a><b/></r>"},
        NormaliseCase{"default namespace removed", R"(<r xmlns="http://tempuri.org/"><a>1</a></r>)", "<r><a>1</a></r>"},
        NormaliseCase{"in any letter case, wherever it stands", R"(<r XMLNS="urn:a"><a XmlNs="urn:b" k="v">1</a></r>)",
                      R"(<r><a k="v">1</a></r>)"},
        NormaliseCase{"prefixed declarations stay", R"(<r xmlns:foo="urn:f" xmlns="urn:d"><foo:a>1</foo:a></r>)",
                      R"(<r xmlns:foo="urn:f"><foo:a>1</foo:a></r>)"},
        NormaliseCase{"outside markup too", R"(xmlns="urn:x" ok)", "ok"},
        NormaliseCase{"an unclosed declaration is no match", R"(<r xmlns="urn:x>1</r>)", R"(<r xmlns="urn:x>1</r>)"},
        NormaliseCase{"entities survive the round trip", "<r>A &amp; B &lt;C&gt;</r>", "<r>A &amp; B &lt;C&gt;</r>"},
        NormaliseCase{"plain text passes trimmed", "  true \r\n", "true"},
        NormaliseCase{"plain text keeps its characters", " P200 sent & done ", "P200 sent & done"},
        NormaliseCase{"a text section alone stays one", "<![CDATA[x<y]]>", "<![CDATA[x<y]]>"},
        NormaliseCase{"malformed XML passes unchanged", " <a><b></a> ", " <a><b></a> "},
        NormaliseCase{"text beside the root element is no document", "<a/>tail", "<a/>tail"},
        NormaliseCase{"two root elements are no document", "<a/><b/>", "<a/><b/>"},
        NormaliseCase{"empty body", "", ""}));

TEST(AnswerNormaliser, ConvertedJsonReadsByTheAnswerRules)
{
    // The ampersand is escaped when the JSON is converted and unescaped by the reader, so the text
    // comes out as it went in.
    const AnswerReader answer(AnswerNormaliser::normalise(R"({"m":"a < b & c","n":{"k":"1"}})"));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.root().name(), "response");
    EXPECT_EQ(answer.root().child("m").text(), "a < b & c");
    EXPECT_EQ(answer.root().child("n").child("k").text(), "1");
}

// The work buffer is reused from answer to answer: nothing of a longer answer before may show.
TEST(AnswerNormaliser, EachAnswerNormalisesAsOnItsOwn)
{
    // The 5000 filler characters make the first answer far longer than those that follow, so
    // anything left in the buffer would show behind a short result.
    const std::string longXml = "<r xmlns=\"urn:x\"><a>" + std::string(5000, 'x') + "</a></r>";
    const std::string longJson = R"({"a":")" + std::string(5000, 'y') + R"("})";
    for (const std::string& before : {longXml, longJson, std::string("<a><b></a>")}) {
        // The result is dropped, as the call is there to fill the buffer; the third text is
        // malformed and so leaves by the failing way.
        AnswerNormaliser::normalise(before);
        EXPECT_EQ(AnswerNormaliser::normalise(R"(<r xmlns="urn:y"><b>1</b></r>)"), "<r><b>1</b></r>");
        EXPECT_EQ(AnswerNormaliser::normalise(R"({"b":"2"})"), "<response><b>2</b></response>");
        EXPECT_EQ(AnswerNormaliser::normalise("<a><b></a>"), "<a><b></a>");
    }
}

TEST(AnswerNormaliser, JsonToXmlWithoutParentWritesTheMembersOnly)
{
    // The element refers to the parser's own document, so the parser has to live as long as value
    // is read.
    simdjson::dom::parser parser;
    simdjson::dom::element value;
    ASSERT_EQ(parser.parse(std::string(R"({"a":"1","b":[true]})")).get(value), simdjson::SUCCESS);
    // Passing false leaves off the response root, which is written by default. This text is not
    // parsed again, so an element named 0 does no harm here.
    EXPECT_EQ(AnswerNormaliser::JSONtoXMLString(value, false), "<a>1</a><b><0>true</0></b>");
    EXPECT_EQ(AnswerNormaliser::JSONtoXMLString(value), "<response><a>1</a><b><0>true</0></b></response>");
}

TEST(AnswerNormaliser, IsJsonWhenABraceOccursAnywhere)
{
    // One opening brace decides, even in a text that is no JSON; square brackets alone do not
    // count.
    EXPECT_TRUE(AnswerNormaliser::isJSON("text { more"));
    EXPECT_FALSE(AnswerNormaliser::isJSON("<r>[1]</r>"));
}

TEST(AnswerNormaliser, SanitizeXmlFailsOnWhatDoesNotParse)
{
    EXPECT_FALSE(AnswerNormaliser::sanitizeXML("<a><b></a>").ok());
    const AnswerReader parsed = AnswerNormaliser::sanitizeXML(R"(<a xmlns="urn:x"><b>1</b></a>)");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.root().child("b").text(), "1");
}

}  // namespace

namespace {

// The answer step spelled out: convert, remove default namespaces, parse, write out again;
// the converted text itself when it does not parse.
std::string stepByStep(const std::string& json)
{
    simdjson::dom::parser parser;
    // The conversion to an element throws if parsing failed, so the texts passed in must be valid
    // JSON.
    const simdjson::dom::element value = parser.parse(json);
    const std::string converted = AnswerNormaliser::JSONtoXMLString(value);
    const AnswerReader reader = AnswerNormaliser::sanitizeXML(converted);
    return reader.ok() ? reader.xml() : converted;
}

TEST(AnswerNormaliser, TheShortcutForJsonGivesWhatTheStepsGive)
{
    // Chosen where a direct way could differ from the steps: texts of blanks only, control
    // characters, nested empties, a namespace look-alike within a text, and names such as 1st,
    // which XML refuses, so that the whole result falls back to the converted text.
    const char* cases[] = {
        R"({"a":"x","b":"","c":"   ","d":" y ","e":"\t\n","f":"tab\there"})",
        R"({"nl":"one\ntwo","cr":"one\r\ntwo","ctl":"bell\u0007","nul":"a\u0000b"})",
        R"({"o":{},"p":{"q":{}},"r":[],"s":[1,2],"t":{"u":null,"v":2.5,"w":7}})",
        R"({"ns":"xmlns=\"urn:x\" kept?","amp":"a & b < c > d","quote":"say \"hi\"","uni":"Peña ⚓"})",
        R"({"a:b":"colon","1st":"digit first","-x":"dash first","_ok":"fine","é":"accent"})",
        R"({})",
        R"({"response":"VALID"})",
    };
    for (const char* json : cases) EXPECT_EQ(AnswerNormaliser::normalise(json), stepByStep(json)) << json;
}

}  // namespace
