// The desktop key store: a key per install from the CSPRNG, kept owner-only, never replaced.
#include "platform/qt/FileKeyStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// The directory name holds the process id and the test's name, so runs side by side do not meet.
// SetUp() only clears leftovers and creates nothing: making the directory is up to the store.
class FileKeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("velmora-keys-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }

    static unsigned mode(const fs::path& path)
    {
        // Zeroed first, so a missing file reads as mode 0 and fails the comparisons.
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }
    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root;
};

TEST_F(FileKeyStoreTest, FirstUseMakesAnOwnerOnlyKeyThatLaterUsesRead)
{
    const fs::path dir = root / "config" / "velmora";
    const auto key = platform::FileKeyStore(dir.string()).databaseKey();
    ASSERT_TRUE(key);
    // 64 lower-case hex digits stand for 32 bytes.
    EXPECT_EQ(key->size(), 64u);
    EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(mode(dir), 0700u);
    EXPECT_EQ(mode(dir / platform::FileKeyStore::kFileName), 0600u);
    // A second store object has only the directory in common with the first, so an equal key must
    // have come from the file.
    EXPECT_EQ(platform::FileKeyStore(dir.string()).databaseKey(), key);
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), platform::FileKeyStore::kFileName) << "no temporary left";

    const auto other = platform::FileKeyStore((root / "other").string()).databaseKey();
    ASSERT_TRUE(other);
    EXPECT_NE(other, key) << "each install draws its own key";
}

TEST_F(FileKeyStoreTest, AKeyFileOthersMayReadIsMadeOwnerOnly)
{
    const fs::path dir = root / "keys";
    const auto key = platform::FileKeyStore(dir.string()).databaseKey();
    ::chmod((dir / platform::FileKeyStore::kFileName).c_str(), 0644);
    EXPECT_EQ(platform::FileKeyStore(dir.string()).databaseKey(), key);
    // Checked after databaseKey(), since it is that call which takes the mode from 0644 back to
    // 0600.
    EXPECT_EQ(mode(dir / platform::FileKeyStore::kFileName), 0600u);
}

TEST_F(FileKeyStoreTest, ADamagedKeyFileIsNeverReplaced)
{
    const fs::path dir = root / "keys";
    fs::create_directories(dir);
    // In turn: empty, too short, the right length but not hex, and valid digits but one too many.
    for (const std::string& damaged :
         {std::string(), std::string("0123"), std::string(64, 'z'), std::string(65, 'a')}) {
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // disk before the store reads it.
        std::ofstream(dir / platform::FileKeyStore::kFileName, std::ios::trunc) << damaged;
        EXPECT_FALSE(platform::FileKeyStore(dir.string()).databaseKey()) << damaged;
        // Data encrypted under the old key could not be opened with a fresh one, so the store
        // gives no key and leaves the file as it is.
        EXPECT_EQ(contents(dir / platform::FileKeyStore::kFileName), damaged);
    }
    EXPECT_FALSE(platform::FileKeyStore("").databaseKey()) << "no directory, no key";
}

}  // namespace
