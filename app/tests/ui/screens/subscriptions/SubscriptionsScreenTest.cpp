// The subscriptions screen against a scripted server on loopback: rows from an answer (names
// from the contact directory, looks, the view button's two ways), the kept list when the server
// fails, the pending supporting documents uploaded in turn and deleted, and the statement panel.
#include "Globals.h"
#include "platform/Services.h"
#include "platform/display/TextField.h"
#include "platform/qt/FileStorage.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/MobileLoadFixture.h"
#include "ui/screens/subscriptions/CashoutForm.h"
#include "ui/screens/subscriptions/SOA.h"
#include "ui/screens/subscriptions/SOAPaymentItem.h"
#include "ui/screens/subscriptions/SubscriptionItem.h"
#include "ui/screens/subscriptions/SubscriptionsScreen.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Screen = SubscriptionsScreen;

// Scripted routes are keyed without a query, so these constants hold none; a test that expects a
// query appends it itself.
const std::string contactsPath = "/QuorlinVRDSWebAPI/API/MobileApp/GetCrewAllotteeInfo";
const std::string listPath = "/KDXMobileAPI/api/subscriptions/getsubscriptions";
const std::string salaryPath = "/KDXMobileAPI/api/subscriptions/UploadSalaryCertificate";
const std::string contractPath = "/KDXMobileAPI/api/subscriptions/UploadLatestContract";

// KinControlID 20031 matches the first subscription's subscriber_id, and the name here has a
// middle initial which the list answer lacks, so a row shows which of the two sources named it.
const std::string contacts =
    "<People><Person><Relation>WIFE</Relation><KinControlID>20031</KinControlID>"
    "<FullName>MARIA R DELA CRUZ</FullName></Person></People>";
// The two entries differ where the rows must: subscriber 20031 is in the directory and 20099 is
// not, and the first status is in mixed case while the second is in capitals.
const std::string answer =
    "<Subscriptions>"
    "<Subscription><id>5</id><subscriber_id>20031</subscriber_id><name>MARIA DELA CRUZ</name>"
    "<status>waiting for Payment</status><sim_number>09181112233</sim_number>"
    "<monthly_load_plan>P999</monthly_load_plan><lock_in_period>12 months</lock_in_period></Subscription>"
    "<Subscription><id>6</id><subscriber_id>20099</subscriber_id><name>Pedro Dela Cruz</name>"
    "<status>ACTIVE</status><sim_number>09189998877</sim_number>"
    "<monthly_load_plan>P499</monthly_load_plan><lock_in_period>6 months</lock_in_period></Subscription>"
    "</Subscriptions>";
// The name comes from the directory with its capitals reduced to initials, the status is cased the
// same way, and the last line joins the plan and the lock-in period with "for".
const std::string firstRow = "Maria R Dela Cruz\nWaiting For Payment\n09181112233\nP999 for 12 months";

class SubscriptionsScreenTest : public testsupport::ScreenFixture<Screen> {
protected:
    // Both routes start out with good answers. A test that wants another one scripts the path
    // again before open(), which replaces the route.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Globals::controlID = "10021";
        Globals::isCrew = "1";
        server.answer(contactsPath, 200, contacts);
        server.answer(listPath, 200, answer);
    }
    // at() throws on a missing row, so a short list fails the test instead of reading past the
    // end.
    std::string info(std::size_t row) const { return screen->subscriptionItemArray().at(row)->txtInfo().text(); }
    // Does nothing when no dialog shows, so it can be called whatever the screen did.
    void okDialog()
    {
        if (dialog->isActive()) pressButton("btnOk");
    }
};

TEST_F(SubscriptionsScreenTest, RowsNameSubscribersFromTheDirectoryAndMarkThoseWaitingForPayment)
{
    open();
    const auto& items = screen->subscriptionItemArray();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(info(0), firstRow);
    EXPECT_EQ(info(1), "Pedro Dela Cruz\nActive\n09189998877\nP499 for 6 months") << "not in the directory";
    EXPECT_EQ(items[0]->currentLook(), SubscriptionItem::WaitingForPayment) << "any letter case";
    EXPECT_EQ(items[1]->currentLook(), SubscriptionItem::Normal);
    EXPECT_NEAR(items[0]->y(), 0, 1e-9);
    EXPECT_NEAR(items[1]->y(), items[0]->height(), 1e-9);
    EXPECT_EQ(items[0]->parent(), &screen->subscriptionItemContainer());
    EXPECT_FALSE(screen->nodata().visible());
    // The kept copy is the answer's raw text, not the rows made from it, so a later visit can
    // build the same rows again.
    EXPECT_EQ(Globals::readFile(Screen::cacheEntry), answer);
    EXPECT_NEAR(screen->scaleX(), Globals::screenWidth / 415, 1e-9);

    // Contacts first, then the list of the user's own control id.
    const auto sent = server.requests();
    // Matches by prefix, since only the order matters here and not the query the contacts request
    // may carry.
    const auto contactsAt =
        std::find_if(sent.begin(), sent.end(), [](auto& t) { return t.rfind(contactsPath, 0) == 0; });
    // Matches the whole target, so a wrong or absent control id counts as no request.
    const auto listAt = std::find(sent.begin(), sent.end(), listPath + "?control_id=10021");
    ASSERT_NE(listAt, sent.end());
    // Also fails when the contacts were never asked for: contactsAt is then the end, which lies
    // after listAt.
    EXPECT_LT(contactsAt, listAt);
    EXPECT_FALSE(dialog->isActive());
}

TEST_F(SubscriptionsScreenTest, ViewButtonPaysForAWaitingSubscriptionAndOpensTheStatementOtherwise)
{
    open();
    SOA& soa = screen->soa();
    EXPECT_NEAR(soa.x(), SOA::designWidth, 1e-9) << "waits outside the screen";

    CashoutForm& form = screen->cashoutForm();
    EXPECT_FALSE(form.visible()) << "the payment form waits hidden";
    // The first row waits for payment, so its button must lead to the payment form, carrying
    // subscription 5, and leave the statement panel closed.
    shell->tap(screen->subscriptionItemArray()[0]->part("btnViewDetails"));
    shell->frames(1);
    EXPECT_TRUE(form.visible());
    EXPECT_EQ(form.targetSubscription(), "5");
    EXPECT_FALSE(soa.showMe());
    EXPECT_FALSE(dialog->isActive());
    shell->press(form.part("btnCancel"));
    EXPECT_FALSE(form.visible());

    // Planted so that the check for an empty statement below proves that opening clears old
    // payments, not just that none were ever added.
    soa.addPayment("P999", "Jun 1", "left over from an earlier statement");
    shell->tap(screen->subscriptionItemArray()[1]->part("btnViewDetails"));
    EXPECT_FALSE(dialog->isActive());
    EXPECT_TRUE(soa.showMe());
    EXPECT_EQ(soa.subscriptionId(), "6");
    EXPECT_TRUE(soa.payments().empty()) << "a statement always opens empty";
    // Read before another frame runs, so that the next check measures exactly one step of the
    // slide.
    const double before = soa.x();
    shell->frames(1);
    EXPECT_NEAR(soa.x(), before / 2, 1e-9) << "halves its way each frame";
    // Thirty more halvings divide the distance by about a thousand million: even a start at 1000
    // units would end near 0.000001, well inside the tolerance of 0.001.
    shell->frames(30);
    EXPECT_NEAR(soa.x(), 0, 1e-3);

    // Closing has no slide: a single frame is enough to put the panel back at its full offset.
    shell->tap(soa.part("btnReturn"));
    shell->frames(1);
    EXPECT_FALSE(soa.showMe());
    EXPECT_NEAR(soa.x(), SOA::designWidth, 1e-9) << "hides at once";
}

// More subscriptions than the screen holds: a drag brings the last into view and opens nothing;
// a tap on it then opens its statement.
TEST_F(SubscriptionsScreenTest, ALongListScrollsToItsLastRowAndADragOpensNothing)
{
    // Ids 1 to 8 give subscribers 20031 to 20038. The first of them is in the contact directory,
    // so its row need not read "Child 1"; the test therefore finds rows by position and id.
    std::string many = "<Subscriptions>";
    for (int id = 1; id <= 8; ++id)
        many += "<Subscription><id>" + std::to_string(id) + "</id><subscriber_id>2003" + std::to_string(id) +
                "</subscriber_id><name>Child " + std::to_string(id) +
                "</name><status>ACTIVE</status><sim_number>09180000000</sim_number>"
                "<monthly_load_plan>P499</monthly_load_plan><lock_in_period>6 months</lock_in_period></Subscription>";
    server.answer(listPath, 200, many + "</Subscriptions>");
    open();
    const auto& items = screen->subscriptionItemArray();
    ASSERT_EQ(items.size(), 8u);
    const double screenBottom = screen->y() + Globals::windowHeight;
    SubscriptionItem& last = *items.back();
    // Asserted rather than expected, because on a list that fits the screen the drag below would
    // prove nothing.
    ASSERT_GT(last.boundsIn(nullptr).bottom(), screenBottom) << "the list is longer than the screen";

    // The drag starts on a view button on purpose: if its release were taken for a tap, the second
    // row's statement would open.
    shell->drag(items[1]->part("btnViewDetails"), -2000, 20);
    // Leaves the list time to come to rest before its position is measured.
    shell->frames(120);
    EXPECT_FALSE(screen->soa().showMe()) << "a drag is no tap";
    EXPECT_NEAR(last.boundsIn(nullptr).bottom(), screenBottom, 1) << "the last row rests at the bottom";

    // The id shows that the tap reached the row now drawn there, so hit testing follows the
    // scrolled position.
    shell->tap(last.part("btnViewDetails"));
    EXPECT_TRUE(screen->soa().showMe());
    EXPECT_EQ(screen->soa().subscriptionId(), "8");
}

// Opens the panel directly with show() and adds payments by hand, so neither a row nor its button
// takes part in what is checked.
TEST_F(SubscriptionsScreenTest, StatementStacksPaymentsInAScrolledHolderOverTheWindow)
{
    open();
    SOA& soa = screen->soa();
    soa.show("6");
    soa.addPayment("P999.00", "Jun 1 10:30 AM", "Cash-out OR 1234");
    soa.addPayment("P999.00", "Jul 1 9:05 AM", "Cash-out OR 1301");
    ASSERT_EQ(soa.payments().size(), 2u);
    EXPECT_EQ(soa.payments()[0]->txtInfo().text(), "P999.00\nJun 1 10:30 AM\nCash-out OR 1234");
    // The second payment starts where the first ends, so the stack follows the real height of each
    // item's text.
    EXPECT_NEAR(soa.payments()[1]->y(), soa.payments()[0]->height(), 1e-9);
    EXPECT_EQ(soa.payments()[1]->parent(), &soa.paymentListContainer());
    EXPECT_NEAR(soa.scrollArea().myWidth, 415, 1e-9);
    // The window height is in stage pixels and the holder in layout units, hence the division by
    // the scale; what lies above the list is then taken off.
    EXPECT_NEAR(soa.scrollArea().myHeight, Globals::windowHeight / Globals::scale - soa.paymentListContainer().y(),
                1e-6);
    EXPECT_TRUE(soa.scrollArea().scrollsY);
}

TEST_F(SubscriptionsScreenTest, FailuresShowTheKeptListWithItsTimeOrTheNoDataPanel)
{
    // 2025-06-05 08:07 UTC, shown at UTC+8.
    clock->setNow(1749110820000);
    // The kept list's time is stored in UTC and shown with this offset: 02:30 plus 28800 seconds,
    // or 8 hours, reads 10:30 AM.
    clock->setUtcOffset(8 * 3600);
    struct Case {
        const char* name;
        bool kept;  // a list was kept by an earlier visit
        int contactsStatus;
        int listStatus;
        const char* listBody;
        std::string message;
        std::size_t rows;
    };
    // Failed contacts end the visit before the list is asked for, so even a kept list gives no
    // rows there. The last case answers 200 with XML that is cut off, which must count as a
    // failure just like a 503.
    const Case cases[] = {
        {"contacts fail", true, 503, 200, answer.c_str(), Screen::contactsFailed, 0},
        {"list fails, nothing kept", false, 200, 503, "down", Screen::noCopy, 0},
        {"list fails, a list kept", true, 200, 503, "down", std::string(Screen::offlinePrefix) + "Jun 1 10:30 AM", 2},
        {"unreadable answer, a list kept", true, 200, 200, "<Subscriptions><Subscription>",
         std::string(Screen::offlinePrefix) + "Jun 1 10:30 AM", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each turn overwrites the entry, so no case inherits the copy left by the one before.
        Globals::saveFile(Screen::cacheEntry, c.kept ? answer : "");
        // Backdates the entry to Jun 1 while the clock stands at Jun 5, so the time in the message
        // can come only from the stored entry.
        Globals::executeSQL("UPDATE cache SET timestamp = '2025-06-01 02:30:00' WHERE name = :name", "0",
                            {{":name", std::string(Screen::cacheEntry)}});
        server.answer(contactsPath, c.contactsStatus, contacts);
        server.answer(listPath, c.listStatus, c.listBody);
        // The server keeps its records through the whole loop, so the check below compares with
        // the count before this case instead of with zero.
        const int listRequests = server.count(listPath);
        open();
        EXPECT_EQ(dialogMessage(), c.message);
        EXPECT_EQ(screen->subscriptionItemArray().size(), c.rows);
        // The panel and the rows exclude each other: it shows exactly when there is nothing to
        // list.
        EXPECT_EQ(screen->nodata().visible(), c.rows == 0);
        if (c.contactsStatus != 200) {
            EXPECT_EQ(server.count(listPath), listRequests) << "no list request";
        }
        if (c.rows) {
            EXPECT_EQ(info(0), firstRow);
        }
        EXPECT_EQ(Globals::readFile(Screen::cacheEntry), c.kept ? answer : "") << "the kept copy is not replaced";
        // Closes this case's message, so that the next turn does not read it as its own.
        okDialog();
    }
}

// Starts each test with a pending id and both documents already on disk, as if left by an earlier
// application, so that opening the screen finds work to resume.
class PendingUploadsTest : public SubscriptionsScreenTest {
protected:
    void SetUp() override
    {
        SubscriptionsScreenTest::SetUp();
        Globals::saveFile(Screen::pendingIdEntry, "77");
        // Sixteen pixels fill the 4 by 4 picture below; the count must follow if its size changes.
        const auto pixels = std::make_shared<const std::vector<std::uint32_t>>(16, 0xFF2E7D32);
        const platform::Image picture{4, 4, pixels};
        Globals::saveBitmapData(picture, Screen::salaryCertificateFile);
        Globals::saveBitmapData(picture, Screen::latestContractFile);
        // Pictures are written in the background, so without this wait a test could open the
        // screen before the files exist. The cast is unchecked: the installed storage must be a
        // FileStorage.
        static_cast<platform::FileStorage&>(*platform::services().storage).waitForWrites();
    }
    static bool exists(const char* file) { return Globals::fileExists(file); }
    static bool waitUntil(const std::function<bool()>& done)
    {
        return platform::testing::TestEventLoop::waitUntil(done);
    }
    // Where the first request for `path` came among all; -1 when none did.
    long position(const std::string& path) const
    {
        // Compares whole targets, unlike the server's count(), which takes a prefix; it finds the
        // uploads because they carry no query.
        const auto sent = server.requests();
        const auto at = std::find(sent.begin(), sent.end(), path);
        return at == sent.end() ? -1 : at - sent.begin();
    }
};

TEST_F(PendingUploadsTest, SalaryCertificateGoesFirstThenTheContractEachDeletedOnceSent)
{
    server.answer(salaryPath, 200, "<Result>OK</Result>");
    server.answer(contractPath, 200, "<Result>OK</Result>");
    open();
    // Each picture is read from its file before it is sent, so requests come with gaps.
    ASSERT_TRUE(waitUntil([] { return !exists(Screen::latestContractFile); }));
    ASSERT_TRUE(waitForRequests());
    // Must come before the comparison, since a missing request gives -1, which would pass as
    // earlier than the contract.
    ASSERT_NE(position(salaryPath), -1);
    EXPECT_LT(position(salaryPath), position(contractPath));
    for (const std::string& path : {salaryPath, contractPath}) {
        SCOPED_TRACE(path);
        const std::string body = server.lastBody(path);
        // 77 is the pending id stored in SetUp, sent as a form field of its own beside the
        // picture.
        EXPECT_NE(body.find("Content-Disposition: form-data; name=\"id\"\r\n\r\n77\r\n"), std::string::npos);
        // Only the three bytes that open a JPEG are compared, so the check does not depend on how
        // the rest is encoded.
        EXPECT_NE(body.find("name=\"file\"; filename=\"file.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8\xFF"),
                  std::string::npos)
            << "the picture as JPEG";
    }
    EXPECT_FALSE(exists(Screen::salaryCertificateFile));
    EXPECT_FALSE(exists(Screen::latestContractFile));
    EXPECT_FALSE(dialog->isActive()) << "uploads are silent";
}

TEST_F(PendingUploadsTest, TheUploadsGoOnWhenTheScreenIsLeft)
{
    server.answer(salaryPath, 200, "<Result>OK</Result>");
    server.answer(contractPath, 200, "<Result>OK</Result>");
    open();
    // The parent is reached through the screen, so it has to be detached before the fixture's
    // pointer is dropped.
    screen->parent()->removeChild(screen.get());
    screen.reset();
    ASSERT_TRUE(waitUntil([] { return !exists(Screen::latestContractFile); }));
    EXPECT_FALSE(exists(Screen::salaryCertificateFile));
    EXPECT_EQ(server.count(contractPath), 1);
}

// Resumptions that meet (a screen shown again, a wizard closed) while a document is on its way
// leave it alone: each document goes once.
TEST_F(PendingUploadsTest, OverlappingResumptionsSendEachDocumentOnce)
{
    server.answer(salaryPath, 200, "<Result>OK</Result>");
    server.answer(contractPath, 200, "<Result>OK</Result>");
    open();
    // Resumes the uploads without a screen, between two showings that do so as well, which makes
    // three attempts on the same two files.
    Screen::checkAndUploadFiles();
    open();
    ASSERT_TRUE(waitUntil([] { return !exists(Screen::latestContractFile); }));
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(salaryPath), 1);
    EXPECT_EQ(server.count(contractPath), 1);
    EXPECT_FALSE(exists(Screen::salaryCertificateFile));
}

TEST_F(PendingUploadsTest, FailedUploadKeepsItsFileSaysSoAndHoldsBackTheNext)
{
    server.answer(salaryPath, 500, "no");
    server.answer(contractPath, 200, "<Result>OK</Result>");
    open();
    // The picture is read before its request goes out, so waiting for requests alone could return
    // while none has started yet.
    ASSERT_TRUE(waitUntil([this] { return server.count(salaryPath) == 1; }));
    ASSERT_TRUE(waitForRequests());
    shell->frames(1);
    EXPECT_EQ(server.count(salaryPath), 1);
    // The contract's route would answer 200, so a count of zero means that it was never tried, not
    // that it failed.
    EXPECT_EQ(server.count(contractPath), 0);
    EXPECT_TRUE(exists(Screen::salaryCertificateFile));
    EXPECT_TRUE(exists(Screen::latestContractFile));
    EXPECT_EQ(dialogMessage(), Screen::certificateNotSent);
    okDialog();

    // The next showing tries again; a certificate already gone lets the contract go.
    Globals::deleteFile(Screen::salaryCertificateFile);
    // With the certificate deleted above, this visit has only the contract to send.
    open();
    ASSERT_TRUE(waitUntil([] { return !exists(Screen::latestContractFile); }));
    // Still the one failed attempt from the first visit: a document whose file is gone is passed
    // over without a request.
    EXPECT_EQ(server.count(salaryPath), 1);
    EXPECT_EQ(server.count(contractPath), 1);
    EXPECT_FALSE(exists(Screen::latestContractFile));
}

}  // namespace
