#pragma once
// The wizard's first step: the allottee to subscribe (1A, checked for eligibility with the
// crew-records service when tapped), the allottee whose allotment pays (1B), the monthly load
// plan (1C), the lock-in period (1D) and whether a free handset is wanted. It loads the
// periods, then the plans; the first of each and the first paying allottee start selected.

#include "DisplayObject.h"
#include "platform/display/Container.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ScrollableArea;
class SelectableListItem;

class SubscriptionDetailsForm : public DisplayObject {
public:
    static constexpr const char* layoutName = "SubscriptionDetailsForm";
    static constexpr const char* loadingText = "Loading, please wait...";
    static constexpr const char* checkingText = "Checking allottee eligibility, please wait...";
    static constexpr const char* loadFailed =
        "Unable to connect to Corvalen servers. Please try again at a later time.";
    static constexpr const char* ineligible =
        "Unfortunately, this allottee is currently ineligible for a subscription. Please select an eligible allottee.";
    static constexpr const char* checkFailed =
        "Unable to check subscriber eligibility. Please check your network connection and try again.";
    static constexpr const char* noAllottee = "Please select an eligible allottee from the list (1A)";
    static constexpr const char* cardUnavailable =
        "Credit/debit card payments are currently not available. Please try again at a later time.";
    static constexpr const char* cancelQuestion = "Are you sure you want to cancel signing up?";
    static constexpr double allotteeStep = 30.3;
    static constexpr double planStep = 110;
    static constexpr double periodStep = 207.5;
    // An eligible allottee's answer has at least this many elements.
    static constexpr std::size_t eligibleElements = 3;
    enum Box { Ticked = 1, Unticked = 2 };

    using Choice = std::pair<std::string, std::string>;  // id, display text
    using Rows = std::vector<std::shared_ptr<SelectableListItem>>;

    static std::shared_ptr<SubscriptionDetailsForm> make();

    const std::vector<Choice>& lockinPeriods() const { return lockinPeriods_; }
    const std::vector<Choice>& loadPlans() const { return loadPlans_; }
    const Rows& subscribeeRows() const { return rows_[Subscribee]; }
    const Rows& payerRows() const { return rows_[Payer]; }
    const Rows& planRows() const { return rows_[Plan]; }
    const Rows& periodRows() const { return rows_[Period]; }
    bool freeHandset() const;

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    enum List { Subscribee, Payer, Plan, Period, ListCount };
    struct ListPart {
        ScrollableArea* area = nullptr;
        platform::ContainerPtr holder;
    };

    void request(std::string_view path, std::vector<Choice> SubscriptionDetailsForm::*list, const char* textElement,
                 std::function<void(SubscriptionDetailsForm&)> next);
    void fillLists();
    void armControls();
    template <class Row>
    void addChoices(List list, const std::vector<Choice>& choices, double step, std::string_view fieldName);
    void addRow(List list, std::shared_ptr<SelectableListItem> row, double x, double y);
    void clearLists();
    void checkAllottee(const std::string& kinControlID);
    void allotteeChecked(const std::string& kinControlID, const std::string& answer);
    void undoAllottee(const char* message);
    void toggleFreeHandset();
    void proceed();

    std::vector<Choice> lockinPeriods_;
    std::vector<Choice> loadPlans_;
    ListPart lists_[ListCount];
    Rows rows_[ListCount];
    platform::Symbol* chkFreeHandset_ = nullptr;
};
