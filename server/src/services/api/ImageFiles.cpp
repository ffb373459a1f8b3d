/*
 * Turns the part of the address after the prefix into a file path under the root, one checked
 * segment at a time, and answers with the whole file read into memory.
 */
#include "services/api/ImageFiles.h"

#include "http/HttpError.h"
#include "http/Router.h"

#include <fstream>
#include <iterator>

namespace velmora {

namespace {

constexpr std::string_view kPrefix = "/images/";

// Only plain names: letters, digits, '-', '_' and inner dots; no "..", no hidden files.
bool isSafeSegment(std::string_view segment)
{
    if (segment.empty() || segment.front() == '.') return false;
    for (char c : segment) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

std::string contentType(const std::filesystem::path& file)
{
    // Any ending other than these two spellings is sent as JPEG.
    const auto extension = file.extension().string();
    if (extension == ".png" || extension == ".PNG") return "image/png";
    return "image/jpeg";
}

}  // namespace

ImageFiles::ImageFiles(std::filesystem::path root) : root_(std::move(root)) {}

void ImageFiles::addRoutes(Router& router)
{
    router.addPrefix(kPrefix, [this](const Request& r) { return serve(r); });
}

Response ImageFiles::serve(const Request& request) const
{
    std::string_view rest = std::string_view(request.path).substr(kPrefix.size());
    std::filesystem::path file = root_;
    while (!rest.empty()) {
        // For "news/a.png" the rounds append "news", then "a.png". A doubled slash gives an empty
        // segment and a 400; a trailing one just ends the loop, leaving a directory that gets the
        // 404 below.
        const auto slash = rest.find('/');
        const auto segment = rest.substr(0, slash);
        if (!isSafeSegment(segment)) throw HttpError(400, "bad picture name");
        file /= std::string(segment);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    std::error_code error;
    // With an empty root the path would be relative to the working directory, so it is refused.
    // The error_code form turns a failed lookup into a 404 instead of an exception.
    if (root_.empty() || !std::filesystem::is_regular_file(file, error)) throw HttpError(404, "no such picture");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failed without reaching its end, and lands here.
    if (!in.good() && !in.eof()) throw HttpError(404, "no such picture");
    return Response{200, contentType(file), std::move(bytes), {}, {}, {}};
}

}  // namespace velmora
