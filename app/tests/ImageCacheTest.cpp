// The on-disk picture cache and the JPEG store, against a real loopback server.
#include "Globals.h"
#include "ImageCache.h"
#include "platform/Services.h"
#include "platform/services/LoopbackServer.h"
#include "platform/testing/TestEventLoop.h"
#include "platform/testing/TestServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using platform::testing::TestEventLoop;

// The pixel vector must hold exactly w * h entries, one 0xAARRGGBB value each, stored behind a
// shared pointer.
platform::Image solid(int w, int h, std::uint32_t argb)
{
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(w * h), argb);
    return {w, h, pixels};
}

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = platform::testing::installTestServices();
        ASSERT_TRUE(server.running());
        // The picture the server hands out, under whatever name the address ends in.
        const auto png = services.images->encodeJpeg(solid(8, 6, 0xFF336699), 95);
        // The bytes are a JPEG, whatever the variable is called. They lie outside cache/images, so
        // a load can reach them only through the server until the cache has its own copy.
        sourcePath = services.storage->root() + "/source.bin";
        std::ofstream(sourcePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    // Loads and waits for the outcome; gives the picture or nullopt.
    std::optional<platform::Image> load(const std::string& url, bool cache)
    {
        // Both callbacks write to these locals by reference, so the function stays in the event
        // loop until one of them has run. An empty result means the failure callback was called.
        bool done = false;
        std::optional<platform::Image> result;
        Globals::loadImage(
            url,
            [&](const platform::Image& img) {
                result = img;
                done = true;
            },
            [&] { done = true; }, cache);
        EXPECT_TRUE(TestEventLoop::waitUntil([&] { return done; }));
        return result;
    }

    // Pictures are written in the background after a load has already answered. Wait here before
    // looking at the disk, also when expecting no file, or the check may run too early.
    void waitForWrites()
    {
        TestEventLoop::waitUntil([&] { return !services.storage->writing(); });
    }

    platform::testing::TestServices services;
    LoopbackServer server;
    std::string sourcePath;
};

// The cache file takes the part of the address after the last "/". That part is refused when it is
// empty, "." or "..", or holds a backslash or a control character such as a newline or 0x7f, so a
// server's address cannot lead a write out of cache/images.
TEST(ImageCacheNames, UnsafeNamesAreNeverUsedAsCacheFiles)
{
    const struct {
        const char* url;
        const char* path;  // nullptr: not cached
    } cases[] = {
        {"http://h/img/photo.jpg", "cache/images/photo.jpg"},
        {"http://h/img/logo.png", "cache/images/logo.png"},
        {"plain.jpg", "cache/images/plain.jpg"},
        {"http://h/img/", nullptr},
        {"http://h/img/.", nullptr},
        {"http://h/img/..", nullptr},
        {"http://h/img/..\\..\\evil.jpg", nullptr},
        {"http://h/img/a\nb.jpg", nullptr},
        {"http://h/img/a\x7f.jpg", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = ImageCache::cachePath(c.url);
        if (c.path)
            EXPECT_EQ(path, std::optional<std::string>(c.path)) << c.url;
        else
            EXPECT_FALSE(path) << c.url;
    }
}

TEST_F(ImageCacheTest, CachingStoresOnceAndLaterLoadsComeFromTheFile)
{
    const std::string url = server.url("/file?path=" + sourcePath + "&n=/logo.png");
    // The name is what follows the last "/": "logo.png", stored as JPEG under that name.
    const auto first = load(url, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 8);
    waitForWrites();
    ASSERT_TRUE(Globals::fileExists("cache/images/logo.png"));
    const auto bytes = services.storage->read("cache/images/logo.png");
    ASSERT_TRUE(bytes && bytes->size() > 3);
    EXPECT_EQ((*bytes)[0], 0xFF);  // JPEG start-of-image marker
    EXPECT_EQ((*bytes)[1], 0xD8);

    // The server is gone for this address: only the cached file can serve it now.
    std::remove(sourcePath.c_str());
    // The flag is false here, yet the picture comes from the file: it decides only whether a
    // download is stored, not whether a stored copy is used.
    const auto second = load(url, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->height, 6);
}

TEST_F(ImageCacheTest, WithoutCachingNothingIsWritten)
{
    ASSERT_TRUE(load(server.url("/file?path=" + sourcePath + "&n=/nocache.jpg"), false));
    waitForWrites();
    EXPECT_FALSE(Globals::fileExists("cache/images/nocache.jpg"));
    // Not even the folder is made until there is something to store.
    EXPECT_FALSE(Globals::fileExists("cache/images"));
}

TEST_F(ImageCacheTest, AFailedLoadCallsTheFailureCallback)
{
    // Caching is asked for, so this also shows that the answer to a failed request is not stored
    // as a picture.
    EXPECT_FALSE(load(server.url("/status/404?n=/missing.jpg"), true));
    waitForWrites();
    EXPECT_FALSE(Globals::fileExists("cache/images/missing.jpg"));
}

TEST_F(ImageCacheTest, ReadingAMissingFileAnswersAtOnceWithNone)
{
    bool called = false;
    // For a missing file the callback runs before the call returns; the check below does not turn
    // the event loop.
    Globals::readBitmapData("sc", [&](std::optional<platform::Image> img) {
        called = true;
        EXPECT_FALSE(img);
    });
    EXPECT_TRUE(called);
}

TEST_F(ImageCacheTest, SavedPicturesAreJpegsThatAnIndependentDecoderReads)
{
    // Neither docs nor docs/deep exists yet, so saving has to create the whole path.
    Globals::saveBitmapData(solid(32, 20, 0xFFCC2200), "docs/deep/sc");
    waitForWrites();
    ASSERT_TRUE(Globals::fileExists("docs/deep/sc"));

    const std::string ppm = services.storage->root() + "/sc.ppm";
    // djpeg is an outside program and must be on the PATH. With -pnm it writes a colour picture as
    // P6: a text header with magic, width, height and largest value, then raw RGB bytes.
    const std::string command = "djpeg -pnm -outfile '" + ppm + "' '" + services.storage->root() + "/docs/deep/sc'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 20);
    // Exactly one whitespace byte separates the header from the pixels; left in place, it would be
    // read as the first red value.
    in.get();
    unsigned char rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    // JPEG is lossy, so each channel may be off by up to 12 of 255.
    EXPECT_NEAR(rgb[0], 0xCC, 12);
    EXPECT_NEAR(rgb[1], 0x22, 12);
    EXPECT_NEAR(rgb[2], 0x00, 12);

    bool called = false;
    Globals::readBitmapData("docs/deep/sc", [&](std::optional<platform::Image> img) {
        called = true;
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, 32);
    });
    // An existing file is answered later, through the event loop, unlike the missing one above.
    EXPECT_TRUE(TestEventLoop::waitUntil([&] { return called; }));
}

}  // namespace
