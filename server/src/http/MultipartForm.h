#pragma once

#include "http/QueryParams.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A multipart/form-data body (RFC 7578): text fields and file parts. Anything that does not
// follow the layout is refused with HttpError 400.
class MultipartForm {
public:
    struct File {
        std::string fieldName;
        std::string fileName;
        std::string contentType;
        std::string data;
    };

    static MultipartForm parse(std::string_view contentType, std::string_view body);

    [[nodiscard]] const QueryParams& fields() const { return fields_; }
    // The file part of that field name, or HttpError 400 naming it.
    [[nodiscard]] const File& requireFile(std::string_view fieldName) const;
    // The file part of that field name; nullptr when the form has none.
    [[nodiscard]] const File* findFile(std::string_view fieldName) const;

private:
    void addPart(std::string_view headers, std::string_view content);

    QueryParams fields_;
    std::vector<File> files_;
};

}  // namespace velmora
