#pragma once
// One module row of the sidebar: the module's icon, its name and a badge for new items. The
// row's tap area (`whiteObject`) takes the release that selects it.

#include "platform/display/Symbol.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class TextField;
}

class SidebarItem : public platform::Symbol {
public:
    static constexpr const char* layoutName = "SidebarItem";

    // A row from the layout showing `txtTitle`, its badge hidden, its icon chosen by `id`.
    static std::shared_ptr<SidebarItem> make(int id, const std::string& txtTitle);
    // The icon look of a module id; nullopt for ids the sidebar has no icon for.
    static std::optional<int> iconLook(int id);

    int id = 0;
    std::string txtTitle;

    const std::string& shownName() const;
    void icon(int look);
    int currentIcon() const;

    void showBadge(const std::string& label);
    void hideBadge();
    bool badgeVisible() const;
    const std::string& badgeLabel() const;

    // The row's tap area; the sidebar arms its release on it.
    platform::Element& tapArea() const { return *whiteObject_; }
    // At most one selection handler; arming again replaces it.
    void armSelect(platform::Listener onRelease);
    void disarmSelect();

protected:
    void built() override;

private:
    platform::TextField* txtItemName_ = nullptr;
    platform::Symbol* sideIcon_ = nullptr;
    platform::Element* notifIcon_ = nullptr;
    platform::TextField* badgeText_ = nullptr;
    platform::Element* whiteObject_ = nullptr;
    platform::ListenerId selectListener_ = 0;
};
