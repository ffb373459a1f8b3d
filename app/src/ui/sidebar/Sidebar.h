#pragma once
// The app page's slide-in menu: one row per module of `module_list`, divider rows with section
// labels, badges with counts of new items. It is rebuilt at every opening from the menu button,
// slides per display frame, tells a tap from a scroll by its own limits, and runs the silent
// update check and the daily greetings check.

#include "DisplayObject.h"
#include "ui/sidebar/SidebarEvent.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class AnswerNode;
class ScrollableArea;
class SidebarItem;
namespace platform {
class Container;
}

class Sidebar : public DisplayObject {
public:
    using ItemSelectedListener = std::function<void(SidebarEvent&)>;

    // A release counts as a tap on a row only this soon and this close to its press.
    static constexpr int tapFrames = 60;
    static constexpr double tapPixels = 10;

    Sidebar();
    ~Sidebar() override;

    bool hideMe = true;
    bool mDown = false;
    int holdDuration = 0;
    double yAnchor = 0;
    bool imBusy = false;

    // Open or close; without a press (the menu button) the rows are rebuilt first.
    void toggle(platform::Event* press = nullptr);
    void loadModules();
    // Empty name: every badge hidden and emptied; else the badge of every row showing that name.
    void updateBadge(const std::string& sidebarItemName = "", const std::string& badgeLabel = "");
    void checkUpdates();
    void getDailyMessages();

    int onItemSelected(ItemSelectedListener listener);
    void offItemSelected(int id);

    platform::Container& sidebarItemContainer() const { return *sidebarItemContainer_; }
    ScrollableArea& scrollableArea() const { return *scrollableArea_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

private:
    void tick();
    void onPress();
    void onItemSelect(SidebarItem& item);
    void removeRows();
    void addRow(const platform::ElementPtr& row);
    std::shared_ptr<SidebarItem> createSidebarItem(int id, const std::string& itemType);

    void onUpdates(const std::string& answer);
    void badgeMessenger(const AnswerNode& root);
    void recordVersions(const AnswerNode& root);
    void badgeFeed(const AnswerNode& root, const char* element, const char* entry, const char* badge);
    void onGreetings(const std::string& answer);

    std::shared_ptr<platform::Container> sidebarItemContainer_;
    ScrollableArea* scrollableArea_ = nullptr;
    platform::Element* btnHide_ = nullptr;
    platform::ListenerId frameListener_ = 0;
    std::map<int, ItemSelectedListener> itemSelectedListeners_;
    int nextListenerId_ = 1;
};
