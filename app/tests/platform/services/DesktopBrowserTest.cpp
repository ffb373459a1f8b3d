/*
 * Checks which addresses a browser agrees to open: http and https pass, while other schemes,
 * paths, a bare host name and a scheme with no host are refused. Both browser classes go through
 * one list of refused addresses, so they are held to the same rule.
 */
#include "platform/qt/DesktopBrowser.h"
#include "platform/testing/RecordingBrowser.h"
#include "platform/testing/TempStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const char* const kRefused[] = {
    "",
    "javascript:alert(1)",
    "file:///etc/passwd",
    "ftp://example.com/",
    "mailto:a@b.c",
    "example.com",
    "/local/path",
    "http://",
    "intent://scan/#Intent;scheme=zxing;end",
};

TEST(DesktopBrowser, OpensOnlyWebAddressesAndLogsThemWhenAsked)
{
    platform::testing::TempStorage dir;
    const std::string log = (std::filesystem::path(dir.root()) / "browser.log").string();
    // Set before the browser is made and unset after its last open(), so the log covers just this
    // test.
    setenv("VELMORA_BROWSER_LOG", log.c_str(), 1);
    platform::DesktopBrowser browser;
    for (const char* url : kRefused) EXPECT_FALSE(browser.open(url)) << url;
    EXPECT_TRUE(browser.open("https://example.com/privacy?x=1"));
    EXPECT_TRUE(browser.open("HTTP://example.com/a"));
    unsetenv("VELMORA_BROWSER_LOG");

    std::ifstream in(log);
    std::string first, second, extra;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "https://example.com/privacy?x=1");
    // The scheme is accepted in capitals and logged in lower case.
    EXPECT_EQ(second, "http://example.com/a");
    EXPECT_FALSE(std::getline(in, extra)) << "refused addresses were logged: " << extra;
}

TEST(RecordingBrowser, AppliesTheSameRule)
{
    platform::testing::RecordingBrowser browser;
    for (const char* url : kRefused) EXPECT_FALSE(browser.open(url)) << url;
    EXPECT_TRUE(browser.open("http://example.com/"));
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"http://example.com/"});
    EXPECT_EQ(browser.refused().size(), std::size(kRefused));
}

}  // namespace
