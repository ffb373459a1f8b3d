/*
 * Decodes a picture held in memory and throws its pixels away, just to learn whether the decoding
 * succeeds. The size test runs on the header before decompression starts, and the scanlines all
 * land in the same one-row buffer.
 */
#include "services/rules/JpegCheck.h"

#include "services/rules/JpegErrors.h"

#include <vector>

namespace velmora {

namespace {

bool sizeAcceptable(const jpeg_decompress_struct& info)
{
    // The sides are tested first, so the product stays small: 16384 by 4096 is exactly the pixel
    // limit and passes.
    return info.image_width > 0 && info.image_height > 0 && info.image_width <= JpegCheck::kMaxSide &&
           info.image_height <= JpegCheck::kMaxSide &&
           static_cast<unsigned long>(info.image_width) * info.image_height <= JpegCheck::kMaxPixels;
}

bool readAll(jpeg_decompress_struct& info, JSAMPARRAY row)
{
    while (info.output_scanline < info.output_height) {
        if (jpeg_read_scanlines(&info, row, 1) != 1) return false;
    }
    return jpeg_finish_decompress(&info);
}

}  // namespace

bool JpegCheck::decodes(std::string_view bytes)
{
    if (bytes.empty()) return false;
    // 16384 at an eighth is 2048 pixels, or 8192 samples with four components. The buffer lives
    // outside the lambda because a long jump would skip its destructor.
    std::vector<JSAMPLE> line(kMaxSide * 4 / 8 + 16);
    JSAMPROW rows[1] = {line.data()};
    return JpegErrors::decompress([&](jpeg_decompress_struct& info) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !sizeAcceptable(info)) return false;
        info.scale_num = 1;
        info.scale_denom = 8;
        return jpeg_start_decompress(&info) &&
               info.output_width * static_cast<unsigned>(info.output_components) <= line.size() && readAll(info, rows);
    });
}

}  // namespace velmora
