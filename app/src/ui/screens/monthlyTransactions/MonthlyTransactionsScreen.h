#pragma once
// The mobile-load transactions of the user's SIM number, as the crew-records server reports
// them, under a header with the time of the data. The list comes in one request per showing;
// the answer is kept in the cache store and, when the server cannot be reached, offered with
// the time it was kept. The rows carry no action.

#include "DateTime.h"
#include "DisplayObject.h"

#include <memory>
#include <string>
#include <vector>

class MonthlyTransactionItem;
class ScrollableArea;
class TransparentObject;
namespace platform {
class TextField;
}

class MonthlyTransactionsScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "MonthlyTransactionsScreen";
    static constexpr const char* cacheEntry = "cache/MonthlyTransactionsDetails";
    static constexpr const char* loadingText = "Loading monthly load transactions...";
    static constexpr const char* offer =
        "Unable to connect to Corvaylen servers. Would you like to view last Monthly transaction data? ";
    static constexpr const char* offlinePrefix = "Showing data  as of ";
    static constexpr const char* noCopy =
        "Unable to get Monthly transaction details. Please check your connection and try again";
    static constexpr double stretchLimit = 0.6;

    // The header's looks: the time of the data, or the notice while there is none.
    enum SummaryLook { DataTime = 1, NoData = 2 };

    static std::shared_ptr<MonthlyTransactionsScreen> make();
    static std::string stamp(const DateTime& when);

    const std::vector<std::shared_ptr<MonthlyTransactionItem>>& items() const { return items_; }
    platform::Symbol& summary() const { return *summary_; }
    platform::TextField& summaryText() const;
    TransparentObject& itemContainer() const { return *itemContainer_; }
    ScrollableArea& listArea() const { return *listArea_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    void request();
    void showList(const std::string& answer, const DateTime& when);
    void offerStoredCopy();
    void showStoredCopy();
    void buildRows(const std::string& answer);
    void clearRows();

    platform::Symbol* summary_ = nullptr;
    platform::Element* backdrop_ = nullptr;
    std::shared_ptr<TransparentObject> itemContainer_;
    std::shared_ptr<ScrollableArea> listArea_;
    std::vector<std::shared_ptr<MonthlyTransactionItem>> items_;
};
