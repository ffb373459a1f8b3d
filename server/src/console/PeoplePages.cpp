/*
 * Lets staff find a person, see that person's file and act on it: end sessions, lift lock-outs or
 * reset the PIN. The search page links to the person page, which opens one PersonFile and passes
 * it to the parts for sessions and access. Their small forms carry the control id in a hidden
 * field and post to the routes set up in addRoutes. Those handlers all go through addAction, which
 * asks for the Operator role, runs the work on the people desk and returns to the same person's
 * page.
 */
#include "console/PeoplePages.h"

#include "services/agency/DeskError.h"

namespace velmora {

namespace {

std::string typeName(UserType type)
{
    return type == UserType::Crew ? "crew member" : "allottee";
}

// Falls back to the control id when the name is empty, so a search result or relative can still be
// opened.
std::string personLink(const Person& person)
{
    return HtmlPage::link("/person?id=" + HtmlPage::queryValue(person.controlId),
                          person.fullName.empty() ? person.controlId : person.fullName);
}

std::string personUrl(const StaffRequest& request)
{
    // The id comes from the form and goes into a Location header: one query value, whatever it holds.
    return "/person?id=" + HtmlPage::queryValue(request.form.value("id"));
}

// A lock comes first, whatever the count of tries. Without one, three wrong tries read "3 wrong
// tries, not locked", and zero tries read "not locked".
std::string lockText(const LockState& state)
{
    if (state.locked) return "locked until " + HtmlPage::dateTime(state.lockedUntil);
    if (state.wrongTries > 0) return std::to_string(state.wrongTries) + " wrong tries, not locked";
    return "not locked";
}

}  // namespace

PeoplePages::PeoplePages(ConsoleContext& context) : context_(context), desk_(context.services), actions_(context) {}

void PeoplePages::addRoutes()
{
    context_.routes.page("/people", StaffRole::Viewer, [this](const StaffRequest& request) { return search(request); });
    context_.routes.page("/person", StaffRole::Viewer, [this](const StaffRequest& request) { return person(request); });
    // The third argument says whether the action needs a ticked confirmation. It must agree with
    // the form: the two actions registered with true, ending all sessions and resetting the PIN,
    // are the ones whose forms contain a confirmBox.
    addAction("/person/end-session", "person.end-session", false, [](PeopleDesk& desk, const StaffRequest& request) {
        return desk.endSession(request.form.value("id"), request.form.value("session"));
    });
    addAction("/person/end-sessions", "person.end-sessions", true, [](PeopleDesk& desk, const StaffRequest& request) {
        return desk.endAllSessions(request.form.value("id"));
    });
    addAction(
        "/person/unlock-password", "person.unlock-password", false,
        [](PeopleDesk& desk, const StaffRequest& request) { return desk.unlockPassword(request.form.value("id")); });
    addAction("/person/unlock-pin", "person.unlock-pin", false,
              [](PeopleDesk& desk, const StaffRequest& request) { return desk.unlockPin(request.form.value("id")); });
    addAction("/person/reset-pin", "person.reset-pin", true,
              [](PeopleDesk& desk, const StaffRequest& request) { return desk.resetPin(request.form.value("id")); });
}

// Registers one operator action. The work receives the desk as an argument, so the lambdas in
// addRoutes need no captures and differ only in the call they make.
void PeoplePages::addAction(std::string_view path, std::string_view audit, bool confirm,
                            std::function<DeskChange(PeopleDesk&, const StaffRequest&)> work)
{
    // The handler outlives this call, so it keeps its own string of the audit name and takes over
    // the work; the string_view passed in could otherwise point at text that is gone.
    context_.routes.action(
        path, StaffRole::Operator,
        [this, audit = std::string(audit), confirm, work = std::move(work)](const StaffRequest& request) {
            return actions_.run(
                request, personUrl(request), audit, [&] { return work(desk_, request); }, confirm);
        });
}

Response PeoplePages::search(const StaffRequest& request) const
{
    // The form uses GET, so the search text is part of the address and a result page can be
    // reloaded. Without text only the form is shown and the desk is not asked.
    const std::string text = request.form.value("q");
    std::string content = "<form method=\"get\" action=\"/people\" class=\"search\" role=\"search\"><div>" +
                          HtmlPage::input("Name, control id or SIM number", "q", text, "search", "required") +
                          "</div>" + HtmlPage::button("Search") + "</form>";
    if (!text.empty()) {
        // The table is appended only after find has returned, so a refused search leaves the form,
        // with the text still filled in, followed by the reason.
        try {
            std::vector<std::vector<std::string>> rows;
            for (const auto& person : desk_.find(text))
                rows.push_back({personLink(person), HtmlPage::escape(person.controlId), typeName(person.type),
                                HtmlPage::escape(person.simNumber), HtmlPage::escape(person.fleetCode),
                                HtmlPage::escape(person.statusCode)});
            content += HtmlPage::table("People matching " + text,
                                       {"Name", "Control id", "Type", "SIM number", "Fleet", "Status"}, rows,
                                       "Nobody matches " + text + ".");
        } catch (const DeskError& refused) {
            content += "<p class=\"notice error\" role=\"alert\">" + HtmlPage::escape(refused.what()) + "</p>";
        }
    }
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("People", "/people"), content));
}

// Lists the live sessions and, for operators, a button to end each one or all of them.
std::string PeoplePages::sessionsPart(const StaffRequest& request, const PersonFile& file) const
{
    const std::string id = HtmlPage::hidden("id", file.person.controlId);
    const bool mayAct = request.staff.role >= StaffRole::Operator;
    std::vector<std::vector<std::string>> rows;
    for (const auto& session : file.sessions) {
        // Stays empty for viewers, but the cell is still added so that each row matches the three
        // column headings.
        std::string end;
        if (mayAct)
            end = HtmlPage::form("/person/end-session", request.formToken,
                                 id + HtmlPage::hidden("session", session.key) + HtmlPage::button("End", "quiet"),
                                 "inline");
        rows.push_back({HtmlPage::escape(HtmlPage::dateTime(session.createdAt)),
                        HtmlPage::escape(HtmlPage::dateTime(session.lastUsedAt)), end});
    }
    std::string out =
        "<h2>Signed-in phones</h2>" + HtmlPage::table("Live sessions, most recently used first",
                                                      {"Signed in", "Last used", ""}, rows, "No phone is signed in.");
    // With no session there is nothing to end, so the button for all of them is left out.
    if (mayAct && !file.sessions.empty())
        out += HtmlPage::form("/person/end-sessions", request.formToken,
                              id + HtmlPage::confirmBox("Sign " + file.person.fullName + " out on every phone") +
                                  HtmlPage::button("End all sessions", "danger"),
                              "inline");
    return out;
}

std::string PeoplePages::accessPart(const StaffRequest& request, const PersonFile& file) const
{
    const std::string id = HtmlPage::hidden("id", file.person.controlId);
    const bool mayAct = request.staff.role >= StaffRole::Operator;
    std::string out = "<h2>Password and PIN</h2><dl class=\"facts\"><dt>Password</dt><dd>" +
                      HtmlPage::escape(lockText(file.password)) + "</dd><dt>PIN</dt><dd>" +
                      HtmlPage::escape(lockText(file.pin)) +
                      (file.pinIsDefault ? " · the factory default: the app asks for a new one" : "") + "</dd></dl>";
    // Viewers see the state of password and PIN but none of the forms below.
    if (!mayAct) return out;
    // Offered before a lock-out too: two wrong tries are enough to show the button, so an operator
    // can clear the count early. The PIN follows the same rule on its own state.
    if (file.password.locked || file.password.wrongTries > 0)
        out += HtmlPage::form("/person/unlock-password", request.formToken,
                              id + HtmlPage::button("Lift the password lock-out", "quiet"), "inline");
    if (file.pin.locked || file.pin.wrongTries > 0)
        out += HtmlPage::form("/person/unlock-pin", request.formToken,
                              id + HtmlPage::button("Lift the PIN lock-out", "quiet"), "inline");
    // Does not depend on the lock state, because a person may have forgotten the PIN without ever
    // trying a wrong one.
    out += HtmlPage::form(
        "/person/reset-pin", request.formToken,
        id + HtmlPage::confirmBox("Reset the PIN of " + file.person.fullName + " to the factory default") +
            HtmlPage::button("Reset PIN", "danger"),
        "inline");
    return out;
}

Response PeoplePages::person(const StaffRequest& request) const
{
    // Declared outside the try block because the rest of the page reads from it.
    PersonFile file;
    try {
        file = desk_.open(request.form.value("id"));
    } catch (const DeskError& refused) {
        // Without a file there is no page to show, so the desk's reason travels as an error notice
        // to the search page.
        return context_.routes.seeOther("/people", refused.what(), true);
    }
    // Refers into file, which lives until the end of this method.
    const Person& p = file.person;
    std::string content =
        "<dl class=\"facts\"><dt>Control id</dt><dd>" + HtmlPage::escape(p.controlId) + "</dd><dt>Type</dt><dd>" +
        typeName(p.type) + "</dd><dt>SIM number</dt><dd>" +
        HtmlPage::escape(p.simNumber.empty() ? "none on record" : p.simNumber) + "</dd><dt>Username</dt><dd>" +
        HtmlPage::escape(p.username.empty() ? "cannot sign in" : p.username) + "</dd><dt>Fleet and status</dt><dd>" +
        HtmlPage::escape(p.fleetCode + " " + p.statusCode) + "</dd></dl>";
    std::vector<std::vector<std::string>> relatives;
    // Each relative links to a person page of their own, so staff can move from a crew member to
    // family and back.
    for (const auto& relative : file.relatives)
        relatives.push_back({personLink(relative.person), HtmlPage::escape(relative.relation)});
    content +=
        "<h2>Family</h2>" + HtmlPage::table("Related people", {"Name", "Relation"}, relatives, "None on record.");
    content += sessionsPart(request, file) + accessPart(request, file);
    return ConsoleRoutes::html(
        200, HtmlPage::document(request.frame(p.fullName.empty() ? p.controlId : p.fullName, "/people"), content));
}

}  // namespace velmora
