// The wizard's documents step: what proceeding asks for, the submission of the whole form in
// its order, the id kept and the pictures written, uploaded and resumed only after a
// submission the server took, and a failed submission that keeps the step as it was.
#include "platform/Services.h"
#include "platform/qt/FileStorage.h"
#include "platform/testing/FakePictureSource.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/screens/subscriptions/AllotteeListItem.h"
#include "ui/screens/subscriptions/PicturePicker.h"
#include "ui/screens/subscriptions/SubscriptionFilesForm.h"
#include "ui/screens/subscriptions/SubscriptionFormFixture.h"

#include <filesystem>

namespace testsupport {

namespace {

using Step = SubscriptionFilesForm;
using Screen = SubscriptionsScreen;

// The tests fill in the documents step through its own controls, submit it against a scripted
// server, and follow the application through the stored id, the two picture files and the two
// uploads. An accepted submission stores the id first; the files are then written, the wizard
// closes and the screen's resumption uploads them. Much of this runs on after the submission's
// answer, so the tests wait on conditions and do not count frames for it. Before checking that a
// file is absent they let queued writes finish, because a late write could otherwise go unnoticed.
const std::string subscribePath = "/KDXMobileAPI/api/subscriptions/subscribe";
const std::string salaryPath = "/KDXMobileAPI/api/subscriptions/UploadSalaryCertificate";
const std::string contractPath = "/KDXMobileAPI/api/subscriptions/UploadLatestContract";
// The id 42 is what the tests later expect in the pending entry and in the id field of both
// uploads.
const std::string accepted = "<Subscription><id>42</id><status>PENDING APPROVAL</status></Subscription>";

platform::Image solid(int w, int h)
{
    return {w, h, std::make_shared<const std::vector<std::uint32_t>>(static_cast<std::size_t>(w) * h, 0xFF2E7D32)};
}

class SubscriptionFilesFormTest : public SubscriptionFormFixture {
protected:
    void SetUp() override
    {
        SubscriptionFormFixture::SetUp();
        pictures = static_cast<platform::testing::FakePictureSource*>(platform::services().pictures.get());
        server.answer(subscribePath, 200, accepted);
        server.answer(salaryPath, 200, "<Upload><response>true</response></Upload>");
        server.answer(contractPath, 200, "<Upload><response>true</response></Upload>");
    }
    Step& openFilesStep() { return openStep<Step>(SubscriptionForm::Files); }
    void pick(PicturePicker& picker)
    {
        // Opens the chooser directly instead of tapping the slot; the answer on the next line
        // needs that request to be waiting.
        picker.pick();
        ASSERT_TRUE(pictures->answer(solid(40, 30)));
        shell->frames(1);
    }
    // Each flag supplies one of the three things the step asks for. The terms button is pressed
    // once, so this counts on a step whose box is still unticked.
    void prepare(Step& step, bool certificate, bool contract, bool terms)
    {
        if (certificate) pick(step.salaryCertificate());
        if (contract) pick(step.latestContract());
        if (terms) press(step.part("btnTOC"));
    }
    // Proceed, yes to the question, and the submission's answer.
    void submit(Step& step)
    {
        press(step.part("btnProceed"));
        ASSERT_EQ(dialogMessage(), Step::submitQuestion);
        answerYes();
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
    }
    static bool exists(const char* file) { return Globals::fileExists(file); }
    // Waiting for writes belongs to the concrete storage class, hence the cast. Call it before
    // asserting that a file does not exist, or a write still in the queue could make the check
    // pass too early.
    static void waitForFiles() { static_cast<platform::FileStorage&>(*platform::services().storage).waitForWrites(); }

    platform::testing::FakePictureSource* pictures = nullptr;
};

TEST_F(SubscriptionFilesFormTest, ProceedAsksForTheCertificateThenTheContractThenTheTerms)
{
    struct Case {
        const char* name;
        bool certificate, contract, terms;
        const char* message;
    };
    // The first gap in the order certificate, contract, terms decides the message: with only the
    // contract picked, the certificate is still what is asked for. The terms are ticked in the
    // picture cases so that they cannot be the cause.
    const Case cases[] = {
        {"nothing", false, false, true, Step::noCertificate},
        {"only the contract", false, true, true, Step::noCertificate},
        {"only the certificate", true, false, true, Step::noContract},
        {"terms unticked", true, true, false, Step::noTerms},
        {"all there", true, true, true, Step::submitQuestion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Step& step = openFilesStep();
        // Every case opens the step anew, and this confirms that no tick was carried over from the
        // one before.
        EXPECT_EQ(step.part<platform::Symbol>("chkTOC").currentLook(), Step::Unticked);
        EXPECT_EQ(step.salaryCertificate().saveName(), "sc");
        EXPECT_EQ(step.latestContract().saveName(), "lc");
        prepare(step, c.certificate, c.contract, c.terms);
        EXPECT_EQ(step.termsAccepted(), c.terms);
        press(step.part("btnProceed"));
        EXPECT_EQ(dialogMessage(), c.message);
        // Compares addresses, not text, which works because the table holds the very constant it
        // is compared with. The question is answered no so that the complete case sends nothing
        // either.
        pressButton(c.message == Step::submitQuestion ? "btnOption2" : "btnOk");
        shell->frames(30);
        EXPECT_EQ(server.count(subscribePath), 0) << "nothing is sent";
    }
}

TEST_F(SubscriptionFilesFormTest, ASubmissionWithoutTheHandsetStepSendsTheFormInOrderWithItsDefaults)
{
    openWizard();
    tapAndSettle(*details().subscribeeRows()[0]);
    press(details().part("btnProceed"));
    ASSERT_EQ(form()->steps().currentLook(), SubscriptionForm::Files) << "no free handset: straight to step 3";
    // A cast to a reference throws if the page is some other step, so the test stops here instead
    // of going on with the wrong object.
    Step& step = dynamic_cast<Step&>(*form()->page());
    prepare(step, true, true, true);
    submit(step);

    EXPECT_EQ(server.count(subscribePath), 1);
    // The whole query is matched, so both the order and the defaults count: the delivery and
    // handset fields that were never filled in go out as 0, and for_delivery as false, instead of
    // being left out.
    EXPECT_EQ(
        server.count(subscribePath +
                     "?control_id=10021&subscriber_id=20031&sim_number=09281234567&monthly_load_plan_id=21"
                     "&lock_in_period_id=11&fund_source_id=20031&for_delivery=false&contact_person=0&contact_number=0"
                     "&address_line_1=0&address_line_2=0&city=0&zip_code=0&handset_id=0&contract_duration=6"),
        1);
    EXPECT_EQ(Globals::readFile(Screen::pendingIdEntry), "42");
    EXPECT_EQ(dialogMessage(), Step::submitted);

    // Once both files are written the wizard closes over the list, and the screen's resumption
    // sends each document once, deleting each file once the server has it.
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil([this] { return form() == nullptr; }));
    EXPECT_TRUE(screen->part("btnSubscribe").onStage());
    // The files disappear only after their uploads succeed, so their absence marks the end of the
    // resumption.
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil(
        [] { return !exists(Screen::salaryCertificateFile) && !exists(Screen::latestContractFile); }));
    ASSERT_TRUE(waitForRequests());
    // Checked after the wait for outstanding requests, so that a second upload of the same
    // document would show up as 2.
    EXPECT_EQ(server.count(salaryPath), 1);
    EXPECT_EQ(server.count(contractPath), 1);
    EXPECT_EQ(dialogMessage(), Step::submitted) << "nothing else to say";
    for (const std::string& path : {salaryPath, contractPath}) {
        SCOPED_TRACE(path);
        EXPECT_NE(server.lastBody(path).find("name=\"id\"\r\n\r\n42\r\n"), std::string::npos);
        EXPECT_NE(server.lastBody(path).find("name=\"file\"; filename=\"file.jpg\""), std::string::npos);
    }
}

TEST_F(SubscriptionFilesFormTest, AFailedSubmissionKeepsTheStepWithItsPicturesAndStoresNothing)
{
    // An older id is stored beforehand, so the test can tell an untouched entry from one that a
    // failed submission overwrote or cleared.
    Globals::saveFile(Screen::pendingIdEntry, "7");
    struct Case {
        const char* name;
        int status;
        const char* answer;
    };
    // A 200 status alone is not success. The second answer has no id, and the third breaks off
    // inside it: the partial id 4 must not be taken as the application's.
    for (const Case& c : {Case{"server error", 500, "down"}, Case{"no id in the answer", 200, "<Subscription/>"},
                          Case{"not XML", 200, "<Subscription><id>4"}}) {
        SCOPED_TRACE(c.name);
        server.answer(subscribePath, c.status, c.answer);
        Step& step = openFilesStep();
        prepare(step, true, true, true);
        submit(step);
        EXPECT_EQ(dialogMessage(), Step::submitFailed);
        ASSERT_NE(form(), nullptr);
        // The very same step object must still be showing, not a fresh one, since the pictures
        // live in its pickers.
        EXPECT_EQ(form()->page(), &step);
        EXPECT_NE(step.salaryCertificate().picture(), nullptr);
        EXPECT_NE(step.latestContract().picture(), nullptr);
        waitForFiles();
        EXPECT_FALSE(exists(Screen::salaryCertificateFile));
        EXPECT_FALSE(exists(Screen::latestContractFile));
        EXPECT_EQ(Globals::readFile(Screen::pendingIdEntry), "7");
        // Neither document may be sent, not even under the older id 7 that is still stored.
        EXPECT_EQ(server.count(salaryPath) + server.count(contractPath), 0);
        okDialog();
        shell->frames(30);

        // The applicant may submit again.
        press(step.part("btnProceed"));
        EXPECT_EQ(dialogMessage(), Step::submitQuestion);
        pressButton("btnOption2");
        shell->frames(30);
    }
}

// A picture that cannot be kept as a file (here a folder stands in its way) still goes, once.
TEST_F(SubscriptionFilesFormTest, APictureThatCannotBeKeptIsSentAsItIs)
{
    // Must exist before the submission starts the writes. Only the contract is blocked this way;
    // the certificate can still be stored, uploaded and deleted as usual.
    std::filesystem::create_directory(std::filesystem::path(platform::services().storage->root()) /
                                      Screen::latestContractFile);
    Step& step = openFilesStep();
    prepare(step, true, true, true);
    submit(step);
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil(
        [this] { return server.count(salaryPath) == 1 && server.count(contractPath) == 1; }));
    // The wait above ends as soon as each upload has been seen once. Letting the remaining
    // requests finish gives a repeated upload the chance to appear before the counts are checked
    // again.
    ASSERT_TRUE(waitForRequests());
    shell->frames(1);
    EXPECT_EQ(server.count(salaryPath), 1);
    EXPECT_EQ(server.count(contractPath), 1);
    EXPECT_NE(server.lastBody(contractPath).find("name=\"id\"\r\n\r\n42\r\n"), std::string::npos);
    EXPECT_FALSE(exists(Screen::salaryCertificateFile));
}

TEST_F(SubscriptionFilesFormTest, AnAcceptedApplicationKeepsItsIdWhenTheWizardClosedMeanwhile)
{
    Step& step = openFilesStep();
    prepare(step, true, true, true);
    press(step.part("btnProceed"));
    answerYes();
    // Closes the wizard without the cancel question while the submission is on its way. The step
    // must not be used after this, so the checks below look only at the stored id and the dialog.
    form()->cancel();  // gone before the answer arrives
    ASSERT_TRUE(waitForRequests());
    shell->frames(1);
    EXPECT_EQ(Globals::readFile(Screen::pendingIdEntry), "42") << "the server holds the application";
    EXPECT_EQ(dialogMessage(), Step::submitted);
}

TEST_F(SubscriptionFilesFormTest, ACancelledStepLeavesNoFiles)
{
    Step& step = openFilesStep();
    prepare(step, true, true, true);
    press(step.part("btnCancel"));
    EXPECT_EQ(dialogMessage(), Step::cancelQuestion);
    answerYes();
    EXPECT_EQ(form(), nullptr);
    // The pictures were picked but never submitted. Waiting first ensures that a write started by
    // picking or cancelling would be on disk by the time of the checks.
    waitForFiles();
    EXPECT_FALSE(exists(Screen::salaryCertificateFile));
    EXPECT_FALSE(exists(Screen::latestContractFile));
}

}  // namespace

}  // namespace testsupport
