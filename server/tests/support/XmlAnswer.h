#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace velmora::test {

// An answer read as the app reads it: element children in document order.
class XmlAnswer {
public:
    explicit XmlAnswer(const std::string& body);

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] pugi::xml_node root() const { return document_.document_element(); }
    [[nodiscard]] std::string text(const char* child) const;

    static std::vector<std::string> childNames(pugi::xml_node node);
    static std::vector<pugi::xml_node> children(pugi::xml_node node);

private:
    pugi::xml_document document_;
    bool ok_ = false;
};

}  // namespace velmora::test
