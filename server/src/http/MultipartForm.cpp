/*
 * Parses a multipart/form-data body held wholly in memory into text fields and files. The parser
 * takes the boundary from the content type, walks from one delimiter to the next and hands over
 * each part's header block and content, to be stored as a file or a field. Any breach of the
 * format it detects throws an HttpError, so the caller gets a finished form or none. Files are
 * then looked up by field name, as optional or required.
 */
#include "http/MultipartForm.h"

#include "http/HttpError.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace velmora {

namespace {

// The count is checked before a part is stored, so the seventeenth is refused.
constexpr std::size_t kMaxParts = 16;
constexpr std::string_view kCrlf = "\r\n";

[[noreturn]] void broken(const std::string& why)
{
    throw HttpError(400, "broken multipart body: " + why);
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The value of `name=` in a header value such as `form-data; name="id"; filename="a.jpg"`.
std::optional<std::string> headerParameter(std::string_view header, std::string_view name)
{
    std::size_t at = 0;
    while (at < header.size()) {
        const auto semicolon = header.find(';', at);
        // Without a further semicolon the length is huge, and substr clamps it to the rest of the
        // header.
        const std::string_view piece = trim(header.substr(at, semicolon - at));
        at = semicolon == std::string_view::npos ? header.size() : semicolon + 1;
        const auto eq = piece.find('=');
        // Pieces without an equals sign, such as the leading `form-data`, are skipped. Only the
        // header's side is lowered, so callers must pass `name` in lower case.
        if (eq == std::string_view::npos || lower(trim(piece.substr(0, eq))) != name) continue;
        std::string_view value = trim(piece.substr(eq + 1));
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

std::string boundaryOf(std::string_view contentType)
{
    if (lower(trim(contentType.substr(0, contentType.find(';')))) != "multipart/form-data")
        throw HttpError(415, "expected a multipart/form-data body");
    const auto boundary = headerParameter(contentType, "boundary");
    // RFC 2046 limits a boundary to 70 characters.
    if (!boundary || boundary->empty() || boundary->size() > 70) broken("the content type names no usable boundary");
    return *boundary;
}

}  // namespace

MultipartForm MultipartForm::parse(std::string_view contentType, std::string_view body)
{
    const std::string delimiter = "--" + boundaryOf(contentType);
    MultipartForm form;
    if (body.substr(0, delimiter.size()) != delimiter) broken("it does not start with the boundary");
    std::size_t at = delimiter.size();
    std::size_t parts = 0;
    // Each pass starts with `at` just behind a delimiter. Two dashes there end the form and
    // whatever follows them is ignored; a line break opens another part.
    for (;;) {
        if (body.substr(at, 2) == "--") return form;
        if (body.substr(at, 2) != kCrlf) broken("a boundary is not followed by a line break");
        at += 2;
        const auto headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string_view::npos) broken("a part's headers do not end");
        // The line break before a delimiter belongs to the delimiter, not to the content: with
        // boundary `b`, `hi\r\n--b` yields `hi`.
        const std::string closing = std::string(kCrlf) + delimiter;
        const auto contentEnd = body.find(closing, headersEnd + 4);
        if (contentEnd == std::string_view::npos) broken("the closing boundary is missing");
        if (++parts > kMaxParts) broken("too many parts");
        form.addPart(body.substr(at, headersEnd - at), body.substr(headersEnd + 4, contentEnd - headersEnd - 4));
        at = contentEnd + closing.size();
    }
}

void MultipartForm::addPart(std::string_view headers, std::string_view content)
{
    std::optional<std::string> name;
    std::optional<std::string> fileName;
    // Stays empty when the part sends no content type.
    std::string type;
    while (!headers.empty()) {
        const auto end = headers.find(kCrlf);
        const std::string_view line = headers.substr(0, end);
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) broken("a part header has no colon");
        const std::string header = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (header == "content-disposition") {
            if (lower(trim(value.substr(0, value.find(';')))) != "form-data") broken("a part is not form-data");
            name = headerParameter(value, "name");
            fileName = headerParameter(value, "filename");
        } else if (header == "content-type") {
            type = lower(value);
        }
    }
    if (!name || name->empty()) broken("a part has no field name");
    // Even an empty filename makes the part a file; only a part without the parameter is a text
    // field.
    if (!fileName) {
        fields_.add(*name, std::string(content));
        return;
    }
    // Lookup returns the first match, so a second file under the same name could never be reached.
    if (std::any_of(files_.begin(), files_.end(), [&](const File& f) { return f.fieldName == *name; }))
        broken("file part " + *name + " is given more than once");
    files_.push_back(File{*name, *fileName, type, std::string(content)});
}

const MultipartForm::File& MultipartForm::requireFile(std::string_view fieldName) const
{
    const File* file = findFile(fieldName);
    if (file == nullptr) throw HttpError(400, "missing file part " + std::string(fieldName));
    return *file;
}

// Gives null when there is no such file. The result points into this form and must not outlive it.
const MultipartForm::File* MultipartForm::findFile(std::string_view fieldName) const
{
    const auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.fieldName == fieldName; });
    return it == files_.end() ? nullptr : &*it;
}

}  // namespace velmora
