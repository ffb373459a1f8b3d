#pragma once
// The careers feed: one text row per job opening. The cached list shows at once and the fresh
// answer replaces it; a failed request shows the no-data notice. A tap on a row does nothing.

#include "ui/screens/FeedScreen.h"

class CareerItem;

class CareersScreen : public FeedScreen {
public:
    static constexpr const char* layoutName = "CareersScreen";
    static constexpr const char* loadingText = "Loading Careers, please wait...";
    static constexpr const char* cacheEntry = "cache/careers";

    CareersScreen();
    static std::shared_ptr<CareersScreen> make();

    CareerItem& row(std::size_t i) const;

protected:
    std::shared_ptr<DisplayObject> makeRow(const AnswerNode& entry) override;
    void placeRow(DisplayObject& row, std::size_t k, bool fresh) override;
};
