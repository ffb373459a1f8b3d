/*
 * Declares the service behind the subscription screens. Its handlers share no state of their own
 * between requests: applications live in the store and pictures in the upload folder, linked by
 * the application's id.
 */
#pragma once

#include "http/Request.h"
#include "http/Response.h"
#include "services/ServiceContext.h"
#include "services/rules/UploadFolder.h"
#include "store/Store.h"

#include <string_view>

namespace velmora {

class Router;

// Subscriptions: the list, plans, lock-in periods, handsets, the application and its
// picture uploads, and the cash-out payment.
class SubscriptionService {
public:
    // Stored in applications and compared with them, so changing a text strands the applications
    // that already hold the old one.
    static constexpr std::string_view kWaitingForPayment = "WAITING FOR PAYMENT";
    static constexpr std::string_view kPendingApproval = "PENDING APPROVAL";
    static constexpr std::string_view kPaymentUnderReview = "PAYMENT UNDER REVIEW";

    explicit SubscriptionService(ServiceContext& context);
    void addRoutes(Router& router);

    Response subscriptions(const Request& request);
    Response catalogue(std::string_view collection, const std::string& owner);
    Response subscribe(const Request& request);
    Response uploadDocument(std::string_view kind, const Request& request);
    Response cashOut(const Request& request);

private:
    // Turns an id from a form into its application, or throws 400 for a malformed id and 404 for
    // an unknown one.
    Subscription requireSubscription(const std::string& idText);
    std::string entryText(std::string_view collection, const std::string& key, std::string_view field);

    ServiceContext& context_;
    UploadFolder uploads_;
};

}  // namespace velmora
