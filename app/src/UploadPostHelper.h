#pragma once
// Builds the multipart/form-data body of a picture upload and owns the boundary that
// separates its parts. The boundary is made once per run, so every upload of a run uses it.

#include "platform/Services.h"

#include <string>
#include <utility>
#include <vector>

class UploadPostHelper {
public:
    // Form fields in sending order; names and values are UTF-8 text.
    using Fields = std::vector<std::pair<std::string, std::string>>;

    UploadPostHelper() = delete;

    // 32 letters from "a" to "y", drawn from the platform's random service on the first call.
    static const std::string& getBoundary();

    // The body: one part per field, then the picture part named `fileName` with the file name
    // `fileName` + ".jpg", then the closing delimiter with no line break after it. Field names
    // and the name in the picture's header are written one byte per character (the low 8 bits
    // of each code point); values and the file name in UTF-8.
    static platform::Bytes getPostData(const std::string& fileName, const platform::Bytes& jpeg,
                                       const Fields& parameters = {});

    // Tests only: forget the boundary, as a new run of the app would.
    static void resetForTests();
};
