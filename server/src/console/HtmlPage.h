#pragma once

#include "store/Store.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What frames every console page: whose it is, which section, and the notice from the last action.
struct PageFrame {
    std::string title;
    std::string section;                 // the path of the navigation entry to mark current
    const StaffMember* staff = nullptr;  // nobody on the sign-in page
    std::string formToken;
    std::string notice;
    bool noticeIsError = false;
};

// Server-rendered HTML: every text from outside goes through escape(); nothing here needs scripts.
class HtmlPage {
public:
    static std::string escape(std::string_view text);
    static std::string document(const PageFrame& frame, std::string_view content);

    // A POST form with its form token; `inner` is its fields and buttons.
    static std::string form(std::string_view action, std::string_view formToken, std::string_view inner,
                            std::string_view cssClass = "stack");
    static std::string hidden(std::string_view name, std::string_view value);
    // A labelled input; `attributes` goes into the tag as it is (required, autocomplete ...).
    static std::string input(std::string_view label, std::string_view name, std::string_view value = {},
                             std::string_view type = "text", std::string_view attributes = {});
    static std::string textarea(std::string_view label, std::string_view name, std::string_view value = {},
                                std::string_view attributes = {});
    // A labelled select of (value, label) options.
    static std::string select(std::string_view label, std::string_view name,
                              const std::vector<std::pair<std::string, std::string>>& options,
                              std::string_view selected = {});
    // The box a person ticks before a change that cannot be undone; the browser and the server both insist.
    static std::string confirmBox(std::string_view text);
    static std::string button(std::string_view label, std::string_view cssClass = "primary");
    static std::string link(std::string_view href, std::string_view label);
    // A value percent-encoded for a query string: whatever it holds stays one parameter.
    static std::string queryValue(std::string_view value);
    // A table with a caption; cells are HTML already.
    static std::string table(std::string_view caption, const std::vector<std::string>& headers,
                             const std::vector<std::vector<std::string>>& rows, std::string_view empty);
    static std::string dateTime(std::int64_t epochSeconds);
};

}  // namespace velmora
