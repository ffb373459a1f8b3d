/*
 * Answers one GET operation, a prepaid-load purchase, with plain text. The handler finds the buyer
 * by SIM number, refuses malformed parameters with status 400, then asks for a recent PIN check
 * and a well-formed number, and records the transaction under the buyer before it confirms. The
 * PIN check is a separate call, SignInService's validatePin, and has to come first.
 */
#include "services/api/ReloadService.h"

#include "http/HttpError.h"
#include "http/Router.h"
#include "security/Clock.h"
#include "security/Secrets.h"
#include "services/api/ServicePaths.h"
#include "services/rules/People.h"
#include "services/rules/TimeText.h"
#include "store/Store.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// Compared as text, so just these exact spellings pass: "0200" and "200.00" are refused.
constexpr std::array<std::string_view, 5> kAmounts = {"200", "300", "400", "500", "1000"};

// "0912345678" fails for its 10 digits and "639123456789" for its length and its start. The digit
// test compares characters directly, so the locale has no say in it.
bool isMobileNumber(const std::string& number)
{
    return number.size() == 11 && number.starts_with("09") &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ReloadService::ReloadService(ServiceContext& context) : context_(context) {}

void ReloadService::addRoutes(Router& router)
{
    router.add("GET", ServicePaths::under(ServicePaths::kReload, "VerifyLoadRequest"),
               [this](const Request& r) { return verifyLoadRequest(r); });
}

Response ReloadService::verifyLoadRequest(const Request& request)
{
    const User buyer = People::bySim(context_.store, request.params.require("srcMobileNumbers"));
    const std::string& amount = request.params.require("AmountToLoad");
    const std::string& number = request.params.require("NumberToLoad");
    if (request.params.requireDigits("varRRN", 28).size() != 28) throw HttpError(400, "varRRN must be 28 digits");
    if (std::find(kAmounts.begin(), kAmounts.end(), amount) == kAmounts.end())
        throw HttpError(400, "AmountToLoad must be 200, 300, 400, 500 or 1000");
    const std::int64_t now = context_.clock.now();
    // A refusal the buyer can act on is an answer too: the app shows whatever text comes, and
    // reports an error status only as a failed connection.
    if (!People::hasRecentPin(buyer, now)) return Response::text(200, std::string(People::kPinCheckExpired));
    if (!isMobileNumber(number))
        return Response::text(200, "Sorry, " + number + " is not an 11-digit mobile number starting with 09.");
    // The same 12 characters serve as the entry's key, inside its Status and in the reply, so the
    // reference a buyer quotes leads straight to the stored entry.
    const std::string reference = Secrets::token().substr(0, 12);
    Fields transaction{{"TransactionDate", TimeText::dateTime(now)},
                       {"Amount", amount},
                       {"NumberLoaded", number},
                       {"Status", "Loaded (ref. " + reference + ")"}};
    context_.store.addEntry("GetMonthlyLoadTrans", buyer.controlId, Entry{reference, transaction});
    return Response::text(
        200, "Your load of P" + amount + " to " + number + " has been processed. Reference no. " + reference + ".");
}

}  // namespace velmora
