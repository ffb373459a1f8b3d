/*
 * Checks how command-line arguments become host options: the defaults, the two ways to write a
 * value, and the refusals. Each test runs with XDG_DATA_HOME pointing into its own temporary
 * folder, because parsing creates the data folder on disk. The fixture puts the variable back
 * afterwards, since the environment is shared by the whole process.
 */
#include "platform/hosts/Host.h"
#include "platform/testing/TempStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

platform::HostOptions parse(std::vector<std::string> args)
{
    // The program name goes in first, as in a real argv. It must be inserted before the pointers
    // are collected, because inserting moves the strings and would leave earlier pointers
    // dangling.
    args.insert(args.begin(), "velmora");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return platform::parseHostOptions(static_cast<int>(argv.size()), argv.data());
}

class HostOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string, because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (const char* xdg = std::getenv("XDG_DATA_HOME")) savedXdg_ = xdg;
        setenv("XDG_DATA_HOME", (fs::path(home_.root()) / "share").c_str(), 1);
    }
    void TearDown() override
    {
        // An unset variable is not the same as an empty one, so the optional remembers which it
        // was and TearDown restores exactly that.
        if (savedXdg_)
            setenv("XDG_DATA_HOME", savedXdg_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    platform::testing::TempStorage home_;
    std::optional<std::string> savedXdg_;
};

TEST_F(HostOptionsTest, DefaultsToTheXdgDataFolderAndCreatesIt)
{
    // These arguments are not host options, and the parser has to let them pass while still
    // filling in its defaults.
    const auto options = parse({"-platform", "offscreen"});
    EXPECT_EQ(options.dataDir, (fs::path(home_.root()) / "share/velmora").string());
    EXPECT_TRUE(fs::is_directory(options.dataDir));
    EXPECT_EQ(options.width, 1080);
    EXPECT_EQ(options.height, 2340);
    EXPECT_EQ(options.server, "");
}

TEST_F(HostOptionsTest, ReadsBothSpellingsAndLeavesOtherArgumentsAlone)
{
    // The path holds a detour through "d", which is never created. The result must be the plain
    // "data" path, so the parser has to normalise it.
    const std::string data = (fs::path(home_.root()) / "d/../data").string();
    const auto options = parse({"--server", "http://127.0.0.1:8080/", "--other", "--size=720x1280", "--data=" + data,
                                "--pictures", "/tmp/pics"});
    EXPECT_EQ(options.server, "http://127.0.0.1:8080/");
    EXPECT_EQ(options.dataDir, (fs::path(home_.root()) / "data").string());
    EXPECT_TRUE(fs::is_directory(options.dataDir));
    EXPECT_EQ(options.width, 720);
    EXPECT_EQ(options.height, 1280);
    EXPECT_EQ(options.picturesDir, "/tmp/pics");
}

TEST_F(HostOptionsTest, BadValuesAreRefusedWithAReason)
{
    // Both sides must be present, positive and within a limit, joined by one lower-case x with
    // nothing after it. For example, "10x10x" has a trailing character and "0x100" a zero width.
    for (const char* size : {"1080", "1080x", "x2340", "0x100", "-5x10", "10x10x", "1080X2340", "99999x10"})
        EXPECT_THROW(parse({"--size", size}), std::invalid_argument) << size;
    // Here the option is the last argument, so no value follows it.
    for (const char* option : {"--server", "--data", "--size", "--pictures"})
        EXPECT_THROW(parse({option}), std::invalid_argument) << option;
}

}  // namespace
