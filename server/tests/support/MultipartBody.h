#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// Upload bodies exactly as the app lays them out: fields, then one picture part, no final line break.
class MultipartBody {
public:
    static const std::string kBoundary;
    static const std::string kContentType;
    // A small JPEG picture whose bytes hold a line break, a false boundary and a NUL.
    static const std::string kJpeg;

    static std::string build(const std::vector<std::pair<std::string, std::string>>& fields,
                             const std::string& fileName, const std::string& bytes);
};

}  // namespace velmora::test
