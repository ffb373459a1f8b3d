/*
 * Parses an XML body once and answers lookups from the parsed tree. The nodes it hands out are
 * handles into that tree, so they are valid only while the XmlAnswer lives.
 */
#include "support/XmlAnswer.h"

namespace velmora::test {

XmlAnswer::XmlAnswer(const std::string& body) : ok_(static_cast<bool>(document_.load_string(body.c_str()))) {}

std::string XmlAnswer::text(const char* child) const
{
    // A missing child gives an empty string, the same as an empty element.
    return root().child(child).text().as_string();
}

std::vector<std::string> XmlAnswer::childNames(pugi::xml_node node)
{
    std::vector<std::string> names;
    for (auto child : children(node)) names.emplace_back(child.name());
    return names;
}

std::vector<pugi::xml_node> XmlAnswer::children(pugi::xml_node node)
{
    std::vector<pugi::xml_node> out;
    for (auto child : node.children()) {
        // Text between elements is a node too and is left out here.
        if (child.type() == pugi::node_element) out.push_back(child);
    }
    return out;
}

}  // namespace velmora::test
