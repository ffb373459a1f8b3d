/*
 * Shows the latest lines of the SMS outbox file, or a note that a real gateway is in use when no
 * path was given.
 */
#include "console/SmsOutboxPage.h"

#include <deque>
#include <fstream>

namespace velmora {

SmsOutboxPage::SmsOutboxPage(ConsoleContext& context, std::filesystem::path outbox)
    : context_(context), outbox_(std::move(outbox))
{
}

void SmsOutboxPage::addRoutes()
{
    context_.routes.page("/sms", StaffRole::Viewer, [this](const StaffRequest& request) { return show(request); });
}

Response SmsOutboxPage::show(const StaffRequest& request) const
{
    std::string content;
    if (outbox_.empty()) {
        content = "<p>This server sends texts through a real gateway: there is no outbox to show.</p>";
    } else {
        std::deque<std::string> lines;
        std::ifstream in(outbox_);
        for (std::string line; std::getline(in, line);) {
            lines.push_front(line);
            if (lines.size() > kShownLines) lines.pop_back();
        }
        std::vector<std::vector<std::string>> rows;
        for (const auto& line : lines) rows.push_back({HtmlPage::escape(line)});
        content = "<p>Demo gateway: these texts were written to " + HtmlPage::escape(outbox_.string()) +
                  " instead of being sent.</p>" +
                  HtmlPage::table("The latest texts, newest first", {"Text"}, rows, "No text has been sent yet.");
    }
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("SMS outbox", "/sms"), content));
}

}  // namespace velmora
