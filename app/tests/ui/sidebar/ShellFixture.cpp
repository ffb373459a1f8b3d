/*
 * Builds the shell's test bed before each test and takes it down afterwards. Setup resets the
 * global state, creates the stage with its test services, then points the app at the scripted
 * server before the dialog box goes on the stage. The helpers wait on the network or read the
 * dialog as a user would see it.
 */
#include "ui/sidebar/ShellFixture.h"

#include "Globals.h"
#include "Settings.h"
#include "platform/Services.h"
#include "platform/display/TextField.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/AppClasses.h"
#include "ui/DialogBox.h"

#include <chrono>

namespace testsupport {

void ShellFixture::SetUp()
{
    // A failed assertion leaves SetUp at once, so nothing is built on a server without a port.
    ASSERT_TRUE(server.running());
    Globals::reset();
    shell = std::make_unique<ToolkitStage>();
    // The stage's services are the test ones; the casts undo their installation's upcasts.
    clock = static_cast<platform::testing::ManualClock*>(platform::services().clock.get());
    browser = static_cast<platform::testing::RecordingBrowser*>(platform::services().browser.get());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    clock->setNow(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    Settings::load("");
    Globals::setServerRoot(server.root());
    ASSERT_TRUE(Globals::initialize());
    registerAppClasses();
    Globals::screenWidth = 1080;
    Globals::screenHeight = 2340;
    Globals::windowHeight = 2340;
    dialog = ToolkitStage::create<DialogBox>("DialogBox");
    shell->addScaledToWidth(dialog);
}

void ShellFixture::TearDown()
{
    // Lets running requests finish while the objects their completions may touch still exist; the
    // stage goes last, after the dialog.
    waitForRequests();
    shell->stage().removeChildren();
    dialog.reset();
    Globals::reset();
    shell.reset();
}

void ShellFixture::storeModules(const std::vector<std::pair<int, std::string>>& modules)
{
    for (const auto& [id, name] : modules)
        Globals::executeSQL("INSERT INTO module_list (module_name, ref_id) VALUES (:name, :id)", "0",
                            {{":name", name}, {":id", static_cast<std::int64_t>(id)}});
}

bool ShellFixture::waitForRequests()
{
    return platform::testing::TestEventLoop::waitUntil([] { return !platform::services().http->inFlight(); });
}

std::string ShellFixture::dialogMessage() const
{
    if (!dialog->isActive()) return "";
    // This look keeps its text in a container of its own, so the path depends on the look.
    const char* path =
        dialog->currentLook() == DialogBox::UntitledQuestion ? "msgContainer2/txtMessage" : "msgContainer/txtMessage";
    return dialog->part<platform::TextField>(path).text();
}

std::string ShellFixture::dialogTitle() const
{
    if (!dialog->isActive() || dialog->currentLook() == DialogBox::UntitledQuestion) return "";
    return dialog->part<platform::TextField>("msgContainer/txtTitle").text();
}

}  // namespace testsupport
