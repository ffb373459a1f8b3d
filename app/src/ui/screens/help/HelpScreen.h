#pragma once
// The help screen: the change-PIN button over a list of folding help topics. A tap on a topic
// unfolds its answer and folds any other open one. The list is the last stored answer at once,
// replaced by the content service's answer when it arrives. The PIN change goes through a PIN
// prompt of the screen's own, so the app-wide prompt stays as it is.

#include "DisplayObject.h"

#include <memory>
#include <string>
#include <vector>

class HelpItem;
class PinValidator;
class ScrollableArea;
class TransparentObject;

class HelpScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "HelpScreen";
    static constexpr const char* loadingText = "Loading Help, please wait...";
    static constexpr const char* cacheEntry = "cache/help";
    static constexpr const char* currentPinText = "Please enter your current 4-digit pin";
    // A finger that moved this far (stage pixels, vertically) since its press was scrolling.
    static constexpr double tapPixels = 50;

    static std::shared_ptr<HelpScreen> make();

    // Removes the rows, last to first, and detaches their release handlers.
    void clearItems();
    // Starts the PIN change: the current PIN first, then the new one.
    void changePin();

    const std::vector<std::shared_ptr<HelpItem>>& items() const { return items_; }
    TransparentObject& helpItemContainer() const { return *helpItemContainer_; }
    platform::Symbol& updatepin() const { return *updatepin_; }
    platform::Element& noDataError() const { return *noDataError_; }
    PinValidator& pinValidator() const { return *pinValidator_; }
    ScrollableArea& listArea() const { return *listArea_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    void placePinValidator();
    void populate();
    void showFresh(const std::string& answer);
    void buildList(const std::string& answer);
    void addItem(const std::shared_ptr<HelpItem>& item);
    void onItemRelease(HelpItem& item);
    void restack();

    TransparentObject* helpItemContainer_ = nullptr;
    platform::Symbol* updatepin_ = nullptr;
    platform::Element* noDataError_ = nullptr;
    platform::Element* backdrop_ = nullptr;
    std::shared_ptr<ScrollableArea> listArea_;
    std::shared_ptr<PinValidator> pinValidator_;
    std::vector<std::shared_ptr<HelpItem>> items_;
    double pressY_ = 0;
    std::vector<platform::ListenerId> listeners_;
    platform::ListenerId buttonListener_ = 0;
};
