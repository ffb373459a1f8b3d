#pragma once
// What the sidebar reports when a row is chosen: the type "itemSelected" and the chosen row in
// `vars`. It goes to the sidebar's listeners only; it neither bubbles nor can be cancelled.

#include <string_view>

class SidebarItem;

struct SidebarEvent {
    static constexpr std::string_view ITEM_SELECTED = "itemSelected";

    std::string_view type = ITEM_SELECTED;
    SidebarItem* vars = nullptr;
};
