/*
 * Serves the subscription screens, from the plan lists to an application and its payment.
 * subscribe checks the people and choices named in the request against the store and adds an
 * application as PENDING APPROVAL; the later uploads refer to it by the id it returned. cashOut
 * accepts an application only in WAITING FOR PAYMENT and moves it to PAYMENT UNDER REVIEW; the
 * step between those two is not taken by this class. Pictures go to the upload folder under the
 * application's id, everything else to the store.
 */
#include "services/api/SubscriptionService.h"

#include "http/HttpError.h"
#include "http/MultipartForm.h"
#include "http/Router.h"
#include "http/XmlWriter.h"
#include "security/Clock.h"
#include "services/api/ServicePaths.h"
#include "services/rules/Collections.h"
#include "services/rules/JpegCheck.h"
#include "services/rules/People.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velmora {

namespace {

// What the app's OR field holds when nobody typed into it.
constexpr std::string_view kOrPlaceholder = "Enter OR #  here";

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Just the two lower-case words count: "True" or "1" ends in a 400 instead of being read as false.
bool flag(const Request& request, std::string_view name)
{
    const std::string& value = request.params.require(name);
    if (value != "true" && value != "false")
        throw HttpError(400, "parameter " + std::string(name) + " must be true or false");
    return value == "true";
}

// The picture the app sends: a JPEG the decoder reads whole, whatever the part claims.
const MultipartForm::File& requireJpeg(const MultipartForm& form, std::string_view fieldName)
{
    const auto& file = form.requireFile(fieldName);
    if (!JpegCheck::decodes(file.data))
        throw HttpError(415, "file part " + std::string(fieldName) + " is not a JPEG picture");
    return file;
}

}  // namespace

SubscriptionService::SubscriptionService(ServiceContext& context)
    : context_(context), uploads_(context.settings.uploadsDir)
{
}

void SubscriptionService::addRoutes(Router& router)
{
    router.add("GET", ServicePaths::under(ServicePaths::kSubscriptions, "getsubscriptions"),
               [this](const Request& r) { return subscriptions(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kSubscriptions, "getlockinperiod"),
               [this](const Request&) { return catalogue("lockin_periods", ""); });
    router.add("GET", ServicePaths::under(ServicePaths::kSubscriptions, "getloadplan"),
               [this](const Request&) { return catalogue("load_plans", ""); });
    // Handsets are kept per owner, unlike plans and lock-in periods, which use an empty one. The
    // value of load_plan_id is the owner here, while subscribe looks a handset up under
    // contract_duration, so both must carry the same key for a listed handset to be accepted.
    router.add("GET", ServicePaths::under(ServicePaths::kSubscriptions, "gethandsets"),
               [this](const Request& r) { return catalogue("handsets", r.params.requireDigits("load_plan_id", 3)); });
    router.add("GET", ServicePaths::under(ServicePaths::kSubscriptions, "subscribe"),
               [this](const Request& r) { return subscribe(r); });
    router.add("POST", ServicePaths::under(ServicePaths::kSubscriptions, "UploadSalaryCertificate"),
               [this](const Request& r) { return uploadDocument(UploadFolder::kSalaryCertificate, r); });
    router.add("POST", ServicePaths::under(ServicePaths::kSubscriptions, "UploadLatestContract"),
               [this](const Request& r) { return uploadDocument(UploadFolder::kLatestContract, r); });
    router.add("POST", ServicePaths::under(ServicePaths::kSubscriptions, "CashOutPayment"),
               [this](const Request& r) { return cashOut(r); });
}

// A missing entry gives an empty text instead of an error, so a subscription whose plan has been
// removed from the catalogue still appears in the list.
std::string SubscriptionService::entryText(std::string_view collection, const std::string& key, std::string_view field)
{
    const auto entry = context_.store.entry(std::string(collection), "", key);
    return entry ? entry->fields.get(field) : std::string();
}

Response SubscriptionService::subscriptions(const Request& request)
{
    const User applicant = People::byControlId(context_.store, request.params.require("control_id"));
    XmlWriter xml("Subscriptions");
    // Subscriptions store the ids of their plan and lock-in period; the wording is looked up on
    // each request, so a reworded catalogue entry shows in older subscriptions too.
    for (const auto& s : context_.store.subscriptionsOf(applicant.controlId)) {
        xml.open("Subscription")
            .element("id", std::to_string(s.id))
            .element("subscriber_id", s.subscriberId)
            .element("name", s.name)
            .element("status", s.status)
            .element("sim_number", s.simNumber)
            .element("monthly_load_plan", entryText("load_plans", s.loadPlanId, "load_plan"))
            .element("lock_in_period", entryText("lockin_periods", s.lockInPeriodId, "lock_in_period"))
            .close();
    }
    return Response::xml(xml.finish());
}

// The collection's spec decides both the order of the entries and the shape of the answer, so one
// method serves all three lists.
Response SubscriptionService::catalogue(std::string_view collection, const std::string& owner)
{
    const auto& spec = Collections::get(collection);
    return Response::xml(
        Collections::answer(spec, context_.store.entries(std::string(collection), owner, spec.order, 0, 200)));
}

Response SubscriptionService::subscribe(const Request& request)
{
    const auto& p = request.params;
    const User applicant = People::byControlId(context_.store, p.require("control_id"));
    const User subscriber = People::byControlId(context_.store, p.require("subscriber_id"));
    // Both conditions are needed: the link ties the subscriber to this applicant, and the type
    // keeps out linked people who are not allottees.
    if (subscriber.type != UserType::Allottee ||
        !People::linked(context_.store, applicant.controlId, subscriber.controlId))
        throw HttpError(403, "the subscriber is not one of the applicant's allottees");
    // The empty test comes first so that a subscriber without a SIM number cannot be matched by an
    // empty sim_number.
    if (subscriber.simNumber.empty() || p.require("sim_number") != subscriber.simNumber)
        throw HttpError(400, "sim_number is not the subscriber's SIM number");
    const std::string& fundSource = p.require("fund_source_id");
    // The fund source needs just the link to the applicant. It may be the subscriber again or
    // another linked person.
    if (!People::linked(context_.store, applicant.controlId, fundSource))
        throw HttpError(403, "the fund source is not one of the applicant's allottees");
    Subscription s;
    s.controlId = applicant.controlId;
    s.subscriberId = subscriber.controlId;
    // Name and SIM number are copied from the subscriber's record, not from the request, and stay
    // with the application as they were when it was made.
    s.name = subscriber.fullName();
    s.status = kPendingApproval;
    s.simNumber = subscriber.simNumber;
    s.loadPlanId = p.require("monthly_load_plan_id");
    s.lockInPeriodId = p.require("lock_in_period_id");
    s.fundSourceId = fundSource;
    if (!context_.store.entry("load_plans", "", s.loadPlanId) ||
        !context_.store.entry("lockin_periods", "", s.lockInPeriodId))
        throw HttpError(400, "unknown monthly load plan or lock-in period");
    s.contractDuration = p.require("contract_duration");
    if (s.contractDuration != "3" && s.contractDuration != "6" && s.contractDuration != "9")
        throw HttpError(400, "contract_duration must be 3, 6 or 9");
    s.handsetId = p.require("handset_id");
    // "0" skips the lookup. Otherwise the handset must belong to the chosen duration: with
    // contract_duration "6", handset "12" has to exist under owner "6", and having it under "3"
    // does not help.
    if (s.handsetId != "0" && !context_.store.entry("handsets", s.contractDuration, s.handsetId))
        throw HttpError(400, "unknown handset for this contract duration");
    s.forDelivery = flag(request, "for_delivery");
    s.contactPerson = p.require("contact_person");
    s.contactNumber = p.require("contact_number");
    s.addressLine1 = p.require("address_line_1");
    s.addressLine2 = p.require("address_line_2");
    s.city = p.require("city");
    s.zipCode = p.require("zip_code");
    // The address is checked for a delivery only, and address_line_2 may be empty even then.
    if (s.forDelivery && (s.addressLine1.empty() || s.city.empty() || s.zipCode.empty()))
        throw HttpError(400, "a delivery needs address_line_1, city and zip_code");
    s.createdAt = context_.clock.now();
    const auto id = context_.store.addSubscription(s);
    return Response::xml(
        XmlWriter("Subscription").element("id", std::to_string(id)).element("status", s.status).finish());
}

Subscription SubscriptionService::requireSubscription(const std::string& idText)
{
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    // from_chars stops at the first character it cannot use, so the end test is what refuses
    // "12abc", which would otherwise pass as 12. Empty text and numbers too large for 64 bits set
    // ec, and "0" or "-5" fail the last test.
    if (ec != std::errc() || end != idText.data() + idText.size() || id <= 0)
        throw HttpError(400, "id must be an application id");
    auto subscription = context_.store.subscription(id);
    if (!subscription) throw HttpError(404, "no such application");
    return *subscription;
}

Response SubscriptionService::uploadDocument(std::string_view kind, const Request& request)
{
    const auto form = MultipartForm::parse(request.contentType, request.body);
    // The form owns the uploaded bytes and requireJpeg returns a reference into it, so it has to
    // live until save returns. The application is looked up before the picture is decoded, so an
    // unknown id costs no decoding.
    const Subscription subscription = requireSubscription(form.fields().require("id"));
    uploads_.save(subscription.id, kind, requireJpeg(form, "file").data);
    return Response::xml(
        XmlWriter("Upload").element("id", std::to_string(subscription.id)).element("response", "true").finish());
}

Response SubscriptionService::cashOut(const Request& request)
{
    const auto form = MultipartForm::parse(request.contentType, request.body);
    const Subscription subscription = requireSubscription(form.fields().require("id"));
    const std::string& method = form.fields().require("cash_out_payment_method");
    if (method != "true" && method != "false")
        throw HttpError(400, "cash_out_payment_method must be true (cashier) or false (bank deposit)");
    const bool cashier = method == "true";
    const std::string& orNumber = form.fields().require("or_number");
    // The app sends its placeholder text when nobody typed a number, so that counts as empty. A
    // bank deposit skips this check, and its OR number is stored as empty text whatever was sent.
    if (cashier && (orNumber.empty() || orNumber == kOrPlaceholder))
        throw HttpError(400, "a cashier payment needs its OR number");
    const auto& picture = requireJpeg(form, "bank_deposit");
    if (upper(subscription.status) != kWaitingForPayment)
        throw HttpError(409, "this subscription is not waiting for payment");
    // The picture is saved before the status changes, so a failed save throws while the
    // application is still waiting for payment and the person can try again.
    uploads_.save(subscription.id, UploadFolder::kDepositSlip, picture.data);
    // The status tested above was read earlier and may have changed since. The expected status
    // therefore goes along with the new one, and a false result gives the same 409 as the first
    // test.
    if (!context_.store.recordCashOut(subscription.id, cashier ? "CASHIER RECEIPT" : "BANK DEPOSIT",
                                      cashier ? orNumber : std::string(), std::string(kWaitingForPayment),
                                      std::string(kPaymentUnderReview)))
        throw HttpError(409, "this subscription is not waiting for payment");
    return Response::xml(XmlWriter("CashOutPayment")
                             .element("id", std::to_string(subscription.id))
                             .element("status", kPaymentUnderReview)
                             .finish());
}

}  // namespace velmora
