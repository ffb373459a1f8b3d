#include "services/rules/JpegCheck.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace velmora {

namespace {

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// No line of the decoder's goes to standard error; a warning (corrupt data, a cut file) counts.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0) ++info->err->num_warnings;
}

bool sizeAcceptable(const jpeg_decompress_struct& info)
{
    return info.image_width > 0 && info.image_height > 0 && info.image_width <= JpegCheck::kMaxSide &&
           info.image_height <= JpegCheck::kMaxSide &&
           static_cast<unsigned long>(info.image_width) * info.image_height <= JpegCheck::kMaxPixels;
}

// Kept apart from decodes() so that no object with a destructor lives across the longjmp.
bool readAll(jpeg_decompress_struct& info, JSAMPARRAY row)
{
    while (info.output_scanline < info.output_height) {
        if (jpeg_read_scanlines(&info, row, 1) != 1) return false;
    }
    return jpeg_finish_decompress(&info) && info.err->num_warnings == 0;
}

}  // namespace

bool JpegCheck::decodes(std::string_view bytes)
{
    if (bytes.empty()) return false;
    std::vector<JSAMPLE> line(kMaxSide * 4 / 8 + 16);
    JSAMPROW rows[1] = {line.data()};
    jpeg_decompress_struct info{};
    ErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onError;
    error.manager.emit_message = onMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && sizeAcceptable(info);
    if (ok) {
        info.scale_num = 1;
        info.scale_denom = 8;
        ok = jpeg_start_decompress(&info) &&
             info.output_width * static_cast<unsigned>(info.output_components) <= line.size() && readAll(info, rows);
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace velmora
