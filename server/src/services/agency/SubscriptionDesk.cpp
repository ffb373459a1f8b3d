/*
 * Takes a subscription application through the staff's decisions. An application pending approval
 * moves to waiting for payment or is declined; a payment under review makes it active or sends it
 * back to waiting for payment. Each decision describes its move as a Step and hands it to take,
 * which changes the status, records the history and tells the applicant in one transaction. open
 * gathers all that the staff see of one application, and approve uses it to check that the
 * documents are there.
 */
#include "services/agency/SubscriptionDesk.h"

#include "security/Clock.h"
#include "services/agency/DeskError.h"
#include "services/agency/DeskText.h"
#include "services/agency/TeamNote.h"
#include "services/api/SubscriptionService.h"

#include <algorithm>

namespace velmora {

namespace {

// Each review step's history sits beside the application, one entry a step.
constexpr std::string_view kReviews = "subscription_reviews";

// take writes the history under this key and open reads it back, so both must go through here.
std::string reviewOwner(std::int64_t id)
{
    return std::to_string(id);
}

}  // namespace

// A move from one status to the next, what the log says of it and how the applicant is told.
struct SubscriptionDesk::Step {
    std::string_view from, to;
    std::string_view done;     // for the audit log
    std::string_view waiting;  // what `from` means, for the refusal when the status moved on
    // Must contain "{}": take replaces the two characters where it finds them, and without them
    // std::string::replace would throw std::out_of_range.
    std::string_view tell;     // the applicant's message, "{}" standing for the subscription
};

SubscriptionDesk::SubscriptionDesk(ServiceContext& context) : context_(context), uploads_(context.settings.uploadsDir)
{
}

std::vector<Subscription> SubscriptionDesk::applications(bool waitingOnly) const
{
    return context_.store.subscriptionsInStatus(
        waitingOnly ? std::string(SubscriptionService::kPendingApproval) : std::string(), kMaxListed);
}

std::vector<Subscription> SubscriptionDesk::payments(bool waitingOnly) const
{
    if (waitingOnly)
        return context_.store.subscriptionsInStatus(std::string(SubscriptionService::kPaymentUnderReview), kMaxListed);
    auto all = context_.store.subscriptionsInStatus("", kMaxListed);
    // An application without a cash-out method does not count as a payment, so it is dropped from
    // the full list.
    std::erase_if(all, [](const Subscription& s) { return s.cashOutMethod.empty(); });
    return all;
}

Subscription SubscriptionDesk::require(std::int64_t id) const
{
    auto subscription = context_.store.subscription(id);
    if (!subscription) throw DeskError("There is no application " + std::to_string(id) + ".");
    return *subscription;
}

// An empty path means that there is no such file, which approve relies on. With the error_code
// overload a failed lookup also counts as missing instead of throwing.
std::filesystem::path SubscriptionDesk::uploaded(std::int64_t id, std::string_view kind) const
{
    auto path = uploads_.path(id, kind);
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::filesystem::path();
}

std::string SubscriptionDesk::nameOf(const std::string& controlId) const
{
    const auto user = context_.store.userByControlId(controlId);
    // Falls back to the control id, so an application can still be opened when its person has no
    // user.
    return user ? user->fullName() : controlId;
}

std::string SubscriptionDesk::entryText(std::string_view collection, const std::string& owner, const std::string& key,
                                        std::string_view field) const
{
    const auto entry = context_.store.entry(std::string(collection), owner, key);
    // A missing entry gives an empty text, so an application whose plan is no longer listed still
    // opens.
    return entry ? entry->fields.get(field) : std::string();
}

Application SubscriptionDesk::open(std::int64_t id) const
{
    Application a;
    a.subscription = require(id);
    const Subscription& s = a.subscription;
    a.applicantName = nameOf(s.controlId);
    a.fundSourceName = nameOf(s.fundSourceId);
    a.loadPlan = entryText("load_plans", "", s.loadPlanId, "load_plan");
    a.lockInPeriod = entryText("lockin_periods", "", s.lockInPeriodId, "lock_in_period");
    // The id "0" skips the lookup and leaves the handset empty. Handsets are looked up under the
    // contract duration as their owner, so the duration is needed along with the id.
    if (s.handsetId != "0") a.handset = entryText("handsets", s.contractDuration, s.handsetId, "title");
    a.salaryCertificate = uploaded(id, UploadFolder::kSalaryCertificate);
    a.latestContract = uploaded(id, UploadFolder::kLatestContract);
    a.depositSlip = uploaded(id, UploadFolder::kDepositSlip);
    // std::stoll throws on a text that is not a number; this holds because take writes "at" with
    // std::to_string.
    for (const auto& entry : context_.store.entries(std::string(kReviews), reviewOwner(id), EntryOrder::Oldest, 0, 100))
        a.history.push_back(ApplicationReview{std::stoll(entry.fields.get("at")), entry.fields.get("status"),
                                              entry.fields.get("note")});
    return a;
}

DeskChange SubscriptionDesk::take(std::int64_t id, const Step& step, const std::string& reason)
{
    // Read for the names in the texts only. Its status is not tested here, since it could change
    // before the transaction; the move below settles that.
    const Subscription s = require(id);
    const std::string whose = "the subscription of " + s.name + " (" + s.simNumber + ")";
    std::string message(step.tell);
    message.replace(message.find("{}"), 2, whose);
    if (!reason.empty()) message += " Reason: " + reason;
    // Taken once, so the history entry and the message carry the same time.
    const std::int64_t now = context_.clock.now();
    bool moved = false;
    context_.store.inTransaction([&] {
        // The move names the status it expects and reports whether it took place. If two staff
        // decide on one application, the second finds it moved on, and the early return leaves no
        // history entry and no message.
        moved = context_.store.moveSubscription(id, std::string(step.from), std::string(step.to));
        if (!moved) return;
        context_.store.addEntry(
            std::string(kReviews), reviewOwner(id),
            Entry{"", Fields{{"at", std::to_string(now)}, {"status", std::string(step.to)}, {"note", reason}}});
        context_.store.addMessage(TeamNote::to(s.controlId, std::move(message), now));
    });
    // The application is read again so that the refusal names its present status, not the one read
    // at the start.
    if (!moved)
        throw DeskError("Application " + std::to_string(id) + " is not " + std::string(step.waiting) + " (it is " +
                        require(id).status + ").");
    std::string summary = std::string(step.done) + " for " + whose;
    if (!reason.empty()) summary += ": " + reason;
    return DeskChange{"application " + std::to_string(id), summary};
}

DeskChange SubscriptionDesk::approve(std::int64_t id)
{
    const Application a = open(id);
    // Only the two documents are checked here, the deposit slip not being needed yet; whether the
    // application is still pending is left to take.
    if (a.salaryCertificate.empty() || a.latestContract.empty())
        throw DeskError("Application " + std::to_string(id) +
                        " cannot be approved before both its salary certificate and latest contract have arrived.");
    static const Step step{
        SubscriptionService::kPendingApproval, SubscriptionService::kWaitingForPayment, "approved the application",
        "waiting for approval",
        "Your application for {} is approved. Please pay for it and send the payment details from Subscriptions."};
    return take(id, step, "");
}

DeskChange SubscriptionDesk::decline(std::int64_t id, const std::string& reason)
{
    static const Step step{SubscriptionService::kPendingApproval, kDeclined, "declined the application",
                           "waiting for approval", "Your application for {} was declined."};
    // The reason is checked before take is entered, so a refused one changes nothing. It then goes
    // into the history, the applicant's message and the summary.
    return take(id, step, DeskText::require(reason, "reason", kMaxReasonBytes));
}

DeskChange SubscriptionDesk::confirmPayment(std::int64_t id)
{
    // Starting from the review status means that a payment cannot be confirmed while the
    // application is still waiting for payment.
    static const Step step{SubscriptionService::kPaymentUnderReview, kActive, "confirmed the payment",
                           "waiting for its payment to be reviewed",
                           "Your payment for {} is confirmed. The subscription is active."};
    return take(id, step, "");
}

DeskChange SubscriptionDesk::rejectPayment(std::int64_t id, const std::string& reason)
{
    // Goes back to waiting for payment rather than to declined, so the applicant can send the
    // details again. The same application can thus be rejected more than once, each time with its
    // own history entry.
    static const Step step{
        SubscriptionService::kPaymentUnderReview, SubscriptionService::kWaitingForPayment, "rejected the payment",
        "waiting for its payment to be reviewed",
        "Your payment for {} could not be confirmed. Please send the payment details again from Subscriptions."};
    return take(id, step, DeskText::require(reason, "reason", kMaxReasonBytes));
}

}  // namespace velmora
