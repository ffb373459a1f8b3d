// Built-in settings and their overrides from settings.ini.
#include "Settings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Settings are shared by the whole test program, so each test puts the defaults back for
    // whichever runs next.
    void TearDown() override { Settings::load(""); }
};

TEST_F(SettingsTest, AnIniFileOverridesTheDefaultsAndLeavesTheRest)
{
    // The text holds one of each oddity: both comment signs, a section heading, spaces and a
    // carriage return around a value, a line without "=", an unknown key, which is kept, and a
    // number that cannot be read.
    Settings::load(
        "# deployment\n"
        "[server]\n"
        "server_root = https://crew.example.org\n"
        "; the store\n"
        "  database_key=0123456789abcdef  \r\n"
        "no equals sign here\n"
        "future_option = kept\n"
        "request_timeout_ms = soon\n");
    EXPECT_EQ(Settings::serverRoot(), "https://crew.example.org/");  // every address is built on a closing "/"
    EXPECT_EQ(Settings::databaseKey(), "0123456789abcdef");
    EXPECT_EQ(Settings::get("future_option"), "kept");
    EXPECT_EQ(Settings::requestTimeoutMs(), 30000) << "an unreadable number keeps the default";
    EXPECT_EQ(Settings::factoryDefaultPin(), "1234");
    EXPECT_EQ(Settings::databaseKey().size(), 16u);
}

TEST_F(SettingsTest, LoadingAgainStartsFromTheDefaults)
{
    Settings::load("factory_default_pin = 9999\n");
    Settings::load("");
    EXPECT_EQ(Settings::factoryDefaultPin(), "1234");
    EXPECT_EQ(Settings::databaseKey().size(), 16u);
}

TEST_F(SettingsTest, TheAvatarLiesOnTheServerRootUnlessAWholeAddressIsGiven)
{
    Settings::load("server_root = http://10.0.0.5:8080/\n");
    // The default avatar is a path joined to the server root, so it follows a changed root; a full
    // address is used as given.
    EXPECT_EQ(Settings::velmoraTeamAvatarUrl(), "http://10.0.0.5:8080/images/avatars/velmora-team.png");
    Settings::set("velmora_team_avatar_url", "https://cdn.example.org/team.png");
    EXPECT_EQ(Settings::velmoraTeamAvatarUrl(), "https://cdn.example.org/team.png");
}

TEST_F(SettingsTest, AnUploadsTimeOutAndDeadlineGrowWithItsBodyAtTheLowestRate)
{
    const struct {
        const char* ini;
        std::size_t bytes;
        long long transit;  // added to both
    } cases[] = {
        {"", 0, 0},
        {"", 300000, 300000LL * 8 * 1000 / 16000},
        {"request_deadline_ms = 1000\nrequest_timeout_ms = 500\nupload_min_rate_bps = 8000\n", 2000, 2000},
        {"upload_min_rate_bps = 0\n", 16000, 8000} /* no rate: the default one */,
    };
    for (const auto& c : cases) {
        Settings::load(c.ini);
        EXPECT_EQ(Settings::uploadDeadlineMs(c.bytes), Settings::requestDeadlineMs() + c.transit) << c.ini << c.bytes;
        EXPECT_EQ(Settings::uploadTimeoutMs(c.bytes), Settings::requestTimeoutMs() + c.transit) << c.ini << c.bytes;
    }
    Settings::load("");
    // 2^40 bytes would take about 5.5 * 10^11 ms, far beyond an int, so the result stops at the
    // largest int.
    EXPECT_EQ(Settings::uploadDeadlineMs(std::size_t{1} << 40), std::numeric_limits<int>::max()) << "never wraps";
}

}  // namespace
