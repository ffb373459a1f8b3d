/*
 * Shows subscription applications and their payments to staff and passes staff decisions to the
 * desk. A request for the list or for one application reads through desk_ and is turned into HTML
 * with the small helpers at the top. decisions() adds the forms that fit the current status; what
 * they post reaches the handlers built by addAction(), which run the desk call through actions_
 * under an audit name. The handlers keep this pointer, so the object must outlive the routes.
 */
#include "console/SubscriptionPages.h"

#include "services/agency/DeskError.h"
#include "services/api/SubscriptionService.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace velmora {

namespace {

std::int64_t idOf(const StaffRequest& request)
{
    // A 64-bit integer holds any eighteen-digit number, its maximum having nineteen digits, so an
    // id kept to that length cannot overflow stoll.
    return std::stoll(request.form.requireDigits("id", 18));
}

std::string applicationUrl(const StaffRequest& request)
{
    return "/application?id=" + request.form.value("id");
}

// The cells follow the order of the six headings in list(); a change to one needs the same change
// in the other. An id of 12 gives a link reading #12.
std::vector<std::vector<std::string>> subscriptionRows(const std::vector<Subscription>& subscriptions)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& s : subscriptions)
        rows.push_back({HtmlPage::link("/application?id=" + std::to_string(s.id), "#" + std::to_string(s.id)),
                        HtmlPage::escape(s.name), HtmlPage::escape(s.controlId), HtmlPage::escape(s.simNumber),
                        HtmlPage::escape(s.status), HtmlPage::escape(HtmlPage::dateTime(s.createdAt))});
    return rows;
}

// The parts that are there, one space between them.
std::string joined(std::initializer_list<std::string_view> parts)
{
    // The separator depends on what is already in out, not on the position, so a leading gap
    // leaves no space: "", "A", "", "B" gives "A B".
    std::string out;
    for (const auto part : parts)
        if (!part.empty()) out += (out.empty() ? "" : " ") + std::string(part);
    return out;
}

std::string fact(std::string_view name, std::string_view value)
{
    // Escapes both arguments, so callers pass plain text; markup passed in would show its tags. An
    // empty value appears as a dash.
    return "<dt>" + HtmlPage::escape(name) + "</dt><dd>" + HtmlPage::escape(value.empty() ? "—" : value) + "</dd>";
}

std::string pictureOf(std::int64_t id, std::string_view kind, std::string_view label, const std::filesystem::path& path)
{
    // No image element is written for an empty path, since picture() would answer 404 for it.
    if (path.empty())
        return "<figure><figcaption>" + HtmlPage::escape(label) + ": not uploaded yet</figcaption></figure>";
    // The ampersand is already written as an entity because src goes straight into the attributes;
    // escaping it again would break the link. The kind is put in as it is, so callers pass the
    // UploadFolder constants.
    const std::string src = "/application/picture?id=" + std::to_string(id) + "&amp;kind=" + std::string(kind);
    return "<figure><img class=\"document\" src=\"" + src + "\" alt=\"" + HtmlPage::escape(label) + "\"><figcaption>" +
           HtmlPage::escape(label) + " · <a href=\"" + src + "\">open full size</a></figcaption></figure>";
}

}  // namespace

SubscriptionPages::SubscriptionPages(ConsoleContext& context)
    : context_(context), desk_(context.services), actions_(context)
{
}

void SubscriptionPages::addRoutes()
{
    auto& routes = context_.routes;
    routes.page("/subscriptions", StaffRole::Viewer, [this](const StaffRequest& request) { return list(request); });
    routes.page("/application", StaffRole::Viewer,
                [this](const StaffRequest& request) { return application(request); });
    routes.page("/application/picture", StaffRole::Viewer,
                [this](const StaffRequest& request) { return picture(request); });
    // The flag stands for a required confirmation. It is set for the two decisions whose forms in
    // decisions() include a confirm box, and the two places have to agree. Approving and
    // confirming ignore the reason, as their forms send none.
    addAction("/application/approve", "application.approve", false,
              [](SubscriptionDesk& desk, std::int64_t id, const std::string&) { return desk.approve(id); });
    addAction(
        "/application/decline", "application.decline", true,
        [](SubscriptionDesk& desk, std::int64_t id, const std::string& reason) { return desk.decline(id, reason); });
    addAction("/payment/confirm", "payment.confirm", false,
              [](SubscriptionDesk& desk, std::int64_t id, const std::string&) { return desk.confirmPayment(id); });
    addAction("/payment/reject", "payment.reject", true,
              [](SubscriptionDesk& desk, std::int64_t id, const std::string& reason) {
                  return desk.rejectPayment(id, reason);
              });
}

void SubscriptionPages::addAction(
    std::string_view path, std::string_view audit, bool confirm,
    std::function<DeskChange(SubscriptionDesk&, std::int64_t id, const std::string& reason)> work)
{
    // The audit name is copied into a string because the handler is kept after this call returns,
    // when the viewed text may be gone. The role demanded for all four decisions is set here.
    context_.routes.action(
        path, StaffRole::Operator,
        [this, audit = std::string(audit), confirm, work = std::move(work)](const StaffRequest& request) {
            // Parsed before applicationUrl() puts the raw id into a URL, so an id that fails to
            // parse does not get that far.
            const std::int64_t id = idOf(request);
            return actions_.run(
                request, applicationUrl(request), audit, [&] { return work(desk_, id, request.form.value("reason")); },
                confirm);
        });
}

Response SubscriptionPages::list(const StaffRequest& request) const
{
    // Anything but the exact word all, a missing value included, gives the short list. The desk
    // takes the opposite sense, so the flag is negated in both calls below.
    const bool all = request.form.value("show") == "all";
    std::string content = "<p>" +
                          (all ? HtmlPage::link("/subscriptions", "Show only what waits for a decision")
                               : HtmlPage::link("/subscriptions?show=all", "Show every application and payment")) +
                          "</p>";
    const std::vector<std::string> headers = {"Application", "Plan", "Applicant", "SIM number", "Status", "Applied"};
    content += "<h2>Applications</h2>" +
               HtmlPage::table(all ? "Every application, newest first" : "Waiting for approval, newest first", headers,
                               subscriptionRows(desk_.applications(!all)), "No application waits for approval.");
    content += "<h2>Cash-out payments</h2>" +
               HtmlPage::table(all ? "Every payment sent, newest first" : "Waiting for review, newest first", headers,
                               subscriptionRows(desk_.payments(!all)), "No payment waits for review.");
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Subscriptions", "/subscriptions"), content));
}

std::string SubscriptionPages::decisions(const StaffRequest& request, const Application& a) const
{
    // Viewers get no forms. The comparison relies on StaffRole being ordered from least to most
    // powerful; the routes demand an operator as well, so this affects the display alone.
    if (request.staff.role < StaffRole::Operator) return {};
    const std::string id = HtmlPage::hidden("id", std::to_string(a.subscription.id));
    const std::string reason =
        HtmlPage::textarea("Reason (the applicant reads it)", "reason", {}, "required maxlength=\"500\"");
    // An upper-case copy is compared, so a status stored in another case still matches; the
    // SubscriptionService constants must be upper case for this. The message at the end shows the
    // stored spelling.
    std::string status = a.subscription.status;
    std::transform(status.begin(), status.end(), status.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string out = "<h2>Decision</h2>";
    if (status == SubscriptionService::kPendingApproval) {
        out += HtmlPage::form("/application/approve", request.formToken, id + HtmlPage::button("Approve"));
        out += HtmlPage::form(
            "/application/decline", request.formToken,
            id + reason + HtmlPage::confirmBox("Decline this application") + HtmlPage::button("Decline", "danger"));
    } else if (status == SubscriptionService::kPaymentUnderReview) {
        out += HtmlPage::form("/payment/confirm", request.formToken, id + HtmlPage::button("Confirm payment"));
        out += HtmlPage::form(
            "/payment/reject", request.formToken,
            id + reason + HtmlPage::confirmBox("Reject this payment") + HtmlPage::button("Reject payment", "danger"));
    } else {
        out += "<p>Nothing waits for a decision in the status " + HtmlPage::escape(a.subscription.status) + ".</p>";
    }
    return out;
}

Response SubscriptionPages::application(const StaffRequest& request) const
{
    Application a;
    try {
        a = desk_.open(idOf(request));
    } catch (const DeskError& refused) {
        // The desk's refusal sends the reader back to the list with its text as the notice; other
        // exceptions pass through.
        return context_.routes.seeOther("/subscriptions", refused.what(), true);
    }
    const Subscription& s = a.subscription;
    // Values go in as plain text because fact() escapes them. The contract length is tested for
    // empty first, or the unit would stand alone in place of the dash.
    std::string content = "<dl class=\"facts\">" + fact("Status", s.status) +
                          fact("Applicant", a.applicantName + " (" + s.controlId + ")") +
                          fact("Paid from", a.fundSourceName) + fact("Plan", a.loadPlan) +
                          fact("Lock-in period", a.lockInPeriod) + fact("SIM number", s.simNumber) +
                          fact("Handset", a.handset) +
                          fact("Contract", s.contractDuration.empty() ? "" : s.contractDuration + " months") +
                          fact("Delivery", s.forDelivery ? "yes" : "no") + fact("Contact person", s.contactPerson) +
                          fact("Contact number", s.contactNumber) +
                          fact("Address", joined({s.addressLine1, s.addressLine2, s.city, s.zipCode})) +
                          fact("Cash-out method", s.cashOutMethod) + fact("OR number", s.orNumber) +
                          fact("Applied", HtmlPage::dateTime(s.createdAt)) + "</dl>";
    content += "<h2>Documents</h2><div class=\"pictures\">" +
               pictureOf(s.id, UploadFolder::kSalaryCertificate, "Salary certificate", a.salaryCertificate) +
               pictureOf(s.id, UploadFolder::kLatestContract, "Latest contract", a.latestContract) +
               pictureOf(s.id, UploadFolder::kDepositSlip, "Deposit slip", a.depositSlip) + "</div>";
    std::vector<std::vector<std::string>> history;
    for (const auto& step : a.history)
        history.push_back({HtmlPage::escape(HtmlPage::dateTime(step.at)), HtmlPage::escape(step.status),
                           HtmlPage::escape(step.note)});
    content += "<h2>History</h2>" +
               HtmlPage::table("Decisions taken", {"When", "Status", "Reason"}, history, "No decision yet.");
    content += decisions(request, a);
    return ConsoleRoutes::html(
        200, HtmlPage::document(request.frame("Application #" + std::to_string(s.id), "/subscriptions"), content));
}

// Document pictures are served to staff only, from the paths the desk names.
Response SubscriptionPages::picture(const StaffRequest& request) const
{
    const std::string kind = request.form.value("kind");
    Application a;
    try {
        a = desk_.open(idOf(request));
    } catch (const DeskError&) {
        return ConsoleRoutes::html(404, "no such application");
    }
    // The requested kind merely picks one of the paths the desk returned and does not become part
    // of a path. An unknown kind gives an empty path, which ends in the same 404 as a picture not
    // uploaded.
    const std::filesystem::path path = kind == UploadFolder::kSalaryCertificate ? a.salaryCertificate
                                       : kind == UploadFolder::kLatestContract  ? a.latestContract
                                       : kind == UploadFolder::kDepositSlip     ? a.depositSlip
                                                                                : std::filesystem::path();
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) return ConsoleRoutes::html(404, "no such picture");
    // The whole file is read into memory and labelled JPEG whichever kind was asked for; the type
    // is not taken from the content.
    return Response{200, "image/jpeg", std::string(std::istreambuf_iterator<char>(in), {}), {}, {}, {}};
}

}  // namespace velmora
