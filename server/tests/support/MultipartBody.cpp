#include "support/MultipartBody.h"

namespace velmora::test {

const std::string MultipartBody::kBoundary = "abcdefghijklmnopqrstuvwxyabcdefg";
const std::string MultipartBody::kContentType = "multipart/form-data; boundary=" + kBoundary;
const std::string MultipartBody::kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) +
                                         std::string("picture\r\n--not-the-boundary\0bytes", 33) + "\xFF\xD9";

std::string MultipartBody::build(const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::string& fileName, const std::string& bytes)
{
    std::string body;
    for (const auto& [name, value] : fields)
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + fileName + "\"; filename=\"" + fileName +
            ".jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + bytes + "\r\n--" + kBoundary + "--";
    return body;
}

} // namespace velmora::test
