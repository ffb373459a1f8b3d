#pragma once
// One help topic: its title, and under it the answer that unfolds and folds back, growing and
// fading a little each display frame. The strip under the answer follows it while it moves.
// The row is drawn as a cached bitmap only while it is still.

#include "DisplayObject.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class HelpItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "HelpItem";
    // The answer's vertical scale: where an unfolding starts, and the per-frame factors.
    static constexpr double unfoldStart = 0.1;
    static constexpr double growFactor = 1.2;
    static constexpr double shrinkFactor = 0.8;
    static constexpr double stripGap = 30;

    // The date and the picture address of a topic are not shown.
    static std::shared_ptr<HelpItem> make(const std::string& header, const std::string& strDate,
                                          const std::string& strContent, const std::string& imgURL);

    // Flips showMe and lets the row move; an unfolding starts from unfoldStart.
    void toggleShow();

    bool showMe = false;

    platform::TextField& txtHeader() const { return *txtHeader_; }
    platform::TextField& txtContent() const { return *txtContent_; }
    platform::Element& bottomItem() const { return *bottomItem_; }

protected:
    void built() override;

private:
    void step();
    void recordStrip();

    platform::TextField* txtHeader_ = nullptr;
    platform::TextField* txtContent_ = nullptr;
    platform::Element* bottomItem_ = nullptr;
};
