/*
 * Lets staff list, write, edit and withdraw the items of the feeds. A table of feeds drives it:
 * the feed named in the request picks an entry, whose flags decide which fields the form offers.
 * Page requests read through the desk and render HTML, while posted forms become a draft or an id
 * and go through the shared action runner, which records the change and redirects to the same
 * feed's list. The same form serves for new items and for edits, told apart by whether an item is
 * passed.
 */
#include "console/ContentPages.h"

#include "services/agency/DeskError.h"

#include <array>

namespace velmora {

namespace {

struct FeedPage {
    Feed feed;
    std::string_view label;
    bool titled, texted, linked, pictured;
};

// The four flags follow the order titled, texted, linked, pictured: Links has a title, an address
// and a picture but no text, while Greetings has text alone. The entries' order is also that of
// the feed links on the page, and the first entry is the fallback when a request names no known
// feed.
constexpr std::array kFeeds = {
    FeedPage{Feed::News, "News", true, true, false, true},
    FeedPage{Feed::Promotions, "Promotions", true, true, false, true},
    FeedPage{Feed::Careers, "Careers", true, true, false, false},
    FeedPage{Feed::Links, "Links", true, false, true, true},
    FeedPage{Feed::Greetings, "Greetings", false, true, false, false},
};

// Returns a reference into kFeeds, not a copy, because list() compares addresses to find the
// current feed. A missing or unknown name gives the first entry, News.
const FeedPage& pageOf(const QueryParams& form)
{
    const std::string name = form.value("feed");
    for (const auto& page : kFeeds)
        if (ContentDesk::nameOf(page.feed) == name) return page;
    return kFeeds.front();
}

std::string feedUrl(Feed feed)
{
    return "/content?feed=" + std::string(ContentDesk::nameOf(feed));
}

// Takes the first of these fields that is not empty, so an item without a title is listed by its
// text. With all four empty, item 12 is listed as #12.
std::string itemTitle(const FeedItem& item)
{
    for (const char* field : {"title", "content", "body", "description"})
        if (!item.fields.get(field).empty()) return item.fields.get(field);
    return "#" + std::to_string(item.id);
}

// Falls back to the link, so an item with only a title and an address shows the address in the
// text column. The content field is not tried here; itemTitle() may already show it as the title.
std::string itemText(const FeedItem& item)
{
    for (const char* field : {"body", "description", "link"})
        if (!item.fields.get(field).empty()) return item.fields.get(field);
    return {};
}

// What the staff wrote as the item's text, whichever field the feed keeps it in.
std::string textOf(const FeedItem& item)
{
    for (const char* field : {"body", "description", "content"})
        if (!item.fields.get(field).empty()) return item.fields.get(field);
    return {};
}

ContentDraft draftOf(const StaffRequest& request)
{
    // The values are positional: title, text, link, picture, and whether to drop the current
    // picture. An unticked box sends no field, so only an explicit yes sets the last one.
    ContentDraft draft{request.form.value("title"), request.form.value("text"), request.form.value("link"),
                       std::nullopt, request.form.value("drop-picture") == "yes"};
    if (request.multipart) {
        // A browser submits a file field left blank as an empty part, so zero bytes count as no
        // picture and the draft keeps nullopt.
        if (const auto* file = request.multipart->findFile("picture"); file && !file->data.empty())
            draft.picture = file->data;
    }
    return draft;
}

std::int64_t idOf(const StaffRequest& request)
{
    // Eighteen digits reach at most 999999999999999999, below the 64-bit limit of about 9.2 times
    // 10 to the 18th, so a number within that limit cannot overflow stoll.
    return std::stoll(request.form.requireDigits("id", 18));
}

}  // namespace

ContentPages::ContentPages(ConsoleContext& context) : context_(context), desk_(context.services), actions_(context) {}

// The handlers capture this, so the object has to outlive the router's use of them. Viewers may
// read the lists; the editor and the three changes need at least an Operator.
void ContentPages::addRoutes()
{
    auto& routes = context_.routes;
    routes.page("/content", StaffRole::Viewer, [this](const StaffRequest& request) { return list(request); });
    routes.page("/content/edit", StaffRole::Operator, [this](const StaffRequest& request) { return editor(request); });
    routes.action("/content/write", StaffRole::Operator, [this](const StaffRequest& request) {
        const Feed feed = pageOf(request.form).feed;
        // The work captures the feed and the request by reference, which holds because run() calls
        // it before returning. The draft is built inside the work, so a rejected confirmation or
        // an earlier return never reads it.
        return actions_.run(request, feedUrl(feed), "content.write",
                            [&] { return desk_.write(feed, draftOf(request)); });
    });
    routes.action("/content/edit", StaffRole::Operator, [this](const StaffRequest& request) {
        const Feed feed = pageOf(request.form).feed;
        return actions_.run(request, feedUrl(feed), "content.edit",
                            [&] { return desk_.edit(feed, idOf(request), draftOf(request)); });
    });
    routes.action("/content/withdraw", StaffRole::Operator, [this](const StaffRequest& request) {
        const Feed feed = pageOf(request.form).feed;
        // The final true makes run() demand the ticked confirmation box before it calls the desk;
        // writing and editing leave it at false.
        return actions_.run(
            request, feedUrl(feed), "content.withdraw", [&] { return desk_.withdraw(feed, idOf(request)); }, true);
    });
}

// A null item means a new entry: the fields start empty, no id is sent and the form posts to the
// write action. The flags come from the request's feed and the hidden field from the argument, so
// callers must pass the feed that pageOf() gives for the same request.
std::string ContentPages::draftForm(const StaffRequest& request, Feed feed, const FeedItem* item) const
{
    const FeedPage& page = pageOf(request.form);
    const auto value = [&](const char* field) { return item ? item->fields.get(field) : std::string(); };
    std::string fields =
        HtmlPage::hidden("csrf", request.formToken) + HtmlPage::hidden("feed", std::string(ContentDesk::nameOf(feed)));
    if (item) fields += HtmlPage::hidden("id", std::to_string(item->id));
    if (page.titled) fields += HtmlPage::input("Title", "title", value("title"), "text", "required maxlength=\"200\"");
    // Existing text is read with textOf() because it may be stored as body, description or
    // content, though the form always posts it back as text.
    if (page.texted) fields += HtmlPage::textarea("Text", "text", item ? textOf(*item) : std::string(), "required");
    if (page.linked) fields += HtmlPage::input("Address (https://...)", "link", value("link"), "url", "required");
    if (page.pictured) {
        fields += HtmlPage::input("Picture (JPEG or PNG)", "picture", {}, "file", "accept=\"image/jpeg,image/png\"");
        if (item && !value("image_url").empty())
            fields +=
                "<label class=\"confirm\"><input type=\"checkbox\" name=\"drop-picture\" value=\"yes\"> "
                "Remove the current picture</label>";
    }
    // The multipart encoding is what makes the browser send the picture's bytes; with the default
    // encoding only the file's name would arrive.
    return "<form method=\"post\" action=\"" + std::string(item ? "/content/edit" : "/content/write") +
           "\" enctype=\"multipart/form-data\" class=\"stack\">" + fields +
           HtmlPage::button(item ? "Save changes" : "Publish") + "</form>";
}

Response ContentPages::list(const StaffRequest& request) const
{
    const FeedPage& page = pageOf(request.form);
    std::string content = "<nav class=\"pages\" aria-label=\"Feeds\">";
    // Comparing addresses works because both sides refer to elements of kFeeds; iterating by value
    // would leave no feed marked as current.
    for (const auto& feed : kFeeds)
        content += "<a href=\"" + feedUrl(feed.feed) + "\"" + (&feed == &page ? " aria-current=\"page\"" : "") + ">" +
                   std::string(feed.label) + "</a>";
    content += "</nav>";
    // This only hides the controls from lower roles; the roles given in addRoutes() are what guard
    // the actions themselves.
    const bool mayAct = request.staff.role >= StaffRole::Operator;
    std::vector<std::vector<std::string>> rows;
    for (const auto& item : desk_.list(page.feed)) {
        std::string actions;
        if (mayAct) {
            const std::string id = std::to_string(item.id);
            actions = HtmlPage::link("/content/edit?feed=" + std::string(ContentDesk::nameOf(page.feed)) + "&id=" + id,
                                     "Edit") +
                      HtmlPage::form("/content/withdraw", request.formToken,
                                     HtmlPage::hidden("feed", std::string(ContentDesk::nameOf(page.feed))) +
                                         HtmlPage::hidden("id", id) + HtmlPage::confirmBox("Yes, withdraw it") +
                                         HtmlPage::button("Withdraw", "danger"),
                                     "inline");
        }
        // Table cells are inserted as HTML, so stored values are escaped here. The text is cut to
        // 160 bytes before escaping, since cutting afterwards could split an entity.
        rows.push_back({HtmlPage::escape(itemTitle(item)), HtmlPage::escape(itemText(item).substr(0, 160)),
                        HtmlPage::escape(item.fields.get("entry_date")), HtmlPage::escape(item.fields.get("image_url")),
                        actions});
    }
    content += HtmlPage::table(std::string(page.label) + " as the app shows them",
                               {"Title", "Text", "Date", "Picture", "Actions"}, rows, "Nothing in this feed.");
    if (mayAct) content += "<h2>Write a new one</h2>" + draftForm(request, page.feed, nullptr);
    std::vector<std::vector<std::string>> withdrawn;
    // The second argument asks the desk for the withdrawn items, which get no edit or withdraw
    // controls.
    for (const auto& item : desk_.list(page.feed, true))
        withdrawn.push_back({HtmlPage::escape(itemTitle(item)), HtmlPage::escape(item.fields.get("entry_date"))});
    content += "<h2>Withdrawn</h2>" +
               HtmlPage::table("No longer in the app, newest first", {"Title", "Date"}, withdrawn, "None withdrawn.");
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame(std::string(page.label), "/content"), content));
}

Response ContentPages::editor(const StaffRequest& request) const
{
    const FeedPage& page = pageOf(request.form);
    FeedItem item;
    // An item the desk refuses to open sends the member back to the feed's list with the reason as
    // an error notice; exceptions of other types are not handled here.
    try {
        item = desk_.open(page.feed, idOf(request));
    } catch (const DeskError& refused) {
        return context_.routes.seeOther(feedUrl(page.feed), refused.what(), true);
    }
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Edit: " + itemTitle(item), "/content"),
                                                       draftForm(request, page.feed, &item)));
}

}  // namespace velmora
