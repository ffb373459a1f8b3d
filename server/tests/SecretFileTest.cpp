// Secrets read from a file: only from a file others cannot read or change, never echoed.
#include "security/SecretFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace velmora::test {
namespace {

// Runs one table of files through SecretFile::read. Each Kept row is written to a temporary file,
// given its mode, and read; the row's secret says whether the content must come back without its
// line ending or be refused with an error. The error must name the path and must not quote the
// content.
struct Kept {
    const char* name;
    mode_t mode;
    const char* content;
    const char* secret;  // nullptr: refused
};

class SecretFileCase : public ::testing::TestWithParam<Kept> {
protected:
    void SetUp() override
    {
        path_ = std::filesystem::temp_directory_path() /
                ("velmora-secret-" + std::to_string(getpid()) + "-" + GetParam().name);
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
};

TEST_P(SecretFileCase, ReadsOnlyAFileOthersCannotReadOrChange)
{
    const Kept& kept = GetParam();
    // The temporary stream closes at the end of this statement, so the content is written before
    // chmod. Setting the mode afterwards lets the 0400 case be written and keeps the umask out of
    // it.
    std::ofstream(path_) << kept.content;
    ASSERT_EQ(chmod(path_.c_str(), kept.mode), 0);
    if (kept.secret) {
        EXPECT_EQ(SecretFile::read(path_), kept.secret);
        return;
    }
    try {
        (void)SecretFile::read(path_);
        ADD_FAILURE() << "read a secret from a file of mode " << std::oct << kept.mode;
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
        EXPECT_EQ(message.find("tok-"), std::string::npos) << "the secret is never in the message";
    }
}

// Reading by the group is accepted (0640), writing by it is not (0660). The names become part of
// the test name and of the file name, so they stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Files, SecretFileCase,
    ::testing::Values(Kept{"OwnerOnly", 0600, "tok-A1b2\n", "tok-A1b2"}, Kept{"ReadOnly", 0400, "tok-A1b2", "tok-A1b2"},
                      Kept{"GroupMayRead", 0640, "tok-A1b2\r\n", "tok-A1b2"},
                      Kept{"WorldReadable", 0644, "tok-A1b2\n", nullptr},
                      Kept{"OthersOnly", 0604, "tok-A1b2\n", nullptr},
                      Kept{"GroupMayWrite", 0660, "tok-A1b2\n", nullptr}, Kept{"Empty", 0600, "\n", nullptr},
                      Kept{"TwoWords", 0600, "tok-A1 b2\n", nullptr}, Kept{"TwoLines", 0600, "tok-A1\nb2\n", nullptr}),
    [](const ::testing::TestParamInfo<Kept>& each) { return each.param.name; });

TEST(SecretFile, AMissingFileIsAClearError)
{
    EXPECT_THROW((void)SecretFile::read("/nonexistent/velmora-secret"), std::runtime_error);
}

}  // namespace
}  // namespace velmora::test
