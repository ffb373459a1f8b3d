#include "network/AnswerReader.h"

#include <utility>

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";  // XML's white space

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool isElementNode(pugi::xml_node node)
{
    return node.type() == pugi::node_element;
}

bool isTextNode(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Comments, processing instructions and blank text are not children.
bool isChildNode(pugi::xml_node node)
{
    return isElementNode(node) || (isTextNode(node) && !trimmed(node.value()).empty());
}

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

}  // namespace

AnswerNode::AnswerNode(std::shared_ptr<const pugi::xml_document> document, pugi::xml_node node)
    : document_(std::move(document)), node_(node)
{
}

std::string AnswerNode::name() const
{
    return isElement() ? node_.name() : std::string();
}

std::string AnswerNode::text() const
{
    if (isTextNode(node_)) return std::string(trimmed(node_.value()));
    if (node_.find_child(isElementNode)) return xml();
    std::string text;
    for (pugi::xml_node n : node_.children())
        if (isTextNode(n)) text += trimmed(n.value());
    return text;
}

std::string AnswerNode::xml() const
{
    std::string out;
    if (!exists()) return out;
    StringWriter writer(out);
    node_.print(writer, "", pugi::format_raw);
    return out;
}

std::vector<AnswerNode> AnswerNode::children() const
{
    std::vector<AnswerNode> result;
    for (pugi::xml_node n : node_.children())
        if (isChildNode(n)) result.emplace_back(document_, n);
    return result;
}

std::vector<AnswerNode> AnswerNode::elements() const
{
    std::vector<AnswerNode> result;
    for (pugi::xml_node n : node_.children())
        if (isElementNode(n)) result.emplace_back(document_, n);
    return result;
}

std::vector<AnswerNode> AnswerNode::elements(std::string_view name) const
{
    std::vector<AnswerNode> result;
    for (pugi::xml_node n : node_.children())
        if (isElementNode(n) && name == n.name()) result.emplace_back(document_, n);
    return result;
}

AnswerNode AnswerNode::child(std::string_view name) const
{
    for (pugi::xml_node n : node_.children())
        if (isElementNode(n) && name == n.name()) return {document_, n};
    return {};
}

AnswerNode AnswerNode::nth(std::size_t position) const
{
    return position == 0 ? AnswerNode() : at(position - 1);
}

AnswerNode AnswerNode::at(std::size_t index) const
{
    for (pugi::xml_node n : node_.children()) {
        if (!isChildNode(n)) continue;
        if (index == 0) return {document_, n};
        --index;
    }
    return {};
}

bool AnswerNode::hasChildren() const
{
    return !node_.find_child(isChildNode).empty();
}

namespace {

// A fragment parse lets a plain text through; the check of the top then allows either one
// element there or text alone, never a mix.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_fragment;

// A document parsed in place keeps its text alongside.
struct ParsedText {
    std::string text;
    pugi::xml_document document;
};

// The answer's root: its one element, or its first text when it has no element; the empty
// node, with `error` set, when the top holds more than one node.
pugi::xml_node topNode(const pugi::xml_document& document, std::string& error)
{
    std::size_t elementCount = 0;
    pugi::xml_node element, firstText;
    for (pugi::xml_node n : document.children()) {
        if (isElementNode(n)) {
            ++elementCount;
            element = n;
        } else if (isChildNode(n) && !firstText) {
            firstText = n;
        }
    }
    if (elementCount > 1 || (elementCount == 1 && firstText)) {
        error = "more than one node at the top of the document";
        return {};
    }
    return elementCount == 0 ? firstText : element;
}

std::string compactXml(const pugi::xml_document& document, std::size_t sourceSize)
{
    std::string out;
    out.reserve(sourceSize + sourceSize / 16);  // one allocation: answers can be megabytes
    StringWriter writer(out);
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
}

}  // namespace

AnswerReader::AnswerReader(std::string text)
{
    sourceSize_ = text.size();
    auto owner = std::make_shared<ParsedText>();
    pugi::xml_document* document = &owner->document;
    pugi::xml_parse_result parsed;
    if (trimmed(text).starts_with('<')) {
        // An XML answer: parsing in place saves a copy of a possibly large text.
        owner->text = std::move(text);
        parsed =
            document->load_buffer_inplace(owner->text.data(), owner->text.size(), kParseOptions, pugi::encoding_utf8);
    } else {
        // Text before any markup: a text-only answer or none. Kept as it came, so that a
        // plain "a & b" is not written out as "a &amp; b".
        parsed = document->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
        plainText_ = trimmed(text);
    }
    if (parsed)
        root_ = topNode(*document, error_);
    else
        error_ = parsed.description();
    if (!root_) {
        plainText_.reset();
        return;
    }
    document_ = std::shared_ptr<const pugi::xml_document>(std::move(owner), document);
}

std::optional<std::string> AnswerReader::rewrite(std::string& text)
{
    if (!trimmed(text).starts_with('<')) {
        const AnswerReader reader(std::move(text));
        return reader.ok() ? std::optional(reader.xml()) : std::nullopt;
    }
    const std::size_t size = text.size();
    pugi::xml_document document;
    std::string error;
    if (!document.load_buffer_inplace(text.data(), size, kParseOptions, pugi::encoding_utf8) ||
        !topNode(document, error))
        return std::nullopt;
    return compactXml(document, size);
}

AnswerNode AnswerReader::root() const
{
    return ok() ? AnswerNode(document_, root_) : AnswerNode();
}

std::string AnswerReader::xml() const
{
    if (!ok()) return {};
    if (plainText_) return *plainText_;
    return compactXml(*document_, sourceSize_);
}
