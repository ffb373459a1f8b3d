/*
 * Runs the storage in a temporary root and checks both its answers and the files on disk. Writes
 * finish later, through a callback that runs with the event loop, so the write() helper waits for
 * it before the test goes on; reads, listings and removals answer at once. Paths are relative to
 * the root, and those that lead out of it are refused by each operation.
 */
#include "platform/testing/TempStorage.h"
#include "platform/testing/TestEventLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::Bytes;
using platform::testing::TempStorage;
using platform::testing::TestEventLoop;
namespace fs = std::filesystem;

Bytes bytesOf(const std::string& s)
{
    return {s.begin(), s.end()};
}

class FileStorageTest : public ::testing::Test {
protected:
    // Writes and waits for the completion on the UI thread.
    bool write(const std::string& path, const std::string& content)
    {
        // Empty means not called yet, which a plain bool could not tell from a failed write.
        std::optional<bool> result;
        storage_.writeAsync(path, bytesOf(content), [&](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value()) << "the completion ran inside writeAsync()";
        EXPECT_TRUE(TestEventLoop::waitUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    TempStorage storage_;
};

TEST_F(FileStorageTest, WriteCreatesFoldersAndReadsBack)
{
    ASSERT_TRUE(write("cache/images/a.jpg", "picture"));
    EXPECT_TRUE(storage_.exists("cache"));
    EXPECT_TRUE(storage_.exists("cache/images/a.jpg"));
    EXPECT_EQ(storage_.read("cache/images/a.jpg"), bytesOf("picture"));
    EXPECT_EQ(storage_.list("cache/images"), std::vector<std::string>{"a.jpg"});
    EXPECT_TRUE(fs::is_regular_file(fs::path(storage_.root()) / "cache/images/a.jpg"));
}

TEST_F(FileStorageTest, ReplaceIsAtomicAndLeavesNoTemporaryFiles)
{
    // A first whole version, so that the reads below find a file even before any of the eight
    // writes is done.
    ASSERT_TRUE(write("sc", std::string(100000, 'o')));
    // Readers racing the writes only ever see one whole version.
    std::vector<bool> results;
    for (char c : std::string("abcdefgh"))
        storage_.writeAsync("sc", Bytes(100000, static_cast<std::uint8_t>(c)), [&](bool ok) { results.push_back(ok); });
    // The callbacks run from processEvents(), so each pass reads the file once and then lets
    // finished writes report.
    while (results.size() < 8) {
        const auto seen = storage_.read("sc");
        ASSERT_TRUE(seen.has_value());
        ASSERT_EQ(seen->size(), 100000u);
        // Each version is 100,000 equal bytes, so a mixture of two versions fails here and a cut
        // one fails the size check.
        ASSERT_EQ(std::count(seen->begin(), seen->end(), seen->front()), 100000);
        TestEventLoop::processEvents();
    }
    EXPECT_EQ(results, std::vector<bool>(8, true));
    EXPECT_EQ(storage_.read("sc"), Bytes(100000, 'h')) << "writes to one file finish in order";
    EXPECT_EQ(storage_.list(""), std::vector<std::string>{"sc"});
}

TEST_F(FileStorageTest, RemoveDeletesFilesOnly)
{
    ASSERT_TRUE(write("cache/images/a.jpg", "x"));
    // A folder is refused and its file stays, as the next removal shows.
    EXPECT_FALSE(storage_.remove("cache/images"));
    EXPECT_TRUE(storage_.remove("cache/images/a.jpg"));
    EXPECT_FALSE(storage_.exists("cache/images/a.jpg"));
    EXPECT_FALSE(storage_.remove("cache/images/a.jpg"));
    EXPECT_EQ(storage_.read("missing"), std::nullopt);
    EXPECT_TRUE(storage_.list("missing").empty());
}

TEST_F(FileStorageTest, PathsOutsideTheRootAreRefused)
{
    // A sibling of the root, unique to this run.
    const std::string sibling = fs::path(storage_.root()).filename().string() + "-outside";
    // The sibling's path begins with the root's own path, so comparing plain text prefixes would
    // take it for a path inside.
    const fs::path outside = fs::path(storage_.root()).parent_path() / sibling;
    std::ofstream(outside) << "secret";
    // One path climbs at once, one goes down a level and up two, and two are absolute. The last
    // needs its explicit length of 3: without it the string would end at the zero byte and be the
    // ordinary name "a".
    const std::string escapes[] = {"../" + sibling, "cache/../../" + sibling, outside.string(), "/etc/passwd",
                                   std::string("a\0b", 3)};
    for (const std::string& path : escapes) {
        EXPECT_FALSE(storage_.exists(path)) << path;
        EXPECT_EQ(storage_.read(path), std::nullopt) << path;
        EXPECT_TRUE(storage_.list(path).empty()) << path;
        EXPECT_FALSE(storage_.remove(path)) << path;
        // A refused write still reports through its callback, with false.
        EXPECT_FALSE(write(path, "overwritten")) << path;
    }
    std::ifstream in(outside);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "secret");
    fs::remove(outside);
}

TEST(TempStorage, RemovesItsDirectory)
{
    std::string root;
    {
        TempStorage storage;
        root = storage.root();
        // No callback is given, and the storage may be destroyed with this write still pending.
        // The root must be gone even then, so a late write must not bring it back.
        storage.writeAsync("a/b", bytesOf("x"), nullptr);
        EXPECT_TRUE(fs::is_directory(root));
    }
    EXPECT_FALSE(fs::exists(root));
}

}  // namespace
