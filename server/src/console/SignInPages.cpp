/*
 * Signs staff in and out of the console with cookies. Showing the form sets a fresh form cookie
 * and puts a token derived from it into the form; signing in compares the two before it looks at
 * the password. A successful sign-in swaps the form cookie for a session cookie, and signing out
 * ends the session. Both are written to the audit log.
 */
#include "console/SignInPages.h"

#include "console/Cookies.h"
#include "security/Secrets.h"

namespace velmora {

SignInPages::SignInPages(ConsoleContext& context) : context_(context) {}

void SignInPages::addRoutes()
{
    // Registered as open routes because nobody has a session yet; signing out needs one, and any
    // role from Viewer up may do it.
    context_.routes.open("GET", "/signin", [this](const Request& request) { return show(request); });
    context_.routes.open("POST", "/signin", [this](const Request& request) { return signIn(request); });
    context_.routes.action("/signout", StaffRole::Viewer,
                           [this](const StaffRequest& request) { return signOut(request); });
}

// Before a session exists, the form token comes from a cookie of its own, so a page of another
// site cannot sign a browser in under its own name either.
Response SignInPages::show(const Request& request) const
{
    const bool secure = context_.routes.settings().behindTls;
    // Someone already signed in is sent to the start page instead of seeing the form again.
    if (context_.sessions.resolve(Cookies::find(request.cookie, ConsoleRoutes::kSessionCookie)))
        return context_.routes.seeOther("/", {});
    // Each display makes a new token and replaces the cookie, so a form still open in another tab
    // stops matching and gets the "expired" notice when sent.
    const std::string formCookie = Secrets::token();
    const auto [notice, isError] = ConsoleRoutes::readNotice(request);
    const std::string fields =
        HtmlPage::input("Name", "name", {}, "text", "required autocomplete=\"username\"") +
        HtmlPage::input("Password", "password", {}, "password", "required autocomplete=\"current-password\"") +
        HtmlPage::button("Sign in");
    PageFrame frame{"Sign in", {}, nullptr, {}, notice, isError};
    Response response = ConsoleRoutes::html(
        200, HtmlPage::document(
                 frame, HtmlPage::form("/signin", StaffSessions::formToken(formCookie), fields, "stack narrow")));
    response.headers.emplace_back("Set-Cookie", Cookies::set(kFormCookie, formCookie, secure));
    // The notice has just been put on the page, so its cookie is reset to keep it from appearing
    // again.
    if (!notice.empty())
        response.headers.emplace_back("Set-Cookie", Cookies::set(ConsoleRoutes::kNoticeCookie, "", secure, 0));
    return response;
}

Response SignInPages::signIn(const Request& request) const
{
    const auto form = QueryParams::parse(request.body);
    const std::string formCookie = Cookies::find(request.cookie, kFormCookie);
    // Comes before the accounts are asked, so a post without a matching token does not count as a
    // wrong try against the name. The empty check matters because a token could otherwise be
    // derived from a missing cookie.
    if (formCookie.empty() ||
        !StaffSessions::matchesFormToken(form.value("csrf"), StaffSessions::formToken(formCookie)))
        return context_.routes.seeOther("/signin", "The sign-in form had expired. Please sign in again.", true);
    const std::string name = form.value("name");
    const auto result = context_.accounts.signIn(name, form.value("password"));
    // Has to stand before the member check: a locked result carries no member either and would
    // otherwise be reported as a wrong password.
    if (result.locked)
        return context_.routes.seeOther("/signin",
                                        "Too many wrong passwords for this name: it is locked for 15 minutes. "
                                        "An administrator can unlock it sooner.",
                                        true);
    // One message covers a wrong name and a wrong password, so the answer does not tell which
    // names exist.
    if (!result.member) return context_.routes.seeOther("/signin", "Wrong name or password.", true);
    const bool secure = context_.routes.settings().behindTls;
    Response response = context_.routes.seeOther("/", {});
    response.headers.emplace_back(
        "Set-Cookie", Cookies::set(ConsoleRoutes::kSessionCookie, context_.sessions.issue(*result.member), secure));
    response.headers.emplace_back("Set-Cookie", Cookies::set(kFormCookie, "", secure, 0));
    context_.audit.record(*result.member, "staff.sign-in", result.member->name);
    return response;
}

Response SignInPages::signOut(const StaffRequest& request) const
{
    context_.sessions.end(Cookies::find(request.http.cookie, ConsoleRoutes::kSessionCookie));
    // The request still holds the staff member looked up before the session ended, so the entry
    // can name them.
    context_.audit.record(request.staff, "staff.sign-out", request.staff.name);
    Response response = context_.routes.seeOther("/signin", "You are signed out.");
    response.headers.emplace_back(
        "Set-Cookie", Cookies::set(ConsoleRoutes::kSessionCookie, "", context_.routes.settings().behindTls, 0));
    return response;
}

}  // namespace velmora
