#pragma once
// The crew member's travel arrangements: four values of the journey in the summary panel, and
// one row per travel entry (five lines) in the list below.

#include "ui/screens/RecordScreen.h"

#include <memory>
#include <string>

class TravelInfoScreen : public RecordScreen {
public:
    static constexpr const char* layoutName = "TravelInfoScreen";
    static const Records travelRecords;

    TravelInfoScreen();
    // A screen from the layout, not yet set up: that happens when it is added to the display.
    static std::shared_ptr<TravelInfoScreen> make();

    void loadTravelInfoDetails() { loadDetails(); }

protected:
    std::string rowText(const AnswerNode& entry) const override;
};
