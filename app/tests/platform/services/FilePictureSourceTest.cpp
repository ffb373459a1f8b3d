/*
 * Picks pictures from a temporary folder, or from the file an environment variable names, and
 * checks which one comes back. The pictures differ in width, which survives JPEG coding exactly
 * where colours may not. Results arrive through a callback, so each pick runs the event loop until
 * it is called.
 */
#include "platform/qt/FilePictureSource.h"
#include "platform/qt/QtImageCodec.h"
#include "platform/testing/TempStorage.h"
#include "platform/testing/TestEventLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::testing::TestEventLoop;

class FilePictureSourceTest : public ::testing::Test {
protected:
    // Cleared on both sides, so that neither the caller's environment nor an earlier test decides
    // what is picked.
    void SetUp() override { unsetenv("VELMORA_PICTURE"); }
    void TearDown() override { unsetenv("VELMORA_PICTURE"); }

    // Writes a width x 1 JPEG named `name` into the folder, `age` seconds old.
    std::string picture(const std::string& name, int width, int age)
    {
        auto pixels = std::make_shared<std::vector<std::uint32_t>>(width, 0xFF336699u);
        const auto jpeg = platform::QtImageCodec().encodeJpeg({width, 1, pixels}, 90);
        const fs::path path = fs::path(folder_.root()) / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
        // Set after the file is written and closed, since writing would make it as new as the
        // others.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        return path.string();
    }

    // Checks the contract on each pick as well: no callback inside the call, and picking() true
    // until the result is delivered.
    std::optional<platform::Image> pick(platform::FilePictureSource& source)
    {
        bool done = false;
        std::optional<platform::Image> result;
        source.pick([&](std::optional<platform::Image> image) {
            done = true;
            result = image;
        });
        EXPECT_FALSE(done) << "pick() called back inside the call";
        EXPECT_TRUE(source.picking()) << "a pick under way is work in flight";
        EXPECT_TRUE(TestEventLoop::waitUntil([&] { return done; }));
        EXPECT_FALSE(source.picking());
        return result;
    }

    platform::testing::TempStorage folder_;
};

TEST_F(FilePictureSourceTest, TakesTheNewestPictureOfTheFolderOrTheNamedFile)
{
    picture("old.jpg", 3, 100);
    picture("new.JPG", 5, 10);
    std::ofstream(fs::path(folder_.root()) / "notes.txt") << "not a picture";
    platform::FilePictureSource source(folder_.root());
    // The upper-case extension counts, and 10 seconds old beats 100. The text file is newer than
    // both and must be passed over.
    const auto newest = pick(source);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->width, 5);

    // This file is the oldest in the folder and still wins. The source already exists here, so the
    // variable is read at the pick.
    setenv("VELMORA_PICTURE", picture("named.jpg", 7, 1000).c_str(), 1);
    const auto named = pick(source);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->width, 7);
}

TEST_F(FilePictureSourceTest, NothingToPickGivesNothing)
{
    platform::FilePictureSource none;
    // With no folder, an empty folder or a missing file the callback still comes, carrying
    // nullopt.
    EXPECT_EQ(pick(none), std::nullopt);
    platform::FilePictureSource empty(folder_.root());
    EXPECT_EQ(pick(empty), std::nullopt);
    setenv("VELMORA_PICTURE", (fs::path(folder_.root()) / "missing.jpg").c_str(), 1);
    EXPECT_EQ(pick(none), std::nullopt);
}

}  // namespace
