#pragma once
// The one reader of server answers. Every screen reads the normalised answer text through it,
// so that all of them apply the same rules:
//   - children are element and text nodes in document order; white-space-only text, comments
//     and processing instructions are not children;
//   - every text is trimmed at both ends, nothing else in it changes;
//   - an element with child elements reads as its own markup, any other as its text;
//   - an absent child, or a position beyond the last, reads as the empty text.
//
//   AnswerReader answer(text);
//   if (!answer.ok()) { ... }
//   std::string pin = answer.root().child("response").text();
//   std::string name = answer.root().nth(1).text();            // first child
//   for (const AnswerNode& item : answer.root().child("news").elements())
//       item.child("title").text();
//
// A text that holds no element at all (a plain "true") is a readable answer too: its root is
// that text, with no children.

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One node of an answer, or the empty node that stands for an absent one. Cheap to copy: it
// shares ownership of the parsed document, so it stays valid after its reader is gone.
class AnswerNode {
public:
    AnswerNode() = default;
    AnswerNode(std::shared_ptr<const pugi::xml_document> document, pugi::xml_node node);

    bool exists() const { return !node_.empty(); }
    bool isElement() const { return node_.type() == pugi::node_element; }
    std::string name() const;  // the element's name; "" for text and absent nodes

    // The reading rule: markup for an element with child elements, else the trimmed text.
    std::string text() const;
    std::string xml() const;  // the node written out as compact XML; "" when absent

    std::vector<AnswerNode> children() const;  // elements and text, in document order
    std::vector<AnswerNode> elements() const;  // child elements only
    std::vector<AnswerNode> elements(std::string_view name) const;
    AnswerNode child(std::string_view name) const;  // the first child element of that name
    AnswerNode nth(std::size_t position) const;     // among children(), first = 1
    AnswerNode at(std::size_t index) const;         // among children(), first = 0
    bool hasChildren() const;

private:
    std::shared_ptr<const pugi::xml_document> document_;
    pugi::xml_node node_;
};

class AnswerReader {
public:
    explicit AnswerReader(std::string text);  // taken over: an XML text is parsed in place

    // What AnswerReader(text).xml() gives, or nullopt when the text is no readable answer,
    // without keeping the tree: an XML text is parsed in place in the caller's buffer, which
    // is spent, so that a caller reusing one buffer pays for no copy of a large answer.
    static std::optional<std::string> rewrite(std::string& text);

    bool ok() const { return document_ != nullptr; }
    const std::string& error() const { return error_; }  // why it failed, for debug output
    AnswerNode root() const;                             // the empty node when !ok()
    // The whole answer written out again: compact XML without a declaration, or for a
    // text-only answer its text trimmed. "" when !ok().
    std::string xml() const;

private:
    std::shared_ptr<const pugi::xml_document> document_;
    pugi::xml_node root_;
    std::optional<std::string> plainText_;  // a text-only answer as it came, trimmed
    std::size_t sourceSize_ = 0;
    std::string error_;
};
