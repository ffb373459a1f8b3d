// Fitting pictures to a feed's size.
#include "services/agency/FeedPicture.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Each output pixel averages the centred source area it covers.
TEST(FeedPictureCover, AveragesTheCentredAreaOfTheOutputsShape)
{
    // 4 x 2: left half black, right half white; the middle two columns are 64 and 192.
    const FeedPicture::Pixels source{
        4, 2, {0, 0, 0, 64, 64, 64, 192, 192, 192, 255, 255, 255, 0, 0, 0, 64, 64, 64, 192, 192, 192, 255, 255, 255}};
    const auto halved = FeedPicture::cover(source, 2, 1);
    EXPECT_EQ(halved.rgb, (std::vector<std::uint8_t>{32, 32, 32, 224, 224, 224}));
    const auto square = FeedPicture::cover(source, 1, 1);  // the middle 2 x 2
    EXPECT_EQ(square.rgb, (std::vector<std::uint8_t>{128, 128, 128}));
    const auto grown = FeedPicture::cover(square, 3, 3);
    EXPECT_EQ(grown.rgb, std::vector<std::uint8_t>(27, 128));
}

}  // namespace
}  // namespace velmora::test
