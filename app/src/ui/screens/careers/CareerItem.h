#pragma once
// One job opening of the careers list: title, date and description as text, no picture. Drawn
// at the design width, scaled to the screen width and cached as a bitmap from the start.

#include "DisplayObject.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class CareerItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "CareerItem";

    // `imgURL` comes with the entry but the row shows no picture.
    static std::shared_ptr<CareerItem> make(const std::string& header, const std::string& strDate,
                                            const std::string& strContent, const std::string& imgURL);

    platform::TextField& txtHeader() const { return *txtHeader_; }
    platform::TextField& txtDate() const { return *txtDate_; }
    platform::TextField& txtContent() const { return *txtContent_; }

protected:
    void built() override;

private:
    platform::TextField* txtHeader_ = nullptr;
    platform::TextField* txtDate_ = nullptr;
    platform::TextField* txtContent_ = nullptr;
};
