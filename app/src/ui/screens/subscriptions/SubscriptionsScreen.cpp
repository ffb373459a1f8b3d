#include "ui/screens/subscriptions/SubscriptionsScreen.h"

#include "Globals.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "platform/display/Container.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/messenger/Contacts.h"
#include "ui/screens/subscriptions/CashoutForm.h"
#include "ui/screens/subscriptions/SOA.h"
#include "ui/screens/subscriptions/SubscriptionForm.h"
#include "ui/screens/subscriptions/SubscriptionItem.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

namespace Api = ContentApi;

// A finger that moved this far (stage pixels, vertically) since its press was scrolling.
constexpr double tapPixels = 50;

// Only an answer that reads as XML holds a list; keeping anything else would replace the last
// good copy with one that shows nothing.
bool readable(const std::string& answer)
{
    const AnswerReader reader(answer);
    return reader.ok() && reader.root().isElement();
}

void show(const std::string& message)
{
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(message);
}

// The subscriber as the contact directory names them, else as the record does.
std::string subscriberName(const AnswerNode& record)
{
    const SqlRows rows = Globals::executeSQL("SELECT name FROM contact_list WHERE control_id = :id", "0",
                                             {{":id", record.child("subscriber_id").text()}});
    return rows.empty() ? record.child("name").text() : Globals::firstLetterUpperCase(rows.front()["name"]);
}

// The documents on their way, each marked for as long as something that carries it on holds
// its mark: an upload that is abandoned (cancelled, or its service gone) lets go by itself.
std::map<std::string, std::weak_ptr<const void>, std::less<>>& onTheirWay()
{
    static std::map<std::string, std::weak_ptr<const void>, std::less<>> marks;
    return marks;
}

bool onItsWay(std::string_view file)
{
    const auto it = onTheirWay().find(file);
    return it != onTheirWay().end() && !it->second.expired();
}

std::shared_ptr<const void> markOnItsWay(const char* file)
{
    auto mark = std::make_shared<const int>(0);
    onTheirWay()[file] = mark;
    return mark;
}

}  // namespace

const SubscriptionsScreen::PendingDocument SubscriptionsScreen::pendingDocuments[2] = {
    {salaryCertificateFile, Api::UploadSalaryCertificate,
     "Uploading subscription supporting docs, please wait... (1/2)", certificateNotSent},
    {latestContractFile, Api::UploadLatestContract, "Uploading subscription supporting docs, please wait... (2/2)",
     contractNotSent},
};

std::shared_ptr<SubscriptionsScreen> SubscriptionsScreen::make()
{
    auto screen = platform::LayoutLibrary::instance().create<SubscriptionsScreen>(layoutName);
    // By the design width: the statement panel waiting to the right widens the bounds.
    screen->setScale(Globals::screenWidth / designWidth);
    return screen;
}

void SubscriptionsScreen::built()
{
    itemContainer_ = &part<platform::Container>("subscriptionItemContainer");
    nodata_ = &part("nodata");
    backdrop_ = &part("backdrop");
    soa_ = &part<SOA>("soa");
    // Over the list, hidden; an accepted payment reloads the list.
    const auto self = weakSelf();
    cashoutForm_ = CashoutForm::make([self] {
        if (auto s = self.lock(); s && s->onStage()) s->load();
    });
    addChild(cashoutForm_);
    part("btnSubscribe").on(platform::EventType::Press, [this](platform::Event&) { subscribe(); });
}

void SubscriptionsScreen::onAdded()
{
    backdrop_->setHeight(Globals::windowHeight / scaleY());
    soa_->setX(SOA::designWidth);
    nodata_->setVisible(false);
    scrollList();
    checkAndUploadFiles();
    load();
}

// A list longer than the screen scrolls, beneath the panels and forms that open over it.
void SubscriptionsScreen::scrollList()
{
    listArea_ = std::make_shared<ScrollableArea>();
    listArea_->setWidth(designWidth);
    listArea_->setHeight(Globals::windowHeight / scaleY() - itemContainer_->y());
    listArea_->setY(itemContainer_->y());
    listArea_->scrollsY = true;
    listArea_->stretchLimit = 0.6;
    listArea_->scale = scaleY();
    addChildAt(listArea_, static_cast<std::size_t>(indexOf(itemContainer_)) + 1);
    listArea_->updateSelf();
    listArea_->setTarget(partPtr("subscriptionItemContainer"));
    on(platform::EventType::Press, [this](platform::Event& e) { pressY_ = e.stagePoint.y; });
}

bool SubscriptionsScreen::scrolledSincePress() const
{
    const auto* st = stage();
    return !st || std::abs(st->pointer().y - pressY_) >= tapPixels;
}

std::weak_ptr<SubscriptionsScreen> SubscriptionsScreen::weakSelf()
{
    return std::static_pointer_cast<SubscriptionsScreen>(shared_from_this());
}

void SubscriptionsScreen::onItemSelect(const std::string& id, bool cashout)
{
    if (cashout)
        cashoutForm_->show(id);
    else
        soa_->show(id);
}

void SubscriptionsScreen::subscribe()
{
    if (newForm_) return;
    const auto self = weakSelf();
    newForm_ = SubscriptionForm::make([self] {
        if (auto s = self.lock()) s->cancelSubscribe();
    });
    addChild(newForm_);
}

void SubscriptionsScreen::cancelSubscribe()
{
    if (!newForm_) return;
    removeChild(newForm_.get());
    newForm_.reset();
    checkAndUploadFiles();
}

void SubscriptionsScreen::load()
{
    const auto self = weakSelf();
    Contacts::updateContactList(
        [self] {
            if (auto s = self.lock(); s && s->onStage()) s->requestList();
        },
        [self] {
            if (auto s = self.lock(); s && s->onStage()) s->showNoData(contactsFailed);
        });
}

void SubscriptionsScreen::requestList()
{
    const auto self = weakSelf();
    const auto alive = [self]() -> std::shared_ptr<SubscriptionsScreen> {
        auto s = self.lock();
        return s && s->onStage() ? s : nullptr;
    };
    Globals::httpGet(
        std::string(Api::GetSubscriptions),
        [alive](const std::string& answer) {
            const bool fresh = readable(answer);
            // The answer is kept even when the screen has gone meanwhile.
            if (fresh) Globals::saveFile(cacheEntry, answer);
            auto s = alive();
            if (s && fresh)
                s->buildList(answer);
            else if (s)
                s->showStoredCopy();
        },
        [alive](const std::string&) {
            if (auto s = alive()) s->showStoredCopy();
        },
        loadingText, {{std::string(Api::Param::control_id), Globals::controlID}});
}

void SubscriptionsScreen::showStoredCopy()
{
    const std::string cached = Globals::readFile(cacheEntry);
    const auto saved = Globals::fileDatetime(cacheEntry);
    // A copy that no longer reads (or went missing) is no copy.
    if (cached.empty() || !saved || !readable(cached)) {
        showNoData(noCopy);
        return;
    }
    show(offlinePrefix + Globals::dateToString(*saved) + " " + Globals::dateToHours(*saved));
    buildList(cached);
}

// Once shown, the panel stays until the screen is left.
void SubscriptionsScreen::showNoData(const char* message)
{
    show(message);
    nodata_->setVisible(true);
}

void SubscriptionsScreen::buildList(const std::string& answer)
{
    clearList();
    const AnswerReader reader(answer);
    const auto self = weakSelf();
    const auto onView = [self](const std::string& id, bool cashout) {
        if (auto s = self.lock(); s && !s->scrolledSincePress()) s->onItemSelect(id, cashout);
    };
    for (const AnswerNode& record : reader.root().elements()) {
        auto item = SubscriptionItem::make(
            record.child("id").text(), subscriberName(record), record.child("status").text(),
            record.child("sim_number").text(),
            record.child("monthly_load_plan").text() + " for " + record.child("lock_in_period").text(), onView);
        item->setY(static_cast<double>(items_.size()) * item->height());
        // Named by position, so that scripts and tests can find a row.
        item->setName("subscription" + std::to_string(items_.size() + 1));
        items_.push_back(item);
        itemContainer_->addChild(item);
    }
}

void SubscriptionsScreen::clearList()
{
    for (const auto& item : items_) itemContainer_->removeChild(item.get());
    items_.clear();
}

void SubscriptionsScreen::checkAndUploadFiles()
{
    for (const PendingDocument& document : pendingDocuments) {
        // The one on its way goes on with the rest once the server has it.
        if (onItsWay(document.file)) return;
        if (!Globals::fileExists(document.file)) continue;
        upload(document);
        return;
    }
}

void SubscriptionsScreen::uploadPicture(std::string_view file, const platform::Image& picture)
{
    for (const PendingDocument& document : pendingDocuments)
        if (document.file == file && !onItsWay(file)) send(document, picture, markOnItsWay(document.file));
}

// The chain goes on when the screen has been left: the documents belong to the application,
// not to the screen.
void SubscriptionsScreen::upload(const PendingDocument& document)
{
    Globals::readBitmapData(document.file,
                            [document, mark = markOnItsWay(document.file)](std::optional<platform::Image> picture) {
                                if (picture)
                                    send(document, *picture, mark);
                                else
                                    onTheirWay().erase(document.file);
                            });
}

// Accepted: the file goes. Failed: it stays for the next resumption, and the applicant learns so.
void SubscriptionsScreen::send(const PendingDocument& document, const platform::Image& picture,
                               const std::shared_ptr<const void>& mark)
{
    Globals::uploadImage(
        Globals::CMSAPIURL + std::string(Api::BasePath) + std::string(document.path), picture,
        std::string(Api::File::file), {{std::string(Api::Param::id), Globals::readFile(pendingIdEntry)}},
        [document, mark](const std::string&) {
            onTheirWay().erase(document.file);
            if (Globals::fileExists(document.file)) Globals::deleteFile(document.file);
            checkAndUploadFiles();
        },
        [document, mark](const std::string&) {
            onTheirWay().erase(document.file);
            show(document.notSent);
        },
        document.loadingText);
}
