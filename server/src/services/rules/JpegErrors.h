#pragma once

#include <csetjmp>
#include <cstdio>
#include <functional>

#include <jpeglib.h>

namespace velmora {

// libjpeg for a server: an error ends the work at hand instead of the process, a warning
// (corrupt data, a cut file) counts as a failure, and no line goes to standard error. Work
// handed to these keeps no object with a destructor alive in its own frames, as an error
// leaves them by a long jump.
class JpegErrors {
public:
    // Run `work` on a fresh decompressor or compressor; false when libjpeg failed or warned.
    static bool decompress(const std::function<bool(jpeg_decompress_struct&)>& work);
    static bool compress(const std::function<void(jpeg_compress_struct&)>& work);

private:
    struct Jump {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };
    static jpeg_error_mgr* install(Jump& jump);
};

}  // namespace velmora
