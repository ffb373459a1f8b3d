// The console's desks over HTTP, as staff use them, checked against what the app then gets
// from the public API.
#include "services/rules/UploadFolder.h"
#include "support/ConsoleBrowser.h"
#include "support/MultipartBody.h"
#include "support/TestConsole.h"
#include "support/XmlAnswer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmora::test {
namespace {

// An operator works at the console while HttpClient plays the crew member's phone at the public
// API, and the tests check that what one side does shows on the other. Both listeners work on the
// same store and clock, so the effect of a console action can be read at once from the app's next
// answer. Console actions mostly answer with a redirect whether they were carried out or refused.
// The tests therefore look for the effect itself: in the app, in the store, in the newest audit
// entry, or in the notice on the next console page.
const std::string kCrewRecords = "/QuorlinVRDSWebAPI/API/MobileApp/";
const std::string kSubscriptions = "/KDXMobileAPI/api/subscriptions/";

class ConsolePages : public ::testing::Test {
protected:
    ConsolePages()
    {
        // The account has to exist before the sign-in. Both happen in the constructor body, when
        // the server, the console and the browser have already been built.
        console_.addStaff("olga.operator", StaffRole::Operator);
        staff_.signInAndOpen("olga.operator", TestConsole::kPassword);
    }
    // What the app's subscription list says of that application.
    std::string statusInTheApp(const std::string& id)
    {
        // Goes through the API with a token of the applicant, so it reports the status as the
        // phone would receive it and not as the store holds it.
        HttpClient app(server_.port(), server_.tokenFor("10021"));
        const XmlAnswer list(app.get(kSubscriptions + "getsubscriptions?control_id=10021").body);
        for (const auto& item : XmlAnswer::children(list.root()))
            if (item.child("id").text().as_string() == id) return item.child("status").text().as_string();
        // Returned when the id is not in the list, so that a comparison fails with a readable text
        // instead of an empty one.
        return "(not listed)";
    }
    // An application from the app with both document pictures; its id.
    std::string applyWithDocuments()
    {
        // The application is made and documented through the API, as the phone would do it. It
        // comes back waiting for approval, which is where the staff's decision starts.
        HttpClient app(server_.port(), server_.tokenFor("10021"));
        const auto applied = app.get(kSubscriptions +
                                     "subscribe?control_id=10021&subscriber_id=20031&sim_number=09281234567"
                                     "&monthly_load_plan_id=2&lock_in_period_id=2&fund_source_id=20031"
                                     "&for_delivery=false&contact_person=&contact_number=&address_line_1="
                                     "&address_line_2=&city=&zip_code=&handset_id=3&contract_duration=6");
        const std::string id = XmlAnswer(applied.body).text("id");
        // EXPECT and not ASSERT, because GoogleTest allows ASSERT only in functions that return
        // void, and this one returns the id.
        EXPECT_FALSE(id.empty()) << applied.body;
        // Each picture is uploaded in its own request, tied to the application by the id field of
        // the form.
        for (const char* operation : {"UploadSalaryCertificate", "UploadLatestContract"})
            EXPECT_EQ(app.post(kSubscriptions + operation, MultipartBody::kContentType,
                               MultipartBody::build({{"id", id}}, "file", MultipartBody::kJpeg))
                          .status,
                      200)
                << operation;
        return id;
    }
    // Any console page would do; the dashboard is fetched because it shows the notice left by the
    // last action.
    std::string notice() { return staff_.get("/").body; }

    // The order is needed: console_ is built on server_, and staff_ asks console_ for its port.
    TestServer server_;
    TestConsole console_{server_};
    ConsoleBrowser staff_{console_.port()};
};

TEST_F(ConsolePages, FindsPeopleAndShowsTheirTextEscaped)
{
    // The name holds characters that have a meaning in HTML, so a page that printed it as it is
    // would show bold text or break its markup.
    User odd;
    odd.controlId = "10099";
    odd.firstName = "<b>Bold";
    odd.lastName = "O'Hara & Sons";
    odd.fleetCode = "F1";
    server_.store().addUser(odd);
    // The same person is found by name in lower case, by control id and by mobile number. The
    // query is encoded because of the space in the name.
    for (const std::string query : {"dela cruz", "10021", "09171234567"})
        EXPECT_NE(staff_.get("/people?q=" + HttpClient::encode(query)).body.find("href=\"/person?id=10021\""),
                  std::string::npos)
            << query;
    // Part of a surname is enough and letter case does not matter: "hara" finds O'Hara.
    const auto odds = staff_.get("/people?q=hara").body;
    EXPECT_NE(odds.find("&lt;b&gt;Bold O&#39;Hara &amp; Sons"), std::string::npos) << odds;
    EXPECT_EQ(odds.find("<b>Bold"), std::string::npos);
    EXPECT_NE(staff_.get("/people?q=nobody").body.find("Nobody matches nobody."), std::string::npos);
    EXPECT_EQ(staff_.get("/person?id=55555").location, "/people") << "an unknown person goes back to the search";
}

TEST_F(ConsolePages, EndingSessionsSignsThePhoneOutOnlyOnceConfirmed)
{
    // Asking for a token also signs a phone in, which gives the console a session to end.
    const std::string token = server_.tokenFor("10021");
    const auto page = staff_.get("/person?id=10021").body;
    EXPECT_NE(page.find("End all sessions"), std::string::npos);
    // The redirect is the same as for a confirmed request, so the phone's token is tried next to
    // see that it still works.
    const auto unconfirmed = staff_.post("/person/end-sessions", {{"id", "10021"}});
    EXPECT_EQ(unconfirmed.location, "/person?id=10021");
    HttpClient app(server_.port(), token);
    const std::string check = "/KDXMobileAPI/api/system/checkupdates?recipient_control_id=10021";
    EXPECT_EQ(app.get(check).status, 200) << "still signed in";
    staff_.post("/person/end-sessions", {{"id", "10021"}, {"confirm", "yes"}});
    EXPECT_NE(staff_.get("/person?id=10021").body.find("No phone is signed in."), std::string::npos);
    // A new connection with the old token: the 401 shows that the token itself has ended.
    HttpClient after(server_.port(), token);
    EXPECT_EQ(after.get(check).status, 401);
    // Entry 0 is the newest, so it has to be the confirmed action just sent. It must name who
    // acted, what was done and on whom.
    const auto audit = server_.store().auditEntries(0, 1);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].staffName, "olga.operator");
    EXPECT_EQ(audit[0].action, "person.end-sessions");
    EXPECT_EQ(audit[0].subject, "10021");
}

TEST_F(ConsolePages, LiftsAPinLockOutAndResetsThePin)
{
    // The lock is written straight into the store, one hour ahead of the server's clock, which
    // spares the test a row of wrong PINs sent through the app.
    server_.store().claimAttempt("pin", "10021", server_.clock().now(), 5);
    server_.store().lockOut("pin", "10021", server_.clock().now() + 3600);
    // A PIN other than the default, so that the check for 1234 further down can pass only if the
    // reset really took place.
    server_.store().setPinHash("10021", server_.hasher().hash("9876"));
    const std::string locked = "<dt>PIN</dt><dd>locked until";
    EXPECT_NE(staff_.get("/person?id=10021").body.find(locked), std::string::npos);
    EXPECT_EQ(staff_.post("/person/unlock-pin", {{"id", "10021"}}).location, "/person?id=10021");
    // Worked through: & becomes %26, the line break %0D%0A, the colon %3A and the space %20. Left
    // as they are, the & would begin another query parameter and the line break another header of
    // the answer.
    EXPECT_EQ(staff_.post("/person/unlock-pin", {{"id", "1&x\r\nX: y"}}).location, "/person?id=1%26x%0D%0AX%3A%20y")
        << "an id from the form stays one query value of the redirect";
    const auto unlocked = staff_.get("/person?id=10021").body;
    EXPECT_EQ(unlocked.find(locked), std::string::npos) << unlocked;
    staff_.post("/person/reset-pin", {{"id", "10021"}, {"confirm", "yes"}});
    // The store holds only a hash, so the PIN is tested by verifying 1234 against it.
    EXPECT_TRUE(server_.hasher().verify("1234", server_.store().userByControlId("10021")->pinHash))
        << "back to the factory default";
    EXPECT_NE(staff_.get("/person?id=10021").body.find("the factory default"), std::string::npos);
}

TEST_F(ConsolePages, ApprovingAndConfirmingShowInTheApp)
{
    // The application passes through its whole life here: pending approval, waiting for payment,
    // payment under review, active. Each step needs the one before it, so the order of the
    // requests cannot be changed.
    const std::string id = applyWithDocuments();
    EXPECT_NE(staff_.get("/subscriptions").body.find("/application?id=" + id), std::string::npos);
    const auto page = staff_.get("/application?id=" + id).body;
    // In the page the & of the link is written &amp;, as HTML wants it; the request below uses the
    // plain character.
    EXPECT_NE(page.find("/application/picture?id=" + id + "&amp;kind=salary_certificate"), std::string::npos);
    const auto picture = staff_.get("/application/picture?id=" + id + "&kind=salary_certificate");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/jpeg");
    // The picture must come back byte for byte as the phone uploaded it.
    EXPECT_EQ(picture.body, MultipartBody::kJpeg);
    // The kind has to be one of the known names; a value shaped like a path is answered as not
    // found.
    EXPECT_EQ(staff_.get("/application/picture?id=" + id + "&kind=../../etc").status, 404);

    EXPECT_EQ(staff_.post("/application/approve", {{"id", id}}).location, "/application?id=" + id);
    EXPECT_EQ(statusInTheApp(id), "WAITING FOR PAYMENT");

    HttpClient app(server_.port(), server_.tokenFor("10021"));
    // The phone sends its proof of payment, and that moves the application on to the review. An
    // assertion, since the steps below have nothing to decide without it.
    ASSERT_EQ(app.post(kSubscriptions + "CashOutPayment", MultipartBody::kContentType,
                       MultipartBody::build({{"id", id}, {"cash_out_payment_method", "false"}, {"or_number", ""}},
                                            "bank_deposit", MultipartBody::kJpeg))
                  .status,
              200);
    EXPECT_NE(staff_.get("/application?id=" + id).body.find("Confirm payment"), std::string::npos);
    // Confirmed but without a reason, so the rejection is not carried out and the payment can
    // still be confirmed below.
    staff_.post("/payment/reject", {{"id", id}, {"reason", ""}, {"confirm", "yes"}});
    EXPECT_EQ(statusInTheApp(id), "PAYMENT UNDER REVIEW") << "a rejection needs its reason";
    staff_.post("/payment/confirm", {{"id", id}});
    EXPECT_EQ(statusInTheApp(id), "ACTIVE");
    // The newest entry is the confirmation.
    EXPECT_EQ(server_.store().auditEntries(0, 1).at(0).action, "payment.confirm");
}

TEST_F(ConsolePages, DecliningNeedsAReasonAndTheConfirmation)
{
    const std::string id = applyWithDocuments();
    // Three posts on one application: a reason without the confirmation, the confirmation without
    // a reason, then both. The first two must leave it pending, or the third would have nothing
    // left to decline.
    staff_.post("/application/decline", {{"id", id}, {"reason", "The contract has expired."}});
    EXPECT_EQ(statusInTheApp(id), "PENDING APPROVAL") << "not confirmed";
    staff_.post("/application/decline", {{"id", id}, {"reason", ""}, {"confirm", "yes"}});
    EXPECT_EQ(statusInTheApp(id), "PENDING APPROVAL") << "no reason";
    staff_.post("/application/decline", {{"id", id}, {"reason", "The contract has expired."}, {"confirm", "yes"}});
    EXPECT_EQ(statusInTheApp(id), "DECLINED");
    EXPECT_NE(staff_.get("/application?id=" + id).body.find("The contract has expired."), std::string::npos);
}

TEST_F(ConsolePages, ImportsOnlyWhatThePreviewAcceptedOnceConfirmed)
{
    // Amounts with a thousands comma are quoted, as the comma also separates the fields. The sums
    // are right in both rows (2,850.00 - 312.50 = 2,537.50 and 100 - 0 = 100), so the second row
    // is not refused for its arithmetic but for its control id.
    const std::string csv =
        "control_id,gross_amount,deduction_amount,net_amount,forex_rate\r\n"
        "10021,\"2,850.00\",312.50,\"2,537.50\",56.12\r\n"
        "99999,100,0,100,56\r\n";
    const auto preview = staff_.postMultipart("/records/preview", {{"kind", "payslips"}, {"month", "2025-05"}}, "file",
                                              "may.csv", csv, "text/csv");
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_NE(preview.body.find("Refused rows (1)"), std::string::npos);
    EXPECT_NE(preview.body.find("99999"), std::string::npos) << "the refused row is named";
    EXPECT_NE(preview.body.find("Rows to import (1)"), std::string::npos);
    // The preview only reports; the row it accepted must not be in the store yet.
    EXPECT_EQ(server_.store().countEntries("payslips", "10021"), 0) << "nothing stored by a preview";

    // The confirmation sends the whole CSV again, refused row included. The import therefore has
    // to sort the rows once more, and the notice counts 1 and not 2.
    const auto confirmed =
        staff_.post("/records/confirm", {{"kind", "payslips"}, {"month", "2025-05"}, {"csv", csv}, {"confirm", "yes"}});
    EXPECT_EQ(confirmed.location, "/records");
    EXPECT_NE(staff_.get("/records").body.find("Imported 1 payslips of May 2025"), std::string::npos);

    // Set directly in the store, in place of the PIN entry on the phone, before the payslip is
    // asked for.
    server_.store().markPinVerified("10021", server_.clock().now());
    HttpClient app(server_.port(), server_.tokenFor("10021"));
    const XmlAnswer payslip(app.get(kCrewRecords + "GetPayrollInfo?simsource=09171234567").body);
    // The amount reaches the phone with its comma, as written in the file, and the month 2025-05
    // is shown as May 2025.
    EXPECT_EQ(payslip.text("NetAmount"), "2,537.50");
    EXPECT_EQ(payslip.text("PayrollDate"), "May 2025");

    // The file is the same good one and only the month cannot be read, so the redirect in place of
    // a preview is due to the month.
    const auto unreadable = staff_.postMultipart("/records/preview", {{"kind", "payslips"}, {"month", "May"}}, "file",
                                                 "may.csv", csv, "text/csv");
    EXPECT_EQ(unreadable.location, "/records");
}

TEST_F(ConsolePages, NewsWrittenEditedAndWithdrawnReachTheApp)
{
    // Fetches the first page of news again on each call, so it can be used before and after every
    // change.
    const auto newsInTheApp = [&] {
        HttpClient app(server_.port(), server_.tokenFor("10021"));
        return app.get("/KDXMobileAPI/api/news/getall?page_number=0").body;
    };
    staff_.get("/content?feed=news");
    const auto written = staff_.postMultipart(
        "/content/write", {{"feed", "news"}, {"title", "Crew <party>"}, {"text", "Friday at the pier."}}, "picture",
        "p.jpg", MultipartBody::kJpeg, "image/jpeg");
    EXPECT_EQ(written.location, "/content?feed=news");
    EXPECT_NE(newsInTheApp().find("Crew &lt;party&gt;"), std::string::npos);
    const auto page = staff_.get("/content?feed=news").body;
    EXPECT_NE(page.find("Crew &lt;party&gt;"), std::string::npos) << "escaped in the console too";
    // The newest entry of the feed is the item just written. Its picture address is kept to
    // compare with the edited item later.
    const auto items = server_.store().entries("news", "", EntryOrder::Newest, 0, 1);
    ASSERT_EQ(items.size(), 1u);
    const std::string picture = items[0].fields.get("image_url");
    EXPECT_FALSE(picture.empty()) << "the picture was stored";

    // The id is cut out of the first edit link on the page, as a click would use it: from
    // /content/edit?feed=news&amp;id=42" it takes 42, the text between id= and the closing quote.
    const std::string id = [&] {
        const auto at = page.find("/content/edit?feed=news&amp;id=");
        const auto start = at + std::string("/content/edit?feed=news&amp;id=").size();
        return page.substr(start, page.find('"', start) - start);
    }();
    EXPECT_NE(staff_.get("/content/edit?feed=news&id=" + id).body.find("Friday at the pier."), std::string::npos);
    // An empty file name, no content and a general content type are what a browser sends when the
    // file field is left blank.
    staff_.postMultipart("/content/edit",
                         {{"feed", "news"}, {"id", id}, {"title", "Crew party"}, {"text", "Saturday now."}}, "picture",
                         "", "", "application/octet-stream");
    const auto edited = newsInTheApp();
    EXPECT_NE(edited.find("Saturday now."), std::string::npos);
    EXPECT_NE(edited.find(picture), std::string::npos) << "no new picture keeps the old one";

    // The first post lacks the confirmation and must leave the item in the app; the same post with
    // it takes the item away.
    staff_.post("/content/withdraw", {{"feed", "news"}, {"id", id}});
    EXPECT_NE(newsInTheApp().find("Saturday now."), std::string::npos) << "not without the confirmation";
    staff_.post("/content/withdraw", {{"feed", "news"}, {"id", id}, {"confirm", "yes"}});
    EXPECT_EQ(newsInTheApp().find("Saturday now."), std::string::npos);
    EXPECT_EQ(server_.store().auditEntries(0, 1).at(0).action, "content.withdraw");
}

TEST_F(ConsolePages, AFleetMessageReachesTheCrewsPullAndTheirReplyShowsUnderTheFleet)
{
    const std::string messenger = "/KDXMobileAPI/api/messenger/";
    // The fleet, the status and the person are the same for pulling messages and for replying, so
    // both requests share this part of the query.
    const std::string crew = "fleet_code=FLT-ASIA1&status_code=ONBOARD&responded_by=10021";
    HttpClient app(server_.port(), server_.tokenFor("10021"));
    // The message goes to the crew of one fleet with one status and allows replies; the phone used
    // here belongs to that group.
    const auto sent = staff_.post(
        "/messages/fleet",
        {{"fleet", "FLT-ASIA1"}, {"status", "ONBOARD"}, {"text", "Muster <0800> & drill"}, {"replies", "yes"}});
    EXPECT_EQ(sent.location, "/messages?fleet=FLT-ASIA1");
    // The text is escaped in the API's XML as well, so the phone gets the signs < > & as they were
    // typed.
    EXPECT_NE(app.get(messenger + "getfleetmessage?" + crew + "&count=0").body.find("Muster &lt;0800&gt; &amp; drill"),
              std::string::npos);
    const auto audit = server_.store().auditEntries(0, 1).at(0);
    EXPECT_EQ(audit.action, "messages.fleet");
    EXPECT_EQ(audit.subject, "fleet FLT-ASIA1, ONBOARD");

    // The reply is sent by the phone through the API, with signs that the console page has to
    // escape in its turn.
    ASSERT_EQ(
        app.get(messenger + "RespondToFleetMessage?" + crew + "&message=" + HttpClient::encode("Aye <captain>")).status,
        200);
    const auto page = staff_.get("/messages?fleet=FLT-ASIA1").body;
    const auto reply = page.find("Aye &lt;captain&gt;");
    ASSERT_NE(reply, std::string::npos) << page;
    EXPECT_NE(page.find("href=\"/person?id=10021\""), std::string::npos) << "the reply names who wrote it";
    EXPECT_EQ(staff_.get("/messages?fleet=FLT-EUR9").body.find("Aye &lt;captain&gt;"), std::string::npos)
        << "replies show under their own fleet only";

    // Counted after the accepted message, so that any entry written by the refused ones below
    // would show. This works while there are fewer than 50 entries, the most that are asked for.
    const auto audited = server_.store().auditEntries(0, 50).size();
    // A fleet that does not exist, a status that is not accepted, and a text of nothing but
    // spaces.
    for (const auto& [fleet, status, text] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"FLT-NONE", "", "hello"}, {"FLT-ASIA1", "ASHORE", "hello"}, {"FLT-ASIA1", "", "   "}}) {
        const auto refused = staff_.post("/messages/fleet", {{"fleet", fleet}, {"status", status}, {"text", text}});
        // A refusal redirects just like a success; only the error notice on the next page tells
        // them apart.
        EXPECT_EQ(refused.status, 303) << fleet << status;
        EXPECT_NE(notice().find("class=\"notice error\""), std::string::npos) << fleet << status;
    }
    EXPECT_EQ(staff_.post("/messages/fleet", {{"fleet", "A&B\r\nX: y"}, {"text", "x"}}).location,
              "/messages?fleet=A%26B%0D%0AX%3A%20y")
        << "a fleet code stays one query value";
    EXPECT_EQ(server_.store().auditEntries(0, 50).size(), audited) << "refusals change nothing";
}

TEST_F(ConsolePages, AVelmoraTeamMessageWaitsUntilThePersonsAppFetchesIt)
{
    HttpClient family(server_.port(), server_.tokenFor("10021"));
    // A message between two people, sent by the phone and not yet fetched. It gives the console
    // something private in its waiting list, of which it may show the recipient but not the text.
    ASSERT_EQ(family
                  .get("/KDXMobileAPI/api/messenger/pushmessage?sender_control_id=10021&recipient_control_id=20032"
                       "&message=private+words")
                  .status,
              200);
    // The team's message goes to another person, so the two waiting messages can be told apart by
    // recipient.
    EXPECT_EQ(staff_.post("/messages/team", {{"id", "20031"}, {"text", "Your allotment <is> in."}}).location,
              "/messages");
    EXPECT_EQ(server_.store().auditEntries(0, 1).at(0).action, "messages.team");
    const auto waiting = staff_.get("/messages").body;
    EXPECT_NE(waiting.find("Your allotment &lt;is&gt; in."), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("href=\"/person?id=20032\""), std::string::npos) << "the private message waits too";
    EXPECT_EQ(waiting.find("private words"), std::string::npos) << "what people write each other is theirs";
    EXPECT_NE(staff_.get("/").body.find("href=\"/messages\""), std::string::npos) << "the dashboard count links here";

    HttpClient app(server_.port(), server_.tokenFor("20031"));
    // Fetching also takes the message off the queue, so the console must no longer list it
    // afterwards.
    const auto pulled = app.get("/KDXMobileAPI/api/messenger/popmessage?recipient_control_id=20031").body;
    EXPECT_NE(pulled.find("Your allotment &lt;is&gt; in."), std::string::npos) << pulled;
    // The sender is given as control id 100.
    EXPECT_NE(pulled.find(">100<"), std::string::npos) << "from the Velmora Team: " << pulled;
    EXPECT_EQ(staff_.get("/messages").body.find("Your allotment"), std::string::npos) << "delivered, no longer waiting";

    // Nobody has this id, so the message is refused and the notice repeats the id that was typed.
    staff_.post("/messages/team", {{"id", "55555"}, {"text", "hello"}});
    EXPECT_NE(notice().find("No one has the control id 55555."), std::string::npos);
}

TEST_F(ConsolePages, SmsOutboxShowsTheDemoGatewaysTextsNewestFirst)
{
    // The process id in the name keeps test runs at the same time from writing to one another's
    // file.
    const auto outbox = std::filesystem::temp_directory_path() / ("velmora-outbox-" + std::to_string(getpid()));
    // The stream is a temporary object, closed at the end of this statement, so both lines are in
    // the file before the console reads it.
    std::ofstream(outbox) << "to 09171234567: first\nto 09171234567: <second>\n";
    // A second console on the same server, with the outbox file set and the first setting left
    // off. The fixture has no viewer, so one is added.
    TestConsole demo(server_, ConsoleSettings{false, outbox});
    demo.addStaff("vic.viewer", StaffRole::Viewer);
    ConsoleBrowser viewer(demo.port());
    viewer.signInAndOpen("vic.viewer", TestConsole::kPassword);
    const auto page = viewer.get("/sms").body;
    const auto second = page.find("&lt;second&gt;");
    EXPECT_NE(second, std::string::npos);
    // The second line of the file has to stand before the first on the page.
    EXPECT_LT(second, page.find(": first"));
    // staff_ belongs to the fixture's own console, which was given no outbox.
    EXPECT_NE(staff_.get("/sms").body.find("no outbox"), std::string::npos) << "a real gateway keeps none here";
    std::filesystem::remove(outbox);
}

}  // namespace
}  // namespace velmora::test
