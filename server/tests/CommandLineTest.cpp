// Options from the command line and from a configuration file: which wins, and errors that point
// at the file, line and key.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <vector>

namespace velmora {
namespace {

class CommandLineFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = std::filesystem::temp_directory_path() / ("velmora-conf-" + std::to_string(getpid()) + ".conf");
    }
    void TearDown() override { std::filesystem::remove(path_); }

    CommandLine parse(const std::string& fileText, std::vector<std::string> words, const FileKeys& keys = {})
    {
        std::ofstream(path_) << fileText;
        words.insert(words.begin(), {"program", "--config", path_.string()});
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        return CommandLine(static_cast<int>(argv.size()), argv.data(), {"config", "store", "threads", "listen"},
                           {"quiet", "loud"}, keys);
    }
    std::string error(const std::string& fileText, std::vector<std::string> words = {})
    {
        try {
            const auto line = parse(fileText, std::move(words));
            (void)line.integer("threads", 1, 1, 256);
        } catch (const UsageError& e) {
            return e.what();
        }
        return "no error";
    }

    std::filesystem::path path_;
};

TEST_F(CommandLineFile, TheCommandLineWinsOverTheFileAndTheFileOverDefaults)
{
    const auto line =
        parse("# a comment\n\n  store =  sqlite:from-file.sqlite  \nthreads=3\r\nquiet = true\nloud = false\n",
              {"--store", "sqlite:from-line.sqlite", "--loud"});
    EXPECT_EQ(line.value("store"), "sqlite:from-line.sqlite");
    EXPECT_EQ(line.integer("threads", 8, 1, 256), 3);
    EXPECT_EQ(line.value("listen", "127.0.0.1:8080"), "127.0.0.1:8080");
    EXPECT_TRUE(line.has("quiet"));
    EXPECT_TRUE(line.has("loud")) << "a switch on the command line is on whatever the file says";
}

TEST_F(CommandLineFile, ErrorsNameTheFileLineAndKey)
{
    const std::string file = path_.string();
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"store = x\n# c\nstroe = y\n", file + " line 3, stroe: unknown key"},
        {"config = other.conf\n", file + " line 1, config: unknown key"},
        {"\nthreads = many\n", file + " line 2, threads: must be a whole number from 1 to 256"},
        {"threads = 0\n", file + " line 1, threads: must be a whole number from 1 to 256"},
        {"threads = 4x\n", file + " line 1, threads: must be a whole number from 1 to 256"},
        {"quiet = yes please\n", file + " line 1, quiet: must be true or false"},
        {"store\n", file + " line 1: expected key = value"},
        {"Store = x\n", file + " line 1: 'Store' is not a key (lower-case letters, digits, -)"},
        {"store =\n", file + " line 1, store: needs a value"},
        {"store = a\nthreads = 2\nstore = b\n", file + " line 3, store: already set on line 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.text), c.expected) << c.text;
    EXPECT_EQ(error("threads = many\n", {"--threads", "0"}), "--threads: must be a whole number from 1 to 256")
        << "a bad value from the command line is named as the option";
}

TEST_F(CommandLineFile, ASharedFileMayHoldAnotherProgramsKeys)
{
    const auto line =
        parse("listen = 0.0.0.0:80\nthreads = 9\nstore = sqlite:s\nelsewhere = 1\n", {}, FileKeys{{"store"}, true});
    EXPECT_EQ(line.value("store"), "sqlite:s");
    EXPECT_FALSE(line.has("threads")) << "only the keys this program takes from the file";
}

TEST(CommandLine, AMissingFileIsAUsageError)
{
    std::string words[] = {"program", "--config", "/nonexistent/velmora.conf"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data()};
    EXPECT_THROW(CommandLine(3, argv, {"config"}, {}), UsageError);
}

}  // namespace
}  // namespace velmora
