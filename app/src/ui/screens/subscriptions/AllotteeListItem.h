#pragma once
// An allottee of the wizard's first step, reporting the allottee's control id when chosen.

#include "ui/screens/subscriptions/SelectableListItem.h"

class AllotteeListItem : public SelectableListItem {
public:
    static constexpr const char* layoutName = "AllotteeListItem";

    static std::shared_ptr<AllotteeListItem> make(SelectAction onSelect, const std::string& allotteeName,
                                                  std::string kinControlID, bool selected = false)
    {
        return create<AllotteeListItem>(layoutName, "txtAllotteeName", std::move(onSelect), std::move(kinControlID),
                                        allotteeName, selected);
    }
};
