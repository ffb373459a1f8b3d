#pragma once

#include "services/ServiceContext.h"
#include "services/agency/DeskChange.h"
#include "services/rules/UploadFolder.h"
#include "store/Store.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One step of an application's review, as the staff took it.
struct ApplicationReview {
    std::int64_t at = 0;
    std::string status;  // the status it moved to
    std::string note;    // the reason given; empty for an approval or a confirmation
};

// An application with what the staff need to judge it: the people by name, the plan's texts
// and the pictures the app sent (an empty path: not uploaded yet).
struct Application {
    Subscription subscription;
    std::string applicantName, fundSourceName;
    std::string loadPlan, lockInPeriod;
    std::string handset;  // its title; empty when no handset was chosen
    std::filesystem::path salaryCertificate, latestContract, depositSlip;
    std::vector<ApplicationReview> history;  // oldest first
};

// The staff's review of subscriptions: applications are approved (then wait for payment) or
// declined; a payment sent from the app is confirmed (the subscription is active) or
// rejected (it waits for payment again). The app's subscription list shows each new status,
// and the applicant gets a Velmora Team message saying what was decided and why.
class SubscriptionDesk {
public:
    static constexpr std::string_view kDeclined = "DECLINED";
    static constexpr std::string_view kActive = "ACTIVE";
    static constexpr std::size_t kMaxReasonBytes = 500;
    static constexpr std::int64_t kMaxListed = 500;

    explicit SubscriptionDesk(ServiceContext& context);

    // Newest first: those waiting for a decision, or every one.
    [[nodiscard]] std::vector<Subscription> applications(bool waitingOnly) const;
    // Newest first: payments waiting for review, or every subscription a payment was sent for.
    [[nodiscard]] std::vector<Subscription> payments(bool waitingOnly) const;
    [[nodiscard]] Application open(std::int64_t id) const;

    // Needs both document pictures.
    DeskChange approve(std::int64_t id);
    DeskChange decline(std::int64_t id, const std::string& reason);
    DeskChange confirmPayment(std::int64_t id);
    DeskChange rejectPayment(std::int64_t id, const std::string& reason);

private:
    struct Step;
    DeskChange take(std::int64_t id, const Step& step, const std::string& reason);
    [[nodiscard]] Subscription require(std::int64_t id) const;
    [[nodiscard]] std::filesystem::path uploaded(std::int64_t id, std::string_view kind) const;
    [[nodiscard]] std::string nameOf(const std::string& controlId) const;
    [[nodiscard]] std::string entryText(std::string_view collection, const std::string& owner, const std::string& key,
                                        std::string_view field) const;

    ServiceContext& context_;
    UploadFolder uploads_;
};

}  // namespace velmora
