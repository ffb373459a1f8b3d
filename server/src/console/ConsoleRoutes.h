#pragma once

#include "console/HtmlPage.h"
#include "http/MultipartForm.h"
#include "http/QueryParams.h"
#include "http/Router.h"
#include "store/Store.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class StaffSessions;

struct ConsoleSettings {
    // Behind a TLS front the cookies are marked Secure, so a browser never sends them in the clear.
    bool behindTls = false;
    // The demo SMS gateway's outbox file; empty with a real gateway.
    std::filesystem::path smsOutbox;
};

// A request of a signed-in staff member, with what the page around it needs.
struct StaffRequest {
    const Request& http;
    const StaffMember& staff;
    std::string formToken;
    QueryParams form;  // a POST's fields (URL-encoded or multipart); a GET's query
    std::optional<MultipartForm> multipart;
    std::string notice;  // from the action that led here
    bool noticeIsError = false;

    // Whether the confirmation box of a change that cannot be undone was ticked.
    [[nodiscard]] bool confirmed() const;
    // The frame of a page for this member.
    [[nodiscard]] PageFrame frame(std::string title, std::string section) const;
};

// The console's routes: every page and action behind a staff session and a least role, every
// action behind the session's form token, and the headers every answer carries.
class ConsoleRoutes {
public:
    static constexpr std::string_view kSessionCookie = "velmora_staff";
    static constexpr std::string_view kNoticeCookie = "velmora_notice";

    using View = std::function<Response(const StaffRequest&)>;

    ConsoleRoutes(Router& router, StaffSessions& sessions, ConsoleSettings settings);

    // A GET page.
    void page(std::string_view path, StaffRole least, View view);
    // A POST action; it answers with seeOther() to a page that says what happened.
    void action(std::string_view path, StaffRole least, View view);
    // Served without a session (sign-in, the style sheet).
    void open(std::string_view method, std::string_view path, Router::Handler handler);

    [[nodiscard]] const ConsoleSettings& settings() const { return settings_; }

    static Response html(int status, std::string body);
    // 303 to `location`, with the notice the page there shows once.
    [[nodiscard]] Response seeOther(std::string location, std::string_view notice, bool isError = false) const;
    // The notice cookie's value and whether it reports a failure.
    static std::pair<std::string, bool> readNotice(const Request& request);

private:
    Response serve(const Request& request, StaffRole least, const View& view) const;
    Response refusal(int status, std::string_view title, std::string_view text) const;

    Router& router_;
    StaffSessions& sessions_;
    ConsoleSettings settings_;
};

}  // namespace velmora
