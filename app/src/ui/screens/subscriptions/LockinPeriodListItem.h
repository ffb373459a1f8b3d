#pragma once
// A lock-in period of the wizard's first step, reporting the period's id when chosen.

#include "ui/screens/subscriptions/SelectableListItem.h"

class LockinPeriodListItem : public SelectableListItem {
public:
    static constexpr const char* layoutName = "LockinPeriodListItem";

    static std::shared_ptr<LockinPeriodListItem> make(SelectAction onSelect, std::string id,
                                                      const std::string& duration, bool selected = false)
    {
        return create<LockinPeriodListItem>(layoutName, "txtLockin", std::move(onSelect), std::move(id), duration,
                                            selected);
    }
};
