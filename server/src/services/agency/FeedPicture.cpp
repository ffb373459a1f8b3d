/*
 * Turns an uploaded picture into a JPEG of exactly the asked size. fitted checks the byte count,
 * then decode, cover and encode run in turn, with plain RGB pixels passed between them, so nothing
 * but the pixels of the upload reaches the result. The decoders check the dimensions from the
 * header before they allocate the pixel buffer. Decoding and encoding problems reach the caller as
 * a DeskError.
 */
#include "services/agency/FeedPicture.h"

#include "services/agency/DeskError.h"
#include "services/rules/JpegErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <png.h>

namespace velmora {

namespace {

constexpr std::string_view kNotAPicture = "The file is not a JPEG or PNG picture that can be read whole.";

// The sides are tested before the product, which keeps the multiplication small: 16384 by 16384 is
// the largest it can meet. A picture of 8000 by 5000 is just within the pixel limit.
bool sizeAcceptable(unsigned long width, unsigned long height)
{
    return width > 0 && height > 0 && width <= FeedPicture::kMaxSide && height <= FeedPicture::kMaxSide &&
           width * height <= FeedPicture::kMaxPixels;
}

// Decodes at the
// smallest of 1/1 to 1/8 that still covers the wanted size, which spares a large photo's memory.
bool readJpeg(jpeg_decompress_struct& info, std::string_view bytes, unsigned width, unsigned height,
              FeedPicture::Pixels& out)
{
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !sizeAcceptable(info.image_width, info.image_height))
        return false;
    // These settings belong between reading the header, which fills in defaults, and starting the
    // decompression, which fixes the output size.
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = 1;
    // For a 4000 by 3000 photo wanted at 640 by 360, 1/8 gives a width of 500, too small, and 1/4
    // gives 1000 by 750, which covers it. That needs about 2 MB of pixels instead of 36. A picture
    // smaller than wanted stays at 1/1.
    for (unsigned denom = 8; denom > 1; denom /= 2) {
        if (info.image_width / denom >= width && info.image_height / denom >= height) {
            info.scale_denom = denom;
            break;
        }
    }
    if (!jpeg_start_decompress(&info)) return false;
    // The output size is known only after the start and may be smaller than the size in the
    // header.
    out.width = info.output_width;
    out.height = info.output_height;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
    }
    return jpeg_finish_decompress(&info);
}

bool decodeJpeg(std::string_view bytes, unsigned width, unsigned height, FeedPicture::Pixels& out)
{
    return JpegErrors::decompress(
        [&](jpeg_decompress_struct& info) { return readJpeg(info, bytes, width, height, out); });
}

// Decodes at full size, since the wanted size plays no part here; cover does all the shrinking.
bool decodePng(std::string_view bytes, FeedPicture::Pixels& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    if (!sizeAcceptable(image.width, image.height)) {
        // Leaving between begin and finish would otherwise leak what libpng holds for the image.
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer from the format.
    image.format = PNG_FORMAT_RGB;
    const png_color white{255, 255, 255};
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // The format has no alpha channel, so libpng blends transparent pixels onto the given
    // background. The 0 asks for rows packed without padding, as Pixels expects.
    const bool ok = png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// The buffer and size are references because libjpeg allocates the memory and the caller must
// receive and free it; both are final only after jpeg_finish_compress.
void writeJpeg(jpeg_compress_struct& info, const FeedPicture::Pixels& pixels, unsigned char*& buffer,
               unsigned long& size)
{
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = pixels.width;
    info.image_height = pixels.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they reset the quality, so the
    // quality comes after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, FeedPicture::kQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row =
            const_cast<JSAMPLE*>(pixels.rgb.data() + static_cast<std::size_t>(info.next_scanline) * pixels.width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

}  // namespace

FeedPicture::Pixels FeedPicture::decode(std::string_view bytes, unsigned width, unsigned height)
{
    Pixels pixels;
    // The leading bytes choose the decoder, not a file name. Only the JPEG decoder can use the
    // wanted size.
    const bool png = bytes.starts_with("\x89PNG\r\n\x1a\n");
    const bool jpeg = bytes.starts_with("\xFF\xD8");
    if ((png && decodePng(bytes, pixels)) || (jpeg && decodeJpeg(bytes, width, height, pixels))) return pixels;
    throw DeskError(std::string(kNotAPicture));
}

// Needs a source that is not empty and a width and height above 0, since it divides by them.
FeedPicture::Pixels FeedPicture::cover(const Pixels& source, unsigned width, unsigned height)
{
    // The centred part of the source with the output's proportions.
    const double aspect = static_cast<double>(width) / height;
    double cropW = source.width, cropH = source.height;
    // A source wider than the output loses its sides, any other its top and bottom. For 1000 by
    // 750 to 640 by 360 the crop is 1000 by 562.5, with top at 93.75 and both steps 1.5625.
    if (cropW / cropH > aspect)
        cropW = cropH * aspect;
    else
        cropH = cropW / aspect;
    const double left = (source.width - cropW) / 2, top = (source.height - cropH) / 2;
    const double stepX = cropW / width, stepY = cropH / height;

    Pixels out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (unsigned y = 0; y < height; ++y) {
        const double y0 = top + y * stepY, y1 = y0 + stepY;
        for (unsigned x = 0; x < width; ++x) {
            const double x0 = left + x * stepX, x1 = x0 + stepX;
            double sum[3] = {0, 0, 0};
            double area = 0;
            // In that example the first output row spans 93.75 to 95.3125, so source rows 93, 94
            // and 95 count with heights 0.25, 1 and 0.3125. A step below 1 enlarges the picture by
            // the same sums.
            for (auto sy = static_cast<unsigned>(y0); sy < source.height && sy < y1; ++sy) {
                const double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (auto sx = static_cast<unsigned>(x0); sx < source.width && sx < x1; ++sx) {
                    const double weight = h * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
                    const std::uint8_t* p = &source.rgb[(static_cast<std::size_t>(sy) * source.width + sx) * 3];
                    for (int c = 0; c < 3; ++c) sum[c] += weight * p[c];
                    area += weight;
                }
            }
            std::uint8_t* q = &out.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Dividing by the area actually summed keeps the brightness right where a span is cut
            // at the picture's edge.
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::lround(sum[c] / area));
        }
    }
    return out;
}

std::string FeedPicture::encode(const Pixels& pixels)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (!JpegErrors::compress([&](jpeg_compress_struct& info) { writeJpeg(info, pixels, buffer, size); })) {
        std::free(buffer);
        throw DeskError("The picture could not be written again as a JPEG.");
    }
    // The bytes are copied out first, because libjpeg's buffer comes from malloc and has to go
    // back through free.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string FeedPicture::fitted(std::string_view bytes, unsigned width, unsigned height)
{
    // Tested before any decoding, so an oversized upload costs no decoding work.
    if (bytes.size() > kMaxBytes)
        throw DeskError("The picture is larger than " + std::to_string(kMaxBytes / (1024 * 1024)) + " MiB.");
    return encode(cover(decode(bytes, width, height), width, height));
}

}  // namespace velmora
