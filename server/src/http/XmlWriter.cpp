/*
 * Builds an XML document in one string, with a stack of open element names that supplies the
 * closing tags. Text is escaped on its way in, but element names are written as given and must be
 * valid already.
 */
#include "http/XmlWriter.h"

namespace velmora {

XmlWriter::XmlWriter(std::string_view root) : out_("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
{
    open(root);
}

XmlWriter& XmlWriter::open(std::string_view name)
{
    out_ += '<';
    out_ += name;
    out_ += '>';
    open_.emplace_back(name);
    return *this;
}

// Needs an open element, as the name is taken from the top of the stack.
XmlWriter& XmlWriter::close()
{
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
    open_.pop_back();
    return *this;
}

XmlWriter& XmlWriter::element(std::string_view name, std::string_view text)
{
    // Empty text becomes a self-closing tag and never touches the stack.
    if (text.empty()) {
        out_ += '<';
        out_ += name;
        out_ += "/>";
        return *this;
    }
    open(name);
    out_ += escape(text);
    return close();
}

XmlWriter& XmlWriter::fields(const Fields& fields)
{
    for (const auto& [name, value] : fields.items()) element(name, value);
    return *this;
}

// Closes what is still open, innermost first and the root last. The text is moved out, so the
// writer is done after this call.
std::string XmlWriter::finish()
{
    while (!open_.empty()) close();
    return std::move(out_);
}

std::string XmlWriter::escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // A carriage return would be read back as a line feed otherwise.
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace velmora
