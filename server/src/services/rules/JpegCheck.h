#pragma once

#include <string_view>

namespace velmora {

// Whether bytes are a whole JPEG picture of a size a phone sends: the decoder reads its header
// and every coded block (at an eighth of the size, which still reads them all), so a file that
// only starts like a JPEG, is cut short or is corrupt is refused.
class JpegCheck {
public:
    static constexpr unsigned kMaxSide = 16384;
    static constexpr unsigned long kMaxPixels = 64UL * 1024 * 1024;

    static bool decodes(std::string_view bytes);
};

}  // namespace velmora
