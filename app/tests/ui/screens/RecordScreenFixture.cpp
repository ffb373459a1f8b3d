/*
 * Readies the stage for a crew-record screen: the SIM number and loading overlay go in before a
 * test opens its screen, and requests are waited out after each press on the dialog.
 */
#include "ui/screens/RecordScreenFixture.h"

#include "Globals.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/Stage.h"
#include "ui/DialogBox.h"
#include "ui/LoadingMessage.h"

namespace testsupport {

std::string RecordScreenFixture::path(std::string_view operation)
{
    return "/" + std::string(CrewRecordsApi::BasePath) + std::string(operation);
}

void RecordScreenFixture::SetUp()
{
    ShellFixture::SetUp();
    Globals::smsNumber = sim;
    overlay = ToolkitStage::create<LoadingMessage>("LoadingMessage");
    shell->addScaledToWidth(overlay);
}

void RecordScreenFixture::close(const std::shared_ptr<platform::Element>& screen)
{
    shell->stage().removeChild(screen.get());
}

void RecordScreenFixture::press(const char* button)
{
    // The first frame lets the dialog come up, the second lets it act on the press.
    shell->frames(1);
    shell->press(dialog->part(button));
    shell->frames(1);
    EXPECT_TRUE(waitForRequests());
}

}  // namespace testsupport
