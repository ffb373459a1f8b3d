#pragma once
// The mobile-load screens' test bed: the shell's stage, database and scripted server, with the
// metrics of a 1080 x 2340 phone under its top bar, the user's SIM number, and a press on a
// button of the showing dialog.

#include "Globals.h"
#include "ui/DialogBox.h"
#include "ui/sidebar/ShellFixture.h"

#include <memory>
#include <string>

namespace testsupport {

class MobileLoadFixture : public ShellFixture {
public:
    static constexpr const char* sim = "09181112233";

protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Globals::smsNumber = sim;
        Globals::scale = 1080.0 / 415.0;
        Globals::topBarHeight = 146;
        Globals::windowHeight = 2340 - 146;
    }
    // Once the dialog is up, then a frame for it to act.
    void pressButton(const char* button)
    {
        shell->frames(1);
        shell->press(dialog->part(button));
        shell->frames(1);
    }
};

// One screen under test, placed under the top bar as the dispatch places it.
template <class Screen>
class ScreenFixture : public MobileLoadFixture {
protected:
    void TearDown() override
    {
        close();
        MobileLoadFixture::TearDown();
    }

    // A fresh screen, shown until its requests are answered and one frame has passed.
    void open()
    {
        close();
        screen = Screen::make();
        screen->setY(Globals::topBarHeight);
        shell->stage().addChildAt(screen, 0);
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
    }
    void close()
    {
        if (screen && screen->parent()) screen->parent()->removeChild(screen.get());
    }

    std::shared_ptr<Screen> screen;
};

}  // namespace testsupport
