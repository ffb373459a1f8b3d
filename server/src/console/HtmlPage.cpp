/*
 * Builds the console's HTML as strings, from single fields up to the whole document. Pages
 * assemble their content from the small helpers and pass it to document(), which puts the header,
 * navigation, heading and notice around it. Plain text such as labels, values and titles is
 * escaped inside the helpers, while arguments that are already HTML, such as a form's inner part,
 * table cells and page content, are inserted as they are. Whoever builds those parts must
 * therefore escape the outside text in them first.
 */
#include "console/HtmlPage.h"

#include "console/StaffAccounts.h"
#include "services/rules/TimeText.h"

#include <array>
#include <cctype>

namespace velmora {

namespace {

struct Section {
    std::string_view path;
    std::string_view label;
    StaffRole least;
};

// The array order is the menu order. A path here must equal the section a page puts in its frame,
// or no entry is marked as current.
constexpr std::array kSections = {
    Section{"/", "Dashboard", StaffRole::Viewer},
    Section{"/people", "People", StaffRole::Viewer},
    Section{"/subscriptions", "Subscriptions", StaffRole::Viewer},
    Section{"/records", "Records import", StaffRole::Viewer},
    Section{"/content", "Content", StaffRole::Viewer},
    Section{"/messages", "Messages", StaffRole::Viewer},
    Section{"/sms", "SMS outbox", StaffRole::Viewer},
    Section{"/audit", "Audit log", StaffRole::Viewer},
    Section{"/staff", "Staff", StaffRole::Administrator},
};

// Needs a frame with a staff member, which header() checks before calling.
std::string navigation(const PageFrame& frame)
{
    std::string out = "<nav aria-label=\"Sections\"><ul>";
    for (const auto& section : kSections) {
        // Roles compare in rising order, so a Viewer sees no Staff entry. Leaving out the link
        // does not protect the page; its route has its own least role.
        if (frame.staff->role < section.least) continue;
        const bool current = section.path == frame.section;
        out += "<li><a href=\"" + std::string(section.path) + "\"" + (current ? " aria-current=\"page\"" : "") + ">" +
               std::string(section.label) + "</a></li>";
    }
    return out + "</ul></nav>";
}

std::string header(const PageFrame& frame)
{
    std::string out = "<header class=\"bar\"><span class=\"brand\">Velmora console</span>";
    // The sign-in page has no member, so it gets the brand alone, without navigation or a sign-out
    // button.
    if (frame.staff == nullptr) return out + "</header>";
    out += navigation(frame);
    // Signing out is a posted form rather than a link, so it carries the form token like the other
    // actions.
    out += HtmlPage::form("/signout", frame.formToken,
                          "<span class=\"who\">" + HtmlPage::escape(frame.staff->name) + " (" +
                              std::string(StaffAccounts::roleName(frame.staff->role)) + ")</span>" +
                              HtmlPage::button("Sign out", "quiet"),
                          "signout");
    return out + "</header>";
}

std::string notice(const PageFrame& frame)
{
    if (frame.notice.empty()) return {};
    // Screen readers announce an alert at once, while a status waits for a pause, so failures
    // interrupt and successes do not.
    return frame.noticeIsError ? "<p class=\"notice error\" role=\"alert\">" + HtmlPage::escape(frame.notice) + "</p>"
                               : "<p class=\"notice ok\" role=\"status\">" + HtmlPage::escape(frame.notice) + "</p>";
}

}  // namespace

// Replaces both kinds of quote as well, so the result fits in element text and in quoted
// attributes. One pass over the input means the ampersands it adds are not escaped again, but
// calling it twice on the same text would show the entities to the reader.
std::string HtmlPage::escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The title is escaped in both places it appears; the content is not, because it is markup
// already.
std::string HtmlPage::document(const PageFrame& frame, std::string_view content)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           escape(frame.title) +
           " · Velmora console</title><link rel=\"stylesheet\" href=\"/console.css\"></head><body>"
           "<a class=\"skip\" href=\"#main\">Skip to the content</a>" +
           header(frame) + "<main id=\"main\"><h1>" + escape(frame.title) + "</h1>" + notice(frame) +
           std::string(content) + "</main></body></html>\n";
}

// The token travels in a hidden field named csrf, the same name the content form uses when it
// builds its own multipart form. The class is inserted unescaped and must be fixed text.
std::string HtmlPage::form(std::string_view action, std::string_view formToken, std::string_view inner,
                           std::string_view cssClass)
{
    return "<form method=\"post\" action=\"" + escape(action) + "\" class=\"" + std::string(cssClass) + "\">" +
           hidden("csrf", formToken) + std::string(inner) + "</form>";
}

std::string HtmlPage::hidden(std::string_view name, std::string_view value)
{
    return "<input type=\"hidden\" name=\"" + escape(name) + "\" value=\"" + escape(value) + "\">";
}

std::string HtmlPage::input(std::string_view label, std::string_view name, std::string_view value,
                            std::string_view type, std::string_view attributes)
{
    // The id ties the label to its field: the name title gives f-title. Two fields with one name
    // on the same page would share an id, and both labels would then point to the first.
    const std::string id = "f-" + escape(name);
    return "<label for=\"" + id + "\">" + escape(label) + "</label><input id=\"" + id + "\" name=\"" + escape(name) +
           "\" type=\"" + std::string(type) + "\" value=\"" + escape(value) + "\"" +
           (attributes.empty() ? "" : " " + std::string(attributes)) + ">";
}

// A textarea has no value attribute, so the text goes between the tags; escaping keeps a closing
// tag typed by someone from ending the field early.
std::string HtmlPage::textarea(std::string_view label, std::string_view name, std::string_view value,
                               std::string_view attributes)
{
    const std::string id = "f-" + escape(name);
    return "<label for=\"" + id + "\">" + escape(label) + "</label><textarea id=\"" + id + "\" name=\"" + escape(name) +
           "\" rows=\"5\"" + (attributes.empty() ? "" : " " + std::string(attributes)) + ">" + escape(value) +
           "</textarea>";
}

std::string HtmlPage::select(std::string_view label, std::string_view name,
                             const std::vector<std::pair<std::string, std::string>>& options, std::string_view selected)
{
    const std::string id = "f-" + escape(name);
    std::string out = "<label for=\"" + id + "\">" + escape(label) + "</label><select id=\"" + id + "\" name=\"" +
                      escape(name) + "\">";
    // When no option equals the selected value, none is marked and the browser preselects the
    // first.
    for (const auto& [value, text] : options)
        out += "<option value=\"" + escape(value) + "\"" + (value == selected ? " selected" : "") + ">" + escape(text) +
               "</option>";
    return out + "</select>";
}

// The required attribute makes the browser hold the form back until the box is ticked; an unticked
// box would send no confirm field at all.
std::string HtmlPage::confirmBox(std::string_view text)
{
    return "<label class=\"confirm\"><input type=\"checkbox\" name=\"confirm\" value=\"yes\" required> " +
           escape(text) + "</label>";
}

std::string HtmlPage::button(std::string_view label, std::string_view cssClass)
{
    return "<button type=\"submit\" class=\"" + std::string(cssClass) + "\">" + escape(label) + "</button>";
}

std::string HtmlPage::link(std::string_view href, std::string_view label)
{
    return "<a href=\"" + escape(href) + "\">" + escape(label) + "</a>";
}

// Encodes byte by byte, so an ampersand, 0x26, becomes %26 and a two-byte UTF-8 letter becomes two
// escapes. The output holds only characters that escape() leaves alone, so it can go through
// link() unchanged.
std::string HtmlPage::queryValue(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

// With no rows, the caption and headers are dropped and the empty text stands alone in a
// paragraph. Rows are not checked against the headers, so callers must give each row as many cells
// as there are headers, in the same order.
std::string HtmlPage::table(std::string_view caption, const std::vector<std::string>& headers,
                            const std::vector<std::vector<std::string>>& rows, std::string_view empty)
{
    if (rows.empty()) return "<p class=\"empty\">" + escape(empty) + "</p>";
    std::string out = "<div class=\"scroll\"><table><caption>" + escape(caption) + "</caption><thead><tr>";
    for (const auto& name : headers) out += "<th scope=\"col\">" + escape(name) + "</th>";
    out += "</tr></thead><tbody>";
    for (const auto& row : rows) {
        out += "<tr>";
        for (const auto& cell : row) out += "<td>" + cell + "</td>";
        out += "</tr>";
    }
    return out + "</tbody></table></div>";
}

std::string HtmlPage::dateTime(std::int64_t epochSeconds)
{
    std::string text = TimeText::dateTime(epochSeconds);
    // Only the first T is replaced by a space; a text without one is kept as it is before the zone
    // is added.
    if (const auto t = text.find('T'); t != std::string::npos) text[t] = ' ';
    return text + " UTC";
}

}  // namespace velmora
