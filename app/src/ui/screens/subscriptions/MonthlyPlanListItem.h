#pragma once
// A monthly load plan of the wizard's first step, reporting the plan's id when chosen.

#include "ui/screens/subscriptions/SelectableListItem.h"

class MonthlyPlanListItem : public SelectableListItem {
public:
    static constexpr const char* layoutName = "MonthlyPlanListItem";

    static std::shared_ptr<MonthlyPlanListItem> make(SelectAction onSelect, std::string id, const std::string& amount,
                                                     bool selected = false)
    {
        return create<MonthlyPlanListItem>(layoutName, "txtAmount", std::move(onSelect), std::move(id), amount,
                                           selected);
    }
};
