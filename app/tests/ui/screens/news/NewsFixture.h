#pragma once
// The news screen's test bed: the shell's stage, database and scripted server, with the screen
// metrics of a 1080 x 2340 phone under its top bar, answers and pictures to serve, and waits
// for the screen's request and its rows' pictures.

#include "platform/Image.h"
#include "ui/sidebar/ShellFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NewsScreen;

namespace testsupport {

// One article of an answer; an absent field leaves its element out.
struct Article {
    std::optional<std::string> title, entry_date, body, image_url;
};

class NewsFixture : public ShellFixture {
protected:
    static constexpr const char* newsPath = "/KDXMobileAPI/api/news/getall";

    void SetUp() override;
    void TearDown() override;

    static std::string answerWith(const std::vector<Article>& articles);
    // A w x h JPEG of one colour (0xRRGGBB), as the server sends pictures.
    static std::string jpeg(std::uint32_t rgb, int w = 64, int h = 48);
    // The red, green and blue of a picture's first pixel, each 0..255.
    static std::array<int, 3> colourOf(const platform::Image& picture);

    // A new screen on the stage, beneath the dialog box, once its request has completed.
    std::shared_ptr<NewsScreen> open();
    // Takes the screen off the stage, as leaving the module does.
    void close();
    // Until no row of the screen waits for its picture, and the cache files are written.
    bool waitForPictures() const;

    std::shared_ptr<NewsScreen> screen;
};

}  // namespace testsupport
