/*
 * Serves the audit log as a table, one page at a time. addRoutes registers show, which turns the
 * page number into an offset, fetches the rows, escapes each cell and adds links to the
 * neighbouring pages. The object must outlive the routes, since the handler keeps this.
 */
#include "console/AuditPage.h"

namespace velmora {

AuditPage::AuditPage(ConsoleContext& context) : context_(context) {}

void AuditPage::addRoutes()
{
    context_.routes.page("/audit", StaffRole::Viewer, [this](const StaffRequest& request) { return show(request); });
}

Response AuditPage::show(const StaffRequest& request) const
{
    const std::string pageText = request.form.value("page");
    // Pages count from 0 and a missing number means the newest: page 2 skips 100 entries and asks
    // for 51.
    const std::int64_t page = pageText.empty() ? 0 : std::stoll(request.form.requireDigits("page", 5));
    // One more than shown tells whether an older page exists.
    auto entries = context_.services.store.auditEntries(page * kPageSize, kPageSize + 1);
    const bool more = static_cast<std::int64_t>(entries.size()) > kPageSize;
    // The extra row belongs to the next page, so it is dropped before display.
    if (more) entries.pop_back();
    std::vector<std::vector<std::string>> rows;
    for (const auto& entry : entries)
        rows.push_back({HtmlPage::escape(HtmlPage::dateTime(entry.at)), HtmlPage::escape(entry.staffName),
                        HtmlPage::escape(entry.action), HtmlPage::escape(entry.subject),
                        HtmlPage::escape(entry.detail)});
    std::string content =
        HtmlPage::table("Changes made in the console, newest first", {"When", "Who", "What", "On whom", "Detail"}, rows,
                        "Nothing has been done in the console yet.");
    std::string pages;
    if (page > 0) pages += HtmlPage::link("/audit?page=" + std::to_string(page - 1), "Newer");
    if (more) pages += HtmlPage::link("/audit?page=" + std::to_string(page + 1), "Older");
    if (!pages.empty()) content += "<nav class=\"pages\" aria-label=\"Audit pages\">" + pages + "</nav>";
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Audit log", "/audit"), content));
}

}  // namespace velmora
