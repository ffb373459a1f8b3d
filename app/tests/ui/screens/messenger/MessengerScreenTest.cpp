// The messenger screen against a scripted server: the list as entries, the thread opened from
// it (bubbles, sides, colours, read marks, layout), sending with "Sending.." until the upload
// is stamped, the fleet's refusal in its thread, messages arriving while a thread is open,
// and the checks that run while the screen shows.
#include "Globals.h"
#include "SoftKeyboard.h"
#include "platform/Services.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/display/TextField.h"
#include "platform/qt/FileStorage.h"
#include "platform/testing/SequenceRandom.h"
#include "platform/testing/TestEventLoop.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/messenger/ChatThread.h"
#include "ui/screens/messenger/ContactItem.h"
#include "ui/screens/messenger/Message.h"
#include "ui/screens/messenger/MessengerClasses.h"
#include "ui/screens/messenger/MessengerPaths.h"
#include "ui/screens/messenger/MessengerScreen.h"
#include "ui/sidebar/ShellFixture.h"

#include <cmath>
#include <set>

namespace {

using namespace messengertest;

// Puts a real MessengerScreen on the test stage, with crew member 10021 signed in and two contacts
// stored. A test writes its rows first, then calls open() and openThread(). Requests finish in
// waitForRequests() and animations advance with shell->frames(), so a state between sending and
// answer can be observed by checking before the wait.
class MessengerScreenTest : public testsupport::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        registerMessengerClasses();
        Globals::scale = 1080.0 / 415.0;
        Globals::topBarHeight = 146;
        // The height left under the top bar, 2194, so that bar and window together reach the
        // screen's lower edge at 2340.
        Globals::windowHeight = 2340 - 146;
        Globals::controlID = "10021";
        Globals::isCrew = "1";
        Globals::fleet_code = "FLT-ASIA1";
        Globals::status_code = "ONBOARD";
        // Fixed values in place of chance, so that each run draws the same sequence.
        static_cast<platform::testing::SequenceRandom&>(*platform::services().random)
            .setValues({0.1, 0.5, 0.9, 0.3, 0.7});
        keyboard = std::make_shared<SoftKeyboard>();
        shell->stage().addChild(keyboard);
        // By default uploads are accepted and both pulls come back empty, and a test overrides
        // only the answer it studies. Fleet replies have no default here, so a test that sends one
        // scripts fleetReplyPath itself.
        server.answer(pushPath, 200, "<PushMessage><response>true</response></PushMessage>");
        server.answer(popPath, 200, "<Messages/>");
        server.answer(fleetPath, 200, "<FleetMessages/>");
        Globals::executeSQL("INSERT INTO contact_list (control_id, name) VALUES ('20031', 'MARIA REYES DELA CRUZ')");
        Globals::executeSQL("INSERT INTO contact_list (control_id, name) VALUES ('20032', 'ANA DELA CRUZ')");
    }
    void TearDown() override
    {
        // The screen is null if open() never ran, and has no parent if the test took it off the
        // stage itself.
        if (screen && screen->parent()) screen->parent()->removeChild(screen.get());
        keyboard->removeFromParent();
        // File writes still under way must end before the base fixture tears down.
        static_cast<platform::FileStorage&>(*platform::services().storage).waitForWrites();
        ShellFixture::TearDown();
    }

    // Adds the screen as the lowest child, beneath the keyboard that SetUp placed, and waits for
    // the check that showing it starts. The return type is void because a fatal assertion needs
    // it.
    void open()
    {
        screen = MessengerScreen::make();
        screen->setY(Globals::topBarHeight);
        shell->stage().addChildAt(screen, 0);
        ASSERT_TRUE(waitForRequests());
    }
    // Finds an entry by its id, as the position depends on the messages. A missing entry throws,
    // which fails the test with the id in the text.
    ContactItem& entry(const std::string& id) const
    {
        for (const auto& item : screen->items())
            if (item->controlID == id) return *item;
        throw std::runtime_error("no entry " + id);
    }
    ChatThread& thread() const { return screen->chatThread(); }
    // The thread slides in, and the 30 frames bring it to rest before positions are measured.
    void openThread(const std::string& id)
    {
        shell->tap(entry(id));
        shell->frames(30);
    }
    static void message(const std::string& from, const std::string& to, const std::string& text, const std::string& at,
                        int read)
    {
        // One value fills both the written and the uploaded time, so the row counts as sent and
        // the sync does not upload it.
        Globals::executeSQL(
            "INSERT INTO messages (sender_cid, receiver_cid, message, datetime, datetime_uploaded, read) "
            "VALUES (:f, :t, :m, :at, :at, :r)",
            "0", {{":f", from}, {":t", to}, {":m", text}, {":at", at}, {":r", static_cast<std::int64_t>(read)}});
    }
    // Sets the field directly instead of typing, then presses and releases the button. It does not
    // wait for the upload, so the caller can still see the state before the answer.
    void sendText(const std::string& text)
    {
        thread().txtMessage().setText(text);
        const auto centre = testsupport::ToolkitStage::centreOf(thread().messageBar().part("btnSend"));
        shell->press(centre);
        shell->release(centre);
        shell->frames(1);
    }
    // Counts the sender's unread rows as text, the form in which a query returns its columns.
    static std::string unread(const std::string& sender)
    {
        return Globals::executeSQL("SELECT COUNT(*) AS n FROM messages WHERE read = 0 AND sender_cid = :s", "0",
                                   {{":s", sender}})
            .front()["n"];
    }

    std::shared_ptr<SoftKeyboard> keyboard;
    std::shared_ptr<MessengerScreen> screen;
};

// Ana's 08:39 message puts her above Maria's 07:00 one, and the fleet, without messages, comes
// last although it has no contact row.
TEST_F(MessengerScreenTest, ListShowsEntriesStackedWithNamesTimesAndBadges)
{
    message("20032", "10021", "Ingat ka", "2025-12-20 08:38:00", 0);
    message("20032", "10021", "Tawag ka", "2025-12-20 08:39:00", 0);
    message("20031", "10021", "Crew change for MV Northern Bright is set for June 27 in Singapore, pier four",
            "2025-12-20 07:00:00", 1);
    open();
    ASSERT_EQ(screen->items().size(), 3u);
    EXPECT_EQ(screen->items()[0]->controlID, "20032");
    EXPECT_EQ(screen->items()[1]->controlID, "20031");
    EXPECT_EQ(screen->items()[2]->controlID, "0");
    const ContactItem& ana = entry("20032");
    // Names are stored in capitals and shown with only their initials large. The same treatment
    // reaches the fleet code below, where FLT-ASIA1 becomes flt-asia1.
    EXPECT_EQ(ana.txtContactName().text(), "Ana Dela Cruz");
    EXPECT_EQ(ana.txtSubtext().text(), "Tawag ka");
    EXPECT_EQ(ana.txtDate().text(), ContactItem::displayDate("2025-12-20 08:39:00"));
    EXPECT_TRUE(ana.notifIcon().visible());
    EXPECT_EQ(ana.notifIcon().part<platform::TextField>("txtLabel").text(), "2");
    // dateValue is a number for an entry with messages and not-a-number for one without, so it has
    // to be tested with isnan and not by comparison.
    EXPECT_FALSE(std::isnan(ana.dateValue));
    const ContactItem& fleet = entry("0");
    EXPECT_EQ(fleet.txtContactName().text(), "Fleet Messages (flt-asia1)");
    EXPECT_EQ(fleet.txtSubtext().text(), "No messages with this contact yet");
    EXPECT_EQ(fleet.txtDate().text(), "");
    EXPECT_FALSE(fleet.notifIcon().visible());
    EXPECT_TRUE(std::isnan(fleet.dateValue));
    // Maria's text is too wide for the row and is cut. Its start must survive and its last three
    // bytes must be the ellipsis.
    const std::string cut = entry("20031").txtSubtext().text();
    EXPECT_EQ(cut.rfind("Crew change for MV", 0), 0u);
    EXPECT_EQ(cut.substr(cut.size() - 3), ContactItem::ellipsis);
    // Sums the heights passed so far, so each entry has to begin exactly where the one above it
    // ends.
    double y = 0;
    for (const auto& item : screen->items()) {
        const auto& sub = item->txtSubtext();
        EXPECT_LE(sub.textWidth(), sub.width() - ContactItem::gutters);
        EXPECT_NEAR(item->y(), y, 1e-6);
        EXPECT_NEAR(item->width(), Globals::screenWidth, 0.01);
        y += item->height();
    }
}

// A crew member with many allottees: the list is longer than the screen, a drag brings its last
// entry into view, and the drag opens no thread; a tap then does.
TEST_F(MessengerScreenTest, ALongListScrollsToItsLastEntryAndADragOpensNoThread)
{
    // Fifteen more contacts, 30001 to 30015, make eighteen entries with the two from SetUp and the
    // fleet.
    for (int i = 1; i <= 15; ++i)
        Globals::executeSQL("INSERT INTO contact_list (control_id, name) VALUES (:id, :name)", "0",
                            {{":id", std::to_string(30000 + i)}, {":name", "ALLOTTEE " + std::to_string(i)}});
    open();
    const double screenBottom = Globals::topBarHeight + Globals::windowHeight;
    const auto& last = *screen->items().back();
    // Without this the drag would prove nothing, as a list that fits the screen has no need to
    // scroll.
    ASSERT_GT(last.boundsIn(nullptr).bottom(), screenBottom) << "the list is longer than the screen";

    shell->drag(*screen->items()[3], -2000, 20);
    // Time for the scroll to run out and settle. The end must then rest on the screen's edge,
    // without a gap or a hidden remainder.
    shell->frames(120);
    EXPECT_FALSE(thread().active) << "a drag is no tap";
    EXPECT_NEAR(last.boundsIn(nullptr).bottom(), screenBottom, 1) << "the last entry rests at the bottom";

    // The entry was below the screen before the drag, so this tap also shows that scrolled entries
    // are hit where they are now drawn.
    shell->tap(last);
    shell->frames(30);
    EXPECT_TRUE(thread().active);
    EXPECT_EQ(thread().currentControlID, last.controlID);
}

// The rows alternate between the contact and the user, so the bubbles must alternate left, right,
// left, each side with its own fill, text colour and edge.
TEST_F(MessengerScreenTest, OpeningAThreadMarksItReadAndShowsBothSidesAtTheBottom)
{
    message("20031", "10021", "Kumain ka na?", "2025-12-20 08:00:00", 0);
    message("10021", "20031", "Oo, salamat", "2025-12-20 08:05:00", 1);
    message("20031", "10021", "Ingat", "2025-12-20 08:10:00", 0);
    open();
    openThread("20031");
    EXPECT_TRUE(thread().active);
    EXPECT_NEAR(thread().x(), 0, 1);
    EXPECT_EQ(thread().chatDetails().part<platform::TextField>("txtContactName").text(), "Maria Reyes Dela Cruz");
    EXPECT_EQ(unread("20031"), "0");
    const auto& bubbles = thread().messages();
    ASSERT_EQ(bubbles.size(), 3u);
    const bool lefts[] = {true, false, true};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Message& b = *bubbles[i];
        EXPECT_EQ(b.left(), lefts[i]);
        // The first drawing command of a bubble is its background, so its fill tells the side.
        const auto& fill = b.graphics().commands().front();
        EXPECT_EQ(fill.fill, lefts[i] ? Message::theirs : Message::mine);
        EXPECT_EQ(b.txtMessage().textFormat().color, lefts[i] ? 0x212121u : Message::mineText);
        // The contact's bubbles start at the margin. The user's own end at the margin on the
        // right, so their x depends on the drawn width.
        const double expectedX = lefts[i] ? thread().margin : Globals::screenWidth - b.drawWidth - thread().margin;
        EXPECT_NEAR(b.x(), expectedX, 1e-6);
        if (i > 0) {
            // Measured from the lower edge of the drawn bubble above, not from its y, so the gap
            // stays 30 whatever the heights are.
            EXPECT_NEAR(b.y() - (bubbles[i - 1]->y() + bubbles[i - 1]->bubbleHeight()), 30, 1e-6);
        }
    }
    // The row was stored with an upload time, so its status begins with "Sent ".
    EXPECT_EQ(bubbles[1]->txtStatus().text().rfind("Sent ", 0), 0u);
    // A short conversation ends just above the message bar, room left for its last status.
    const Message& last = *bubbles.back();
    // Bubbles are placed relative to their holder, so the holder's y is added to compare with the
    // bar. The gap must hold one status line and stay below two spacings.
    const double gap = thread().messageBar().y() - (thread().messageHolder().y() + last.y() + last.bubbleHeight());
    EXPECT_GE(gap, last.txtStatus().height() - 1);
    EXPECT_LT(gap, 2 * ChatThread::messageSpacing);

    // Closing drops the badge from the list.
    shell->tap(thread().chatDetails().part("btnReturn"));
    // Once the thread has slid away its bubbles are dropped but currentControlID keeps the last
    // contact. Whether a thread is open is therefore told by active and not by the id.
    shell->frames(30);
    EXPECT_FALSE(thread().active);
    EXPECT_TRUE(thread().messages().empty());
    EXPECT_FALSE(entry("20031").notifIcon().visible());
    EXPECT_EQ(thread().currentControlID, "20031");
}

TEST_F(MessengerScreenTest, LongTextsWrapAndALongThreadStartsAtItsEnd)
{
    // Forty times five characters, 200 in all, far more than fits on one line.
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word ";
    message("20031", "10021", words, "2025-12-20 07:00:00", 0);
    // The seconds are padded to two digits, as in "08:00:05", so that the times also sort
    // correctly as text.
    for (int i = 0; i < 30; ++i)
        message("20031", "10021", "line " + std::to_string(i),
                "2025-12-20 08:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i), 0);
    open();
    openThread("20031");
    const auto& area = thread().area();
    // Only a thread taller than its area can show whether it opens at the end, which is where the
    // holder's lower edge meets the area's.
    EXPECT_GT(thread().messageHolder().height(), area.myHeight);
    EXPECT_NEAR(thread().messageHolder().y() + thread().messageHolder().height(), area.y() + area.myHeight, 2);
    EXPECT_EQ(thread().messages().back()->txtMessage().text(), "line 29");

    // Puts the top of the thread into view. Bubbles exist only near the screen, so the frames that
    // follow are needed to build the first one.
    thread().messageHolder().setY(area.y());
    shell->frames(5);
    const Message& first = *thread().messages().front();
    EXPECT_EQ(first.txtMessage().text(), words);
    EXPECT_TRUE(first.txtMessage().wordWrap());
    // A bubble's text takes at most 0.7 of the screen width. Past that it wraps, so the long text
    // must be over three times as high as a single line.
    EXPECT_LE(first.txtMessage().width(), 0.7 * Globals::screenWidth + 1e-6);
    EXPECT_GT(first.txtMessage().height(), 3 * thread().messages()[1]->txtMessage().height());
}

// A thread of thousands builds bubbles only near the screen, and what it builds behaves as in a
// short one: the end in view on open, a pull added without rebuilding the rest, the first
// message at the top, status on tap, and a thread at rest that does not move at all.
TEST_F(MessengerScreenTest, ALongThreadBuildsOnlyTheBubblesNearTheScreen)
{
    // Writes 2000 messages one minute apart, every third from the user. The tail is (i * 7) % 70
    // characters long, so message 10 has none and message 9 has 63. Heights therefore vary, and a
    // layout that assumed one height for all would fail.
    Globals::executeSQL(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2000) "
        "INSERT INTO messages (sender_cid, receiver_cid, message, datetime, datetime_uploaded) "
        "SELECT CASE WHEN i % 3 = 0 THEN '10021' ELSE '20031' END, CASE WHEN i % 3 = 0 THEN '20031' ELSE '10021' END, "
        "'message ' || i || substr(' and a longer tail that wraps onto a second line of the bubble', 1, (i * 7) % 70), "
        "datetime('2025-12-01', '+' || i || ' minutes'), datetime('2025-12-01', '+' || i || ' minutes') FROM k");
    open();
    openThread("20031");
    // A loose upper limit, far below 2000: it tells building near the screen from building
    // everything without fixing an exact number.
    constexpr std::size_t bounded = 120;
    const auto& area = thread().area();
    // A bubble's y is relative to the holder, which moves as the thread scrolls, so both are
    // added.
    const auto stageTop = [&](const Message& b) { return thread().messageHolder().y() + b.y(); };
    // rows() holds the whole conversation while messages() holds only the bubbles built at the
    // moment.
    ASSERT_EQ(thread().rows().size(), 2000u);
    EXPECT_LT(thread().messages().size(), bounded);
    const auto& holder = dynamic_cast<const platform::Container&>(thread().messageHolder());
    EXPECT_EQ(holder.children().size(), thread().messages().size() + 1);  // and the backing
    const Message& last = *thread().messages().back();
    EXPECT_EQ(last.txtMessage().text().rfind("message 2000", 0), 0u);
    const double gap = thread().messageBar().y() - (stageTop(last) + last.bubbleHeight());
    EXPECT_GE(gap, last.txtStatus().height() - 1);
    EXPECT_LT(gap, 2 * ChatThread::messageSpacing);
    for (std::size_t i = 1; i < thread().messages().size(); ++i) {
        const Message& a = *thread().messages()[i - 1];
        // Bubbles built in part must still join without gaps or overlaps, though their heights
        // differ.
        ASSERT_NEAR(thread().messages()[i]->y() - (a.y() + a.bubbleHeight()), ChatThread::messageSpacing, 1e-6);
    }

    // At rest nothing moves, not even by a fraction of a pixel.
    EXPECT_EQ(thread().x(), 0.0);
    // Compared for exact equality below, on purpose: a tolerance would hide a slow drift.
    const double restY = thread().messageHolder().y();
    shell->frames(3);
    EXPECT_EQ(thread().messageHolder().y(), restY);

    // Remembers the bubbles by address. A rebuilt bubble with the same text would have another
    // address and be noticed.
    std::set<const Message*> before;
    for (const auto& b : thread().messages()) before.insert(b.get());
    server.answer(
        popPath, 200,
        "<Messages><Message><a/><b/><message>Pulled just now</message><d/><e/><from>20031</from></Message></Messages>");
    screen->checkNewMessages();
    ASSERT_TRUE(waitForRequests());
    shell->frames(1);
    ASSERT_EQ(thread().messages().back()->txtMessage().text(), "Pulled just now");
    // Stops one short of the end, because the last bubble is the new one and cannot be in the set.
    for (std::size_t i = 0; i + 1 < thread().messages().size(); ++i)
        EXPECT_TRUE(before.count(thread().messages()[i].get())) << thread().messages()[i]->txtMessage().text();
    // The thread stood at its end, so it must follow the new message and end flush with the area
    // again.
    EXPECT_NEAR(thread().messageHolder().y() + thread().messageHolder().height(), area.y() + area.myHeight, 2);

    // A fling lands near the top; the finger pulls the rest of the way.
    thread().messageHolder().setY(area.y() - 3 * area.myHeight);
    shell->frames(2);
    // Six pulls of ten steps, 120 pixels each, move 7200 pixels even without any momentum. The 40
    // frames after each release let the thread settle before the next press.
    for (int i = 0; i < 6; ++i) {
        const platform::Point from{Globals::screenWidth / 2, area.y() + 200};
        shell->press(from);
        for (int step = 1; step <= 10; ++step) {
            shell->move({from.x, from.y + 120.0 * step});
            shell->frames(1);
        }
        shell->release({from.x, from.y + 1200});
        shell->frames(40);
    }
    const Message& first = *thread().messages().front();
    // The blank after the 1 matters: without it message 10 or 1000 would match as well. Message 1
    // has a tail of seven characters that starts with a blank.
    EXPECT_EQ(first.txtMessage().text().rfind("message 1 ", 0), 0u);
    // At the very top the first bubble keeps one spacing to the edge of the area.
    EXPECT_NEAR(stageTop(first), area.y() + ChatThread::messageSpacing, 2);
    EXPECT_LT(thread().messages().size(), bounded);

    // This is message 2, written two minutes after midnight. It comes from the contact, as 2 is
    // not divisible by 3, so its status is the bare date without "Sent ".
    Message& bubble = *thread().messages()[1];
    ASSERT_FALSE(bubble.txtStatus().visible());
    shell->tap(bubble);
    EXPECT_TRUE(bubble.txtStatus().visible());
    EXPECT_EQ(bubble.txtStatus().text(), ContactItem::displayDate("2025-12-01 00:02:00"));
}

// The upload starts with the send, not at the next check.
TEST_F(MessengerScreenTest, SentMessageShowsSendingUntilItsUploadIsAccepted)
{
    open();
    openThread("20031");
    // The placeholder stands in the field while nothing is typed, so sending it counts as sending
    // nothing and no row is written.
    sendText(ChatThread::placeholder);
    EXPECT_EQ(Globals::executeSQL("SELECT COUNT(*) AS n FROM messages").front()["n"], "0");

    sendText("Hello from the ship");
    // Read before the upload has been waited for, so the upload time is still null while the
    // client id is already set.
    const auto rows = Globals::executeSQL(
        "SELECT ID, sender_cid, receiver_cid, message, read, datetime_uploaded, client_id FROM messages");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["client_id"].size(), 32u);  // given when written, kept for every retry
    EXPECT_EQ(rows[0]["sender_cid"], "10021");
    EXPECT_EQ(rows[0]["receiver_cid"], "20031");
    EXPECT_EQ(rows[0]["read"], "1");
    EXPECT_TRUE(rows[0].isNull("datetime_uploaded"));
    ASSERT_EQ(thread().messages().size(), 1u);
    // The reference is kept across the upload, so the status has to change on this same bubble.
    Message& bubble = *thread().messages().front();
    EXPECT_EQ(bubble.txtStatus().text(), "Sending..");
    EXPECT_FALSE(bubble.left());
    EXPECT_EQ(thread().txtMessage().text(), "");  // the send press starts typing again
    // The status of an ordinary bubble is hidden until it is tapped.
    shell->tap(bubble);
    EXPECT_TRUE(bubble.txtStatus().visible());

    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(pushPath), 1);
    EXPECT_NE(server.requests().back().find("&client_id=" + rows[0]["client_id"]), std::string::npos);
    // The upload time is set when the answer arrives, so the expected text is built from the
    // stored value.
    const auto stamped = Globals::executeSQL("SELECT datetime_uploaded FROM messages").front()["datetime_uploaded"];
    EXPECT_EQ(bubble.txtStatus().text(), "Sent " + ContactItem::displayDate(stamped));
}

// A refused message says so on its bubble and stays out of the way of the next one; a tap
// offers to send it again or to delete it.
TEST_F(MessengerScreenTest, ARefusedMessageShowsNotSentAndATapRetriesOrDeletesIt)
{
    // One refused message goes through the whole course here: it is shown as not sent, passed over
    // by the next upload, retried from the dialog and accepted. A second one is refused and then
    // deleted.
    open();
    openThread("20031");
    server.answer(pushPath, 403, "these two people cannot write to each other");
    sendText("Refused first");
    ASSERT_TRUE(waitForRequests());
    ASSERT_EQ(thread().messages().size(), 1u);
    // Looks the bubble up anew at each use, so the checks do not depend on one object living
    // through every change to the thread.
    const auto refused = [&]() -> Message& { return *thread().messages().front(); };
    EXPECT_EQ(refused().txtStatus().text(), "Not sent — tap to retry or delete");
    // Visible without a tap, unlike the status of a message that went through.
    EXPECT_TRUE(refused().txtStatus().visible());
    EXPECT_EQ(refused().txtStatus().textFormat().color, Message::alertText);
    shell->frames(1);
    const auto gap = [&] {
        const Message& last = *thread().messages().back();
        return thread().messageBar().y() - (thread().messageHolder().y() + last.y() + last.bubbleHeight());
    };
    EXPECT_GE(gap(), refused().txtStatus().height());  // its state stands clear of the bar

    server.answer(pushPath, 200, "<PushMessage><id>1</id><response>true</response></PushMessage>");
    sendText("Then this one");
    ASSERT_TRUE(waitForRequests());
    // Two uploads in all, the refused one and the new one. A third would mean that the refused
    // message had been sent again unasked.
    EXPECT_EQ(server.count(pushPath), 2);
    ASSERT_EQ(thread().messages().size(), 2u);
    EXPECT_EQ(thread().messages()[1]->txtStatus().text().rfind("Sent ", 0), 0u);
    EXPECT_EQ(refused().txtStatus().text(), "Not sent — tap to retry or delete");

    // On a refused bubble a tap opens the dialog, with Retry as the first option and Delete as the
    // second.
    shell->tap(refused());
    shell->frames(5);
    EXPECT_EQ(dialogTitle(), "Not sent");
    EXPECT_EQ(dialog->part<platform::TextField>("btnOption1/txtLabel").text(), "Retry");
    EXPECT_EQ(dialog->part<platform::TextField>("btnOption2/txtLabel").text(), "Delete");
    shell->tap(dialog->part("btnOption1"));
    EXPECT_FALSE(dialog->isActive());
    EXPECT_EQ(dialog->part<platform::TextField>("btnOption1/txtLabel").text(), "Yes");  // the question's own again
    // The choice closes the dialog at once. One frame passes before the requests are waited for.
    shell->frames(1);
    ASSERT_TRUE(waitForRequests());
    // The third upload is the retry, and the check on its text shows that it was the first message
    // that went out again.
    EXPECT_EQ(server.count(pushPath), 3);
    EXPECT_NE(server.requests().back().find("message=Refused%20first"), std::string::npos);
    EXPECT_EQ(refused().txtStatus().text().rfind("Sent ", 0), 0u);
    // After success the status is no longer held open, so the bubble behaves like any other sent
    // one.
    EXPECT_FALSE(refused().statusKept());

    // A 413 is taken as a refusal just as the 403 was.
    server.answer(pushPath, 413, "too long");
    sendText("Refused again");
    ASSERT_TRUE(waitForRequests());
    ASSERT_EQ(thread().messages().size(), 3u);
    shell->tap(*thread().messages().back());
    shell->frames(5);
    shell->tap(dialog->part("btnOption2"));
    EXPECT_FALSE(dialog->isActive());
    ASSERT_EQ(thread().messages().size(), 2u);
    // Deleting must remove the stored row along with the bubble, or the message would be back when
    // the thread is next opened. The two accepted messages stay.
    EXPECT_EQ(Globals::executeSQL("SELECT COUNT(*) AS n FROM messages WHERE message = 'Refused again'").front()["n"],
              "0");
    EXPECT_EQ(Globals::executeSQL("SELECT COUNT(*) AS n FROM messages").front()["n"], "2");
}

// Only a conversation that takes messages shows the bar to write them.
TEST_F(MessengerScreenTest, AConversationThatCannotBeWrittenToShowsNoMessageBar)
{
    Globals::executeSQL("INSERT INTO contact_list (control_id, name, can_reply) VALUES ('100', 'Velmora Team', 0)");
    open();
    // For a person the contact's own flag decides. For the fleet the newest message does: "01"
    // ends with an open one and can be answered, "10" ends with a closed one and cannot. A fleet
    // thread without messages cannot be written to.
    const struct {
        const char* contact;
        const char* fleetMessages;  // can_reply of the fleet's messages, oldest first
        bool writable;
    } cases[] = {
        {"20031", "", true}, {"100", "", false}, {"0", "", false}, {"0", "01", true}, {"0", "10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.contact) + " " + c.fleetMessages);
        Globals::executeSQL("DELETE FROM messages");
        // Gives each message a later minute than the one before, so the last flag in the string
        // belongs to the newest.
        int minute = 0;
        for (const char* flag = c.fleetMessages; *flag; ++flag)
            Globals::executeSQL(
                "INSERT INTO messages (sender_cid, receiver_cid, message, datetime, datetime_uploaded, "
                "can_reply) VALUES ('0', '10021', 'Notice', :at, :at, :can)",
                "0",
                {{":at", "2025-12-20 08:0" + std::to_string(minute++) + ":00"},
                 {":can", static_cast<std::int64_t>(*flag - '0')}});
        // Opens the thread directly, without a tap on the list, so each case depends only on the
        // rows just written.
        thread().display(c.contact, "Name", "");
        EXPECT_EQ(thread().writable(), c.writable);
        EXPECT_EQ(thread().messageBar().visible(), c.writable);
        thread().dismiss();
    }

    // A fleet message that closes replies hides the bar of the open thread when it arrives.
    Globals::executeSQL("UPDATE messages SET can_reply = 1");
    // The two messages of the last case are still stored and now allow replies, so the bar shows
    // until the pull brings one that does not.
    thread().display("0", "Fleet", "");
    ASSERT_TRUE(thread().messageBar().visible());
    server.answer(fleetPath, 200,
                  "<FleetMessages><FleetMessage><id>3</id><sent_by_fleet>true</sent_by_fleet><message>Closed</message>"
                  "<can_reply>false</can_reply></FleetMessage></FleetMessages>");
    screen->checkNewMessages();
    ASSERT_TRUE(waitForRequests());
    EXPECT_FALSE(thread().messageBar().visible());
}

// The field takes as much as the service accepts, in UTF-8 bytes, and never half a character.
TEST_F(MessengerScreenTest, TheMessageFieldStopsAtTheLengthTheServiceAccepts)
{
    open();
    openThread("20031");
    // Typing reaches the field through the keyboard, so the tap that makes it the keyboard's
    // target has to come first.
    shell->tap(thread().txtMessage());
    ASSERT_EQ(keyboard->currentTarget(), &thread().txtMessage());
    // Leaves room for exactly three bytes.
    const std::string start(ChatThread::maxMessageBytes - 3, 'a');
    keyboard->input().setText(start);
    // Moves the cursor to the end, where the injected text is to go.
    keyboard->input().setSelection(static_cast<int>(start.size()), static_cast<int>(start.size()));
    shell->stage().injectText("é€");  // two bytes fit, the three of the euro sign do not
    EXPECT_EQ(thread().txtMessage().text(), start + "é");
    // One byte is left after the é, so the b fits and the c is dropped, which fills the field to
    // the limit exactly.
    shell->stage().injectText("bc");
    EXPECT_EQ(thread().txtMessage().text(), start + "éb");
    EXPECT_EQ(thread().txtMessage().text().size(), ChatThread::maxMessageBytes);
}

// The refusal reaches the user as text in the thread: the server's reason takes the place of
// "Ready" in the stored row, which is stamped as uploaded. It remains the user's own message and
// stays on the right.
TEST_F(MessengerScreenTest, RefusedFleetReplyShowsTheReasonAsSent)
{
    message("0", "10021", "Confirm sign-off", "2025-12-20 08:00:00", 0);
    server.answer(fleetReplyPath, 403, "<Error><ExceptionMessage>Replies are closed.</ExceptionMessage></Error>");
    open();
    openThread("0");
    sendText("Ready");
    ASSERT_TRUE(waitForRequests());
    // A message to the fleet goes out by its own path and must not touch the one for people.
    EXPECT_EQ(server.count(fleetReplyPath), 1);
    EXPECT_EQ(server.count(pushPath), 0);
    // Closing and opening again builds the bubbles from the database, so the checks below see what
    // was stored and not what a bubble happened to show.
    shell->tap(thread().chatDetails().part("btnReturn"));
    shell->frames(30);
    openThread("0");
    ASSERT_EQ(thread().messages().size(), 2u);
    const Message& reply = *thread().messages().back();
    EXPECT_EQ(reply.txtMessage().text(), "Replies are closed.");
    EXPECT_FALSE(reply.left());
    EXPECT_EQ(reply.txtStatus().text().rfind("Sent ", 0), 0u);
    EXPECT_TRUE(thread().messages().front()->left());
}

// Opening a thread marks as read what is stored by then. A message that arrives later shows at
// once but stays unread, so it appears as a badge after closing.
TEST_F(MessengerScreenTest, MessagesArrivingInAnOpenThreadShowThereAndCountOnceItCloses)
{
    open();
    openThread("20031");
    server.answer(
        popPath, 200,
        "<Messages><Message><a/><b/><message>Nasaan ka na?</message><d/><e/><from>20031</from></Message></Messages>");
    screen->checkNewMessages();
    ASSERT_TRUE(waitForRequests());
    ASSERT_EQ(thread().messages().size(), 1u);
    EXPECT_EQ(thread().messages().front()->txtMessage().text(), "Nasaan ka na?");
    EXPECT_EQ(unread("20031"), "1");
    // Later pulls come back empty, so nothing but the one message can be counted.
    server.answer(popPath, 200, "<Messages/>");
    shell->tap(thread().chatDetails().part("btnReturn"));
    shell->frames(1);
    EXPECT_EQ(entry("20031").notifIcon().part<platform::TextField>("txtLabel").text(), "1");
}

TEST_F(MessengerScreenTest, ChecksRunWhenShownAndEvery301FramesWhileShown)
{
    open();
    EXPECT_EQ(server.count(popPath), 1);
    EXPECT_EQ(server.count(fleetPath), 1);
    // Showing the screen made the first check. After 300 frames the count is still 1, and the next
    // frame, the 301st, makes it 2.
    shell->frames(300);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(popPath), 1);
    shell->frames(1);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(popPath), 2);
    // Off the stage the screen must stop counting: 400 frames are more than a full interval, yet
    // no pull follows.
    screen->parent()->removeChild(screen.get());
    shell->frames(400);
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(server.count(popPath), 2);
}

TEST_F(MessengerScreenTest, TypingRaisesTheBarAboveTheKeyboardAndAPressOnTheBubblesLowersIt)
{
    Globals::keyboardHeight = 800;
    open();
    openThread("20031");
    // The bar's resting place, from which the rise of 800 and the return are both measured.
    const double home = thread().messageBar().y();
    shell->tap(thread().txtMessage());
    EXPECT_TRUE(thread().showSoftKeyboard);
    EXPECT_EQ(thread().txtMessage().text(), "");
    shell->frames(40);
    EXPECT_NEAR(thread().messageBar().y(), home - 800, 1e-6);
    // The bubble area shrinks with the bar, so its lower edge must still meet the bar's top or the
    // last bubbles would be covered.
    EXPECT_NEAR(thread().area().y() + thread().area().myHeight, thread().messageBar().y(), 1.5);
    // A point 400 below the top bar, in the bubble area and clear of the raised bar. Pressing
    // there ends the typing, and the empty field shows its placeholder again.
    shell->press(platform::Point{Globals::screenWidth / 2, Globals::topBarHeight + 400});
    shell->release(platform::Point{Globals::screenWidth / 2, Globals::topBarHeight + 400});
    shell->frames(40);
    EXPECT_FALSE(thread().showSoftKeyboard);
    EXPECT_EQ(thread().txtMessage().text(), ChatThread::placeholder);
    EXPECT_NEAR(thread().messageBar().y(), home, 1e-6);
}

TEST_F(MessengerScreenTest, PicturesShowInTheListAndTheHeaderAndTheIconStandsInForNone)
{
    // Encodes a plain square as a real JPEG, so the whole way from download through decoding to
    // display is exercised.
    platform::Image red;
    red.width = red.height = 32;
    red.pixels = std::make_shared<std::vector<std::uint32_t>>(32 * 32, 0xFFFF0000u);
    const platform::Bytes jpeg = platform::services().images->encodeJpeg(red, 90);
    server.answer("/pictures/team.jpg", 200, std::string(jpeg.begin(), jpeg.end()));
    Globals::executeSQL(
        "INSERT INTO contact_list (control_id, name, can_reply, image_url) VALUES ('100', 'Velmora Team', 0, :url)",
        "0", {{":url", server.root() + "pictures/team.jpg"}});
    open();
    ContactItem& team = entry("100");
    // The picture loads after the list is shown, so the test waits for it. Look 2 is the avatar
    // with a picture, and look 1 is that of a contact without one.
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil([&] { return team.avatar().currentLook() == 2; }));
    const auto* picture = dynamic_cast<platform::Bitmap*>(team.avatar().findPart("picture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->width(), team.avatar().designWidth(), 0.01);
    EXPECT_EQ(entry("20031").avatar().currentLook(), 1);

    openThread("100");
    auto& header = thread().chatDetails().part<platform::Symbol>("avatar");
    // The header loads the picture on its own account and fits it to a width of 40.
    ASSERT_TRUE(platform::testing::TestEventLoop::waitUntil(
        [&] { return dynamic_cast<platform::Bitmap*>(header.findPart("picture")) != nullptr; }));
    EXPECT_NEAR(header.part("picture").width(), 40, 0.01);
    shell->tap(thread().chatDetails().part("btnReturn"));
    shell->frames(30);
    openThread("20031");
    // The header serves every thread in turn. The picture part must still exist but no longer be a
    // bitmap, and the single child shows that the team's picture was removed and not merely
    // covered.
    ASSERT_NE(header.findPart("picture"), nullptr);
    EXPECT_EQ(dynamic_cast<platform::Bitmap*>(header.findPart("picture")), nullptr);  // the default icon
    EXPECT_EQ(header.numChildren(), 1u);
}

TEST_F(MessengerScreenTest, ALongTypedMessageKeepsItsEndInViewAndClosingPutsTheFieldBack)
{
    open();
    openThread("20031");
    auto& field = thread().txtMessage();
    field.setText("short");
    // Setting the text does not run the typing handler, so it is called by hand.
    thread().onType();
    EXPECT_NEAR(field.x(), ChatThread::fieldLeft, 1e-9);
    field.setText(std::string(60, 'm'));
    thread().onType();
    // The sixty letters must exceed the visible width, or the field would have no reason to move.
    ASSERT_GT(field.width(), ChatThread::fieldWidthLimit);
    // Past the limit the field's right edge is held at the limit, which keeps the end of the text
    // in view.
    EXPECT_NEAR(field.x() + field.width(), ChatThread::fieldLeft + ChatThread::fieldWidthLimit, 1e-6);
    // This time the handler is not called, so the field must hold its right edge by itself as it
    // grows.
    field.setText(std::string(70, 'm'));  // anchored at its right edge, it grows to the left
    EXPECT_NEAR(field.x() + field.width(), ChatThread::fieldLeft + ChatThread::fieldWidthLimit, 1e-6);
    // Closing has to undo both the text and the shift, or the next thread would open with the
    // field out of place.
    thread().dismiss();
    EXPECT_EQ(field.text(), ChatThread::placeholder);
    EXPECT_NEAR(field.x(), ChatThread::fieldLeft, 1e-9);
}

}  // namespace
