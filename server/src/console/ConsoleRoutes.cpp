/*
 * Registers the console's pages and guards them. page and action wrap a view so that serve runs
 * first: it resolves the session cookie, reads the form, checks the form token on a POST and then
 * the role, and only then calls the view. seeOther and readNotice carry a short message across a
 * redirect in a cookie. The wrapped views keep this, so the object must outlive the router's use
 * of them.
 */
#include "console/ConsoleRoutes.h"

#include "console/Cookies.h"
#include "console/StaffAccounts.h"
#include "console/StaffSessions.h"
#include "http/HttpError.h"

namespace velmora {

namespace {

// Pages hold people's data: never cached, never framed, styles and pictures from here only.
void addPageHeaders(Response& response)
{
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "same-origin");
    // With default-src 'none' and no script-src, scripts do not run and inline styles are refused,
    // so pages must work without either.
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                                  "frame-ancestors 'none'; base-uri 'none'");
}

Router::Handler withPageHeaders(Router::Handler handler)
{
    return [handler = std::move(handler)](const Request& request) {
        Response response = handler(request);
        addPageHeaders(response);
        return response;
    };
}

constexpr std::string_view kErrorPrefix = "!";

}  // namespace

bool StaffRequest::confirmed() const
{
    return form.value("confirm") == "yes";
}

PageFrame StaffRequest::frame(std::string title, std::string section) const
{
    // The frame holds a pointer to the staff member, so it must not be kept after the request.
    return PageFrame{std::move(title), std::move(section), &staff, formToken, notice, noticeIsError};
}

ConsoleRoutes::ConsoleRoutes(Router& router, StaffSessions& sessions, ConsoleSettings settings)
    : router_(router), sessions_(sessions), settings_(settings)
{
}

// A GET is served without a form token check, so views that change data belong in action.
void ConsoleRoutes::page(std::string_view path, StaffRole least, View view)
{
    router_.add("GET", path, withPageHeaders([this, least, view = std::move(view)](const Request& request) {
                    return serve(request, least, view);
                }));
}

void ConsoleRoutes::action(std::string_view path, StaffRole least, View view)
{
    router_.add("POST", path, withPageHeaders([this, least, view = std::move(view)](const Request& request) {
                    return serve(request, least, view);
                }),
                Router::Query::Secret);
}

// The handler gets the bare request: session, role and form token are its own concern.
void ConsoleRoutes::open(std::string_view method, std::string_view path, Router::Handler handler)
{
    router_.add(method, path, withPageHeaders(std::move(handler)),
                method == "POST" ? Router::Query::Secret : Router::Query::Plain);
}

Response ConsoleRoutes::html(int status, std::string body)
{
    return Response{status, "text/html; charset=utf-8", std::move(body), {}, {}, {}};
}

Response ConsoleRoutes::seeOther(std::string location, std::string_view notice, bool isError) const
{
    // 303 makes the browser fetch the location with GET, so a reload does not send the form again.
    Response response = html(303, {});
    response.headers.emplace_back("Location", std::move(location));
    if (!notice.empty())
        response.headers.emplace_back(
            "Set-Cookie",
            Cookies::set(kNoticeCookie, (isError ? std::string(kErrorPrefix) : std::string()) + std::string(notice),
                         settings_.behindTls, 60));
    return response;
}

std::pair<std::string, bool> ConsoleRoutes::readNotice(const Request& request)
{
    std::string notice = Cookies::find(request.cookie, kNoticeCookie);
    // seeOther marks an error with a leading !, so !Not saved reads back as Not saved and true. A
    // plain notice must therefore not begin with that sign.
    const bool isError = notice.starts_with(kErrorPrefix);
    if (isError) notice.erase(0, kErrorPrefix.size());
    return {notice, isError};
}

Response ConsoleRoutes::refusal(int status, std::string_view title, std::string_view text) const
{
    PageFrame frame{std::string(title), {}, nullptr, {}, {}, false};
    return html(status, HtmlPage::document(frame, "<p>" + HtmlPage::escape(text) + "</p><p>" +
                                                      HtmlPage::link("/", "Back to the console") + "</p>"));
}

Response ConsoleRoutes::serve(const Request& request, StaffRole least, const View& view) const
{
    const bool isPost = request.method == "POST";
    const std::string token = Cookies::find(request.cookie, kSessionCookie);
    const auto member = sessions_.resolve(token);
    if (!member) {
        // A page can send the visitor to sign in, but a redirect would lose a posted form, so a
        // POST is refused with an explanation.
        if (!isPost) return seeOther("/signin", {});
        return refusal(403, "Signed out", "Your session has ended. Sign in again, then repeat what you were doing.");
    }
    StaffRequest staff{request, *member, StaffSessions::formToken(token), {}, std::nullopt, {}, false};
    if (isPost) {
        if (request.contentType.starts_with("multipart/form-data")) {
            staff.multipart = MultipartForm::parse(request.contentType, request.body);
            // The multipart fields go into form as well, so the token check and the views read
            // both kinds of body the same way.
            staff.form = staff.multipart->fields();
        } else {
            staff.form = QueryParams::parse(request.body);
        }
        if (!StaffSessions::matchesFormToken(staff.form.value("csrf"), staff.formToken))
            return refusal(403, "Form expired",
                           "This form does not belong to your current session. Open the page again and resend it.");
    } else {
        staff.form = request.params;
    }
    // Compares by enum order, so StaffRole must list the roles from least to most powerful.
    if (member->role < least)
        return refusal(403, "Not allowed",
                       "Your role (" + std::string(StaffAccounts::roleName(member->role)) +
                           ") may not do this. Ask an administrator if you need it.");
    // Read only once the role check has passed, so a refused page leaves the notice waiting. After
    // the view the cookie is overwritten with an empty one, so the notice shows once.
    if (!isPost) std::tie(staff.notice, staff.noticeIsError) = readNotice(request);
    Response response = view(staff);
    if (!isPost && !staff.notice.empty())
        response.headers.emplace_back("Set-Cookie", Cookies::set(kNoticeCookie, "", settings_.behindTls, 0));
    return response;
}

}  // namespace velmora
