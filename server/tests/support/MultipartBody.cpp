/*
 * Builds multipart upload bodies by joining strings, and makes one picture in memory with libjpeg
 * to put in them. The shared constants are built at program start in the order they stand here, so
 * the content type must follow the boundary it contains, and other static initialisers should not
 * rely on them.
 */
#include "support/MultipartBody.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace velmora::test {

const std::string MultipartBody::kBoundary = "abcdefghijklmnopqrstuvwxyabcdefg";
const std::string MultipartBody::kContentType = "multipart/form-data; boundary=" + kBoundary;
namespace {

// A real 16x16 grey JPEG whose comment segment holds the bytes a multipart reader could trip on.
std::string tinyJpeg()
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output itself and updates out and size; the caller
    // frees it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = info.image_height = 16;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // The length is given because the text holds a NUL: without it the string would end after 27
    // of its 33 bytes.
    const std::string tricky("picture\r\n--not-the-boundary\0bytes", 33);
    // A marker has to be written after the compressor is started and before the first scanline.
    jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(tricky.data()),
                      static_cast<unsigned>(tricky.size()));
    std::vector<JSAMPLE> row(16);
    for (JDIMENSION y = 0; y < 16; ++y) {
        // The largest value is 15 * 16 + 15 = 255, which just fits a sample.
        for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<JSAMPLE>(x * 16 + y);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

}  // namespace

const std::string MultipartBody::kJpeg = tinyJpeg();

// The file name serves twice: "photo" gives name="photo" and filename="photo.jpg". Nothing is
// escaped, and neither values nor bytes may contain the boundary line, or the part would end
// early.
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

}  // namespace velmora::test
