/*
 * Builds the console page where staff read and send messages, and handles the two forms on it.
 * addRoutes ties the page and the forms to their handlers, and show joins three parts into the
 * page: fleets with their replies, a form for writing to one person, and the messages still
 * waiting. Reading asks for the Viewer role and sending for Operator, so the parts leave out the
 * forms a viewer could not post. The message desk supplies the data and does the sending, while
 * each posted form runs through DeskActions with a return address and an audit name.
 */
#include "console/MessagePages.h"

#include <set>

namespace velmora {

namespace {

// Shared by the status select and the list of sent messages, so staff read the same words when
// choosing and afterwards.
constexpr std::string_view kEveryStatus = "every status";

// Serves both the links in the fleet table and the return address after sending, so the sender
// lands on the fleet just written to.
std::string fleetUrl(const std::string& fleetCode)
{
    return "/messages?fleet=" + HtmlPage::queryValue(fleetCode);
}

// A person with no name on record is shown by control id, which keeps the link visible and
// clickable.
std::string personLink(const std::string& controlId, const std::string& name)
{
    return HtmlPage::link("/person?id=" + HtmlPage::queryValue(controlId), name.empty() ? controlId : name);
}

// A message without a status code went to the whole fleet, so it is given words instead of a blank
// cell.
std::string audience(const FleetMessage& message)
{
    return message.statusCode.empty() ? std::string(kEveryStatus) : message.statusCode;
}

}  // namespace

MessagePages::MessagePages(ConsoleContext& context) : context_(context), desk_(context.services), actions_(context) {}

void MessagePages::addRoutes()
{
    context_.routes.page("/messages", StaffRole::Viewer, [this](const StaffRequest& request) { return show(request); });
    context_.routes.action("/messages/fleet", StaffRole::Operator, [this](const StaffRequest& request) {
        const std::string fleet = request.form.value("fleet");
        // The work captures the request and the fleet by reference, so it has to run before this
        // handler returns.
        return actions_.run(request, fleetUrl(fleet), "messages.fleet", [&] {
            // A browser sends nothing for an unticked checkbox, so anything but "yes", a missing
            // field included, means the crew may not reply.
            return desk_.sendFleetMessage(fleet, request.form.value("status"), request.form.value("text"),
                                          request.form.value("replies") == "yes");
        });
    });
    context_.routes.action("/messages/team", StaffRole::Operator, [this](const StaffRequest& request) {
        return actions_.run(request, "/messages", "messages.team",
                            [&] { return desk_.writeToPerson(request.form.value("id"), request.form.value("text")); });
    });
}

std::string MessagePages::fleetPart(const StaffRequest& request, const std::vector<FleetGroup>& groups) const
{
    std::vector<std::vector<std::string>> rows;
    // Groups come one per fleet and status, so codes repeat; the sets drop duplicates and sort the
    // options. Groups (A, X), (A, Y) and (B, X) give fleets A, B and statuses X, Y.
    std::set<std::string> fleets, statuses;
    for (const auto& group : groups) {
        // Table cells are taken as markup, as the link in the first one shows, so plain text has
        // to be escaped before it goes into a row.
        rows.push_back({HtmlPage::link(fleetUrl(group.fleetCode), group.fleetCode), HtmlPage::escape(group.statusCode),
                        std::to_string(group.crew)});
        fleets.insert(group.fleetCode);
        statuses.insert(group.statusCode);
    }
    std::string out = "<h2>Fleets</h2>" + HtmlPage::table("Crew by fleet and status; a fleet opens its replies",
                                                          {"Fleet", "Status", "Crew"}, rows,
                                                          "No crew member belongs to a fleet yet.");
    // The chosen fleet's replies first: reading them is what the staff come for most.
    if (const std::string fleet = request.form.value("fleet"); !fleet.empty()) out += repliesPart(fleet);
    // Viewers stop here, and so does an operator when there is no group, since the fleet select
    // would have nothing to offer. This only hides the form; the route checks the role itself.
    if (request.staff.role < StaffRole::Operator || groups.empty()) return out;
    std::vector<std::pair<std::string, std::string>> fleetOptions, statusOptions{{"", std::string(kEveryStatus)}};
    for (const auto& fleet : fleets) fleetOptions.emplace_back(fleet, fleet);
    for (const auto& status : statuses) statusOptions.emplace_back(status, status);
    return out + "<h2>Send a fleet message</h2>" +
           HtmlPage::form("/messages/fleet", request.formToken,
                          "<div>" + HtmlPage::select("Fleet", "fleet", fleetOptions, request.form.value("fleet")) +
                              "</div><div>" + HtmlPage::select("Status", "status", statusOptions) + "</div><div>" +
                              HtmlPage::textarea("Message", "text", {}, "required maxlength=\"4000\"") +
                              "</div><label class=\"confirm\"><input type=\"checkbox\" name=\"replies\" "
                              "value=\"yes\" checked> The crew may reply</label>" +
                              HtmlPage::button("Send to the fleet"));
}

std::string MessagePages::repliesPart(const std::string& fleetCode) const
{
    std::vector<std::vector<std::string>> sent;
    for (const auto& message : desk_.fleetMessages(fleetCode))
        sent.push_back({HtmlPage::escape(HtmlPage::dateTime(message.sentAt)), HtmlPage::escape(audience(message)),
                        HtmlPage::escape(message.body), message.canReply ? "yes" : "no"});
    std::vector<std::vector<std::string>> replies;
    // Each entry pairs the reply with the fleet message it answers: reply.reply is what came in,
    // reply.answers what had been sent.
    for (const auto& reply : desk_.replies(fleetCode))
        replies.push_back({HtmlPage::escape(HtmlPage::dateTime(reply.reply.respondedAt)),
                           personLink(reply.reply.respondedBy, reply.responderName), HtmlPage::escape(reply.statusCode),
                           HtmlPage::escape(reply.reply.body), HtmlPage::escape(reply.answers.body)});
    return "<h2>Fleet " + HtmlPage::escape(fleetCode) + "</h2>" +
           HtmlPage::table("Replies from fleet " + fleetCode + ", newest first",
                           {"Received", "From", "Status now", "Reply", "Answers"}, replies,
                           "No reply from fleet " + fleetCode + " yet.") +
           HtmlPage::table("Fleet messages sent to fleet " + fleetCode, {"Sent", "To", "Message", "Replies"}, sent,
                           "No fleet message has been sent to fleet " + fleetCode + ".");
}

// Returns an empty string for a viewer, so show can append the part without checking the role
// itself.
std::string MessagePages::teamPart(const StaffRequest& request) const
{
    if (request.staff.role < StaffRole::Operator) return {};
    return "<h2>Write as the Velmora Team</h2>" +
           HtmlPage::form("/messages/team", request.formToken,
                          "<div>" +
                              HtmlPage::input("Control id of the crew member or allottee", "id", {}, "text",
                                              "required inputmode=\"numeric\" autocomplete=\"off\"") +
                              "</div><div>" + HtmlPage::textarea("Message", "text", {}, "required maxlength=\"4000\"") +
                              "</div>" + HtmlPage::button("Send as the Velmora Team"));
}

std::string MessagePages::waitingPart() const
{
    std::vector<std::vector<std::string>> rows;
    // Only text held in teamText is displayed. When it is empty the row still shows sender,
    // recipient and time, but says that the content stays between the two.
    for (const auto& message : desk_.waiting())
        rows.push_back(
            {HtmlPage::escape(HtmlPage::dateTime(message.sentAt)), HtmlPage::escape(message.senderName),
             personLink(message.recipientControlId, message.recipientName),
             message.teamText.empty() ? "<em>between them: not shown</em>" : HtmlPage::escape(message.teamText)});
    return "<h2>Waiting for delivery</h2>" + HtmlPage::table("Messages the app has not fetched yet, oldest first",
                                                             {"Sent", "From", "To", "Message"}, rows,
                                                             "Every message has been delivered.");
}

Response MessagePages::show(const StaffRequest& request) const
{
    // The fleets are fetched once and handed to fleetPart, which builds both the table and the
    // select options from the same list.
    const std::string content = fleetPart(request, desk_.fleets()) + teamPart(request) + waitingPart();
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Messages", "/messages"), content));
}

}  // namespace velmora
