#pragma once
// Turns an answer body into the normalised answer every success callback receives: a JSON
// answer becomes XML under the root `response`, default namespace declarations are removed,
// and what then parses is written out again as compact XML. `Globals` forwards its conversion
// operations here.

#include "network/AnswerReader.h"

#include <string>
#include <string_view>

namespace simdjson::dom {
class element;
}

class AnswerNormaliser {
public:
    AnswerNormaliser() = delete;

    // The whole answer step: JSON to XML when it converts, then namespace removal and writing
    // out again when it parses; otherwise the text passes as it came.
    static std::string normalise(std::string_view body);

    // Whether the body is to be tried as JSON: it holds a "{" anywhere.
    static bool isJSON(std::string_view text);

    // Members keep their order in the JSON text; array elements are named by their index.
    // Texts, booleans and integral numbers in the signed 32-bit range become element text
    // (texts with &, < and > escaped, so that they cannot break the markup); objects and arrays
    // nest; null and other numbers give empty elements.
    static std::string JSONtoXMLString(simdjson::dom::element value, bool isParent = true);

    // Removes every xmlns="..." (any letter case) and parses the rest.
    static AnswerReader sanitizeXML(std::string_view text);
};
