/*
 * Checks the picture codec on images made in memory, on files and on web addresses. The test
 * picture is red on the left and blue on the right, so that size, orientation and channel order
 * can be judged from a few pixels even after lossy JPEG coding. Direct calls such as decode()
 * return their result at once, while load() answers later through the event loop, and
 * loadAndWait() turns that into a plain return value. Failure shows as an empty optional, or as no
 * bytes when encoding.
 */
#include "platform/qt/QtImageCodec.h"
#include "platform/services/LoopbackServer.h"
#include "platform/testing/TempStorage.h"
#include "platform/testing/TestEventLoop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using platform::Bytes;
using platform::Image;
using platform::testing::TestEventLoop;
namespace fs = std::filesystem;

// Left half opaque red, right half opaque blue.
Image twoColours(int width, int height)
{
    // Each pixel is 0xAARRGGBB, pushed row by row from the top, which is the order pixel() relies
    // on. With an odd width the blue half is one column wider: 77 gives 38 red and 39 blue.
    auto pixels = std::make_shared<std::vector<std::uint32_t>>();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels->push_back(x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu);
    return Image{width, height, pixels};
}

std::uint32_t pixel(const Image& image, int x, int y)
{
    return (*image.pixels)[y * image.width + x];
}

// Gives the largest difference in any one of the four bytes, alpha included. For 0xFFFF0000
// against 0xFFF00A00 red differs by 15 and green by 10, so the result is 15. The bytes are cast to
// int first because an unsigned subtraction would wrap.
int channelDistance(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    for (int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

class QtImageCodecTest : public ::testing::Test {
protected:
    void SetUp() override { TestEventLoop::processEvents(); }

    fs::path writeFile(const std::string& name, const Bytes& bytes)
    {
        const fs::path path = fs::path(dir_.root()) / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is used.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::optional<Image> loadAndWait(const std::string& source, platform::PictureSize cover = {})
    {
        bool done = false;
        std::optional<Image> result;
        codec_.load(source, cover, [&](std::optional<Image> image) {
            done = true;
            result = std::move(image);
        });
        // Holds for bad sources as well: a missing file or a relative path must also be reported
        // later and not from inside load().
        EXPECT_FALSE(done) << "load() called back inside the call";
        EXPECT_TRUE(TestEventLoop::waitUntil([&] { return done; }, 10000));
        return result;
    }

    platform::testing::TempStorage dir_;
    platform::QtImageCodec codec_;
};

TEST_F(QtImageCodecTest, JpegRoundTripKeepsSizeAndColours)
{
    const Bytes jpeg = codec_.encodeJpeg(twoColours(64, 40), 90);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);  // SOI marker
    const auto back = codec_.decode(jpeg);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 64);
    EXPECT_EQ(back->height, 40);
    // The samples at x = 8 and x = 56 lie far from the colour edge at x = 32, where JPEG mixes the
    // two halves. The tolerance of 24 covers the ordinary coding loss.
    EXPECT_LE(channelDistance(pixel(*back, 8, 20), 0xFFFF0000u), 24);
    EXPECT_LE(channelDistance(pixel(*back, 56, 20), 0xFF0000FFu), 24);
}

TEST_F(QtImageCodecTest, QualityChangesTheEncoding)
{
    // Noise compresses badly, so the quality shows in the size.
    auto pixels = std::make_shared<std::vector<std::uint32_t>>();
    std::uint32_t seed = 1;
    // A fixed start value gives the same noise on every run. The first step makes seed 0x41C67EA6;
    // shifted right by 8 and joined with full alpha, that is the pixel 0xFF41C67E.
    for (int i = 0; i < 128 * 128; ++i) pixels->push_back(0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8));
    const Image noise{128, 128, pixels};
    EXPECT_LT(codec_.encodeJpeg(noise, 10).size() * 2, codec_.encodeJpeg(noise, 95).size());
}

TEST_F(QtImageCodecTest, IndependentDecoderReadsOurJpeg)
{
    const fs::path jpeg = writeFile("ours.jpg", codec_.encodeJpeg(twoColours(77, 33), 90));
    const fs::path ppm = fs::path(dir_.root()) / "ours.ppm";
    // Uses the separate djpeg program, so an error shared by our encoder and decoder cannot hide.
    // It must be on the PATH, or the test fails here. The quotes keep paths with spaces whole.
    const std::string command = "djpeg -pnm -outfile '" + ppm.string() + "' '" + jpeg.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, 77);
    EXPECT_EQ(height, 33);
    // In a binary PPM exactly one whitespace byte stands between the maximum value and the pixels.
    // The >> above leaves it unread, and without this call the colours would be shifted by one
    // byte.
    in.get();
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);  // top-left pixel: red
    EXPECT_GT(rgb[0], 200);
    EXPECT_LT(rgb[2], 60);
}

TEST_F(QtImageCodecTest, BadInputGivesNothing)
{
    EXPECT_EQ(codec_.decode({}), std::nullopt);
    // Starts like a JPEG but holds no picture, so looking at the first bytes alone would not be
    // enough to refuse it.
    EXPECT_EQ(codec_.decode(Bytes{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3}), std::nullopt);
    EXPECT_TRUE(codec_.encodeJpeg(Image{}, 90).empty());
    EXPECT_EQ(loadAndWait(writeFile("junk.jpg", Bytes(100, 7)).string()), std::nullopt);
    EXPECT_EQ(loadAndWait((fs::path(dir_.root()) / "missing.jpg").string()), std::nullopt);
    EXPECT_EQ(loadAndWait("relative/path.jpg"), std::nullopt);
}

TEST_F(QtImageCodecTest, LoadsFilesAndWebAddresses)
{
    const fs::path file = writeFile("pic.png.jpg", codec_.encodeJpeg(twoColours(20, 10), 90));
    const auto fromFile = loadAndWait(file.string());
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->width, 20);

    LoopbackServer server;
    ASSERT_TRUE(server.running());
    // The server sends back the very file that was loaded above, so both ways of loading work on
    // the same bytes.
    const auto fromWeb = loadAndWait(server.url("/file?path=" + file.string()));
    ASSERT_TRUE(fromWeb.has_value());
    EXPECT_EQ(fromWeb->height, 10);
    EXPECT_EQ(loadAndWait(server.url("/status/404?body=nope")), std::nullopt);
    EXPECT_FALSE(codec_.loading());
}

// A picture shown smaller is decoded straight to the smallest size that covers where it is
// shown, from a file as from the network; scaling an image in memory gives the same size.
TEST_F(QtImageCodecTest, LoadsDecodeToTheSizeTheyCover)
{
    const Bytes jpeg = codec_.encodeJpeg(twoColours(400, 200), 90);
    const fs::path file = writeFile("big.jpg", jpeg);
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    struct Case {
        platform::PictureSize cover;
        int width, height;
    };
    // The larger of the two scale factors wins, and it is capped at 1. For {100, 100} the factors
    // are 100/400 and 100/200, so 0.5 gives 200 x 100. For {101, 0} the height is 50.5 and becomes
    // 51. A side of 0 makes no demand.
    const Case cases[] = {
        {{100, 0}, 100, 50},     // the width decides
        {{100, 100}, 200, 100},  // the height needs more: both sides covered
        {{101, 0}, 101, 51},     // rounded up, never a pixel short
        {{800, 10}, 400, 200},   // never enlarged
        {{0, 0}, 400, 200},      // no size asked: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cover.width) + "x" + std::to_string(c.cover.height));
        for (const std::string& source : {file.string(), server.url("/file?path=" + file.string())}) {
            const auto decoded = loadAndWait(source, c.cover);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->width, c.width);
            EXPECT_EQ(decoded->height, c.height);
            EXPECT_TRUE(decoded->opaque);
            // One eighth and seven eighths of the width keep clear of the colour edge in the
            // middle at every size in the table. The tolerance is wider than in the round trip
            // because scaling adds its own loss.
            EXPECT_LE(channelDistance(pixel(*decoded, decoded->width / 8, decoded->height / 2), 0xFFFF0000u), 32);
            EXPECT_LE(channelDistance(pixel(*decoded, decoded->width * 7 / 8, decoded->height / 2), 0xFF0000FFu), 32);
        }
        const Image scaled = codec_.scaledToCover(*codec_.decode(jpeg), c.cover);
        EXPECT_EQ(scaled.width, c.width);
        EXPECT_EQ(scaled.height, c.height);
    }
}

TEST_F(QtImageCodecTest, CancelledLoadsNeverCallBack)
{
    const fs::path file = writeFile("pic.jpg", codec_.encodeJpeg(twoColours(20, 10), 90));
    LoopbackServer server;
    ASSERT_TRUE(server.running());
    int callbacks = 0;
    // Both loads are cancelled before the event loop runs again, so even the quick file load has
    // no chance to deliver first.
    const auto fromFile = codec_.load(file.string(), [&](auto) { ++callbacks; });
    const auto fromWeb = codec_.load(server.url("/hang"), [&](auto) { ++callbacks; });
    EXPECT_TRUE(codec_.loading());
    codec_.cancel(fromFile);
    codec_.cancel(fromWeb);
    EXPECT_FALSE(codec_.loading());
    // Gives a callback that had been queued despite the cancel time to show itself.
    TestEventLoop::runFor(200);
    EXPECT_EQ(callbacks, 0);
}

}  // namespace
