#pragma once

#include "store/Fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Builds an XML answer element by element; text is escaped, names are ours.
class XmlWriter {
public:
    explicit XmlWriter(std::string_view root);

    XmlWriter& open(std::string_view name);
    XmlWriter& close();
    XmlWriter& element(std::string_view name, std::string_view text);
    // One child element per field, in the fields' order.
    XmlWriter& fields(const Fields& fields);
    // Closes whatever is open and gives the document.
    std::string finish();

    static std::string escape(std::string_view text);

private:
    std::string out_;
    std::vector<std::string> open_;
};

}  // namespace velmora
