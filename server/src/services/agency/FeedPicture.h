#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A picture the staff upload for a feed: decoded as JPEG or PNG (whatever its name or type
// claims), scaled and cropped from the centre to cover the feed's size exactly, and written
// again as a JPEG, the form the app keeps in its picture cache.
class FeedPicture {
public:
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    static constexpr unsigned kMaxSide = 16384;
    static constexpr unsigned long kMaxPixels = 40UL * 1000 * 1000;
    static constexpr int kQuality = 85;

    struct Pixels {
        unsigned width = 0, height = 0;
        std::vector<std::uint8_t> rgb;  // rows top to bottom, three bytes a pixel
    };

    // Throws DeskError when the bytes are neither a whole JPEG nor a whole PNG picture, or are
    // larger than the limits. A picture with transparency is laid on white.
    static std::string fitted(std::string_view bytes, unsigned width, unsigned height);

    // Each output pixel is the average of the source area it covers, so shrinking a photo
    // keeps its detail smooth instead of dropping pixels.
    static Pixels cover(const Pixels& source, unsigned width, unsigned height);

private:
    static Pixels decode(std::string_view bytes, unsigned width, unsigned height);
    static std::string encode(const Pixels& pixels);
};

}  // namespace velmora
