#pragma once
// The handset and monthly-load subscriptions taken for the family. Each showing refreshes the
// contacts (so subscribers go by their directory names), then fetches the list; the answer is
// kept in the cache store and shown, with its time, when the server cannot be reached. A row
// opens the payment form when it waits for payment and the statement panel otherwise. On
// creation the supporting documents of the last application that are still on the device are
// uploaded, the salary certificate first, each deleted once the server has it. A document goes
// once at a time: a resumption leaves one that is on its way alone.

#include "DisplayObject.h"
#include "platform/Image.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CashoutForm;
class ScrollableArea;
class SOA;
class SubscriptionForm;
class SubscriptionItem;

class SubscriptionsScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "SubscriptionsScreen";
    static constexpr double designWidth = 415;

    static constexpr const char* cacheEntry = "subscriptionList";
    static constexpr const char* pendingIdEntry = "pendingiD";
    static constexpr const char* salaryCertificateFile = "sc";
    static constexpr const char* latestContractFile = "lc";

    static constexpr const char* loadingText = "Loading subscription data...";
    static constexpr const char* contactsFailed =
        "There was a problem connecting to Corvalen Servers. Please try again at a later time.";
    static constexpr const char* noCopy = "Unable to connect to Corvalen servers. Please try again at a later time.";
    static constexpr const char* offlinePrefix = "Unable to connect to Corvaylen Servers. Showing data as of ";
    static constexpr const char* certificateNotSent =
        "Your Certificate of Salary could not be sent yet. It stays on this phone and is sent again the next time "
        "you open Subscriptions.";
    static constexpr const char* contractNotSent =
        "Your Latest Contract could not be sent yet. It stays on this phone and is sent again the next time you "
        "open Subscriptions.";

    static std::shared_ptr<SubscriptionsScreen> make();

    // The payment form with `cashout`, the statement panel otherwise.
    void onItemSelect(const std::string& id, bool cashout = false);
    // Uploads the first pending document unless it is on its way already; each success deletes
    // its file and goes on, a failure keeps the file and says so.
    static void checkAndUploadFiles();
    // Sends the picture of the pending document kept as `file` ("sc" or "lc") as it is, for a
    // picture whose file could not be written; nothing when that document is on its way.
    static void uploadPicture(std::string_view file, const platform::Image& picture);
    // Opens the sign-up wizard over the list unless one is open.
    void subscribe();
    // Closes the open wizard, if any, and resumes the pending uploads.
    void cancelSubscribe();
    SubscriptionForm* newForm() const { return newForm_.get(); }

    const std::vector<std::shared_ptr<SubscriptionItem>>& subscriptionItemArray() const { return items_; }
    platform::Element& subscriptionItemContainer() const { return *itemContainer_; }
    platform::Element& nodata() const { return *nodata_; }
    SOA& soa() const { return *soa_; }
    CashoutForm& cashoutForm() const { return *cashoutForm_; }
    ScrollableArea* listArea() const { return listArea_.get(); }

protected:
    void built() override;
    void onAdded() override;

private:
    struct PendingDocument {
        const char* file;
        std::string_view path;
        const char* loadingText;
        const char* notSent;
    };
    static const PendingDocument pendingDocuments[2];

    void load();
    void requestList();
    void showStoredCopy();
    void showNoData(const char* message);
    void buildList(const std::string& answer);
    void clearList();
    void scrollList();
    bool scrolledSincePress() const;
    static void upload(const PendingDocument& document);
    static void send(const PendingDocument& document, const platform::Image& picture,
                     const std::shared_ptr<const void>& mark);
    std::weak_ptr<SubscriptionsScreen> weakSelf();

    platform::Container* itemContainer_ = nullptr;
    platform::Element* nodata_ = nullptr;
    platform::Element* backdrop_ = nullptr;
    SOA* soa_ = nullptr;
    std::shared_ptr<CashoutForm> cashoutForm_;
    std::shared_ptr<SubscriptionForm> newForm_;
    std::vector<std::shared_ptr<SubscriptionItem>> items_;
    std::shared_ptr<ScrollableArea> listArea_;
    double pressY_ = 0;
};
