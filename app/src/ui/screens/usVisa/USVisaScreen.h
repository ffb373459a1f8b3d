#pragma once
// When and where the US visa briefing and the visa interview take place: two pages behind two
// tabs at the top, briefing first. Each page asks the crew-records service for its schedule
// every time it is shown; nothing is kept on the phone. A notice shared by both pages stands
// in while there is no schedule to show.

#include "DisplayObject.h"
#include "network/AnswerReader.h"

#include <memory>
#include <string>

class TransparentObject;
namespace platform {
class TextField;
}

class USVisaScreen : public DisplayObject {
public:
    static constexpr const char* layoutName = "USVisaScreen";
    // The tabs in design units: briefing from x 0, interview from x 207.5, both at the top.
    static constexpr double tabWidth = 207.5;
    static constexpr double tabHeight = 40;
    static constexpr const char* briefingLoading = "Getting VISA briefing schedule...";
    static constexpr const char* interviewLoading = "Getting VISA Interview schedule...";
    static constexpr const char* noSchedule = "No Interview Schedule yet";
    static constexpr const char* noData = "No data to display. Please check your network connection and try again";
    static constexpr const char* noConnection =
        "Unable to connect to Corvalen servers. Please check your network connection and try again.";

    enum Page { Briefing = 1, Interview = 2 };

    // Scaled to the screen width; it asks for the briefing once it is added to the display.
    static std::shared_ptr<USVisaScreen> make();

    // The date, the time and "At: " the place, one a line; a missing time or place is left out.
    static std::string scheduleText(const AnswerNode& root);

    int page() const { return page_; }
    // Turns to the other page and moves the hot area over the tab of the page now hidden.
    void switchPage();

    // The answer handlers of the briefing page, then of the interview page.
    void success(const std::string& answer);
    void failed(const std::string& body);
    void success_(const std::string& answer);
    void failed_(const std::string& body);

    platform::TextField& txtBriefingInfo() const { return *txtBriefingInfo_; }
    platform::TextField& txtInterviewInfo() const { return *txtInterviewInfo_; }
    platform::Element& noDataNotice() const { return *noData_; }
    platform::TextField& noDataText() const { return *txtText_; }
    TransparentObject& tabHotArea() const { return *hotArea_; }

protected:
    void built() override;
    void onAdded() override;

private:
    void enterPage();
    void showSchedule(Page page, const std::string& answer);
    void showNotice(const char* text);

    platform::Element* pages_[2] = {nullptr, nullptr};
    platform::TextField* txtBriefingInfo_ = nullptr;
    platform::TextField* txtInterviewInfo_ = nullptr;
    platform::Element* noData_ = nullptr;
    platform::TextField* txtText_ = nullptr;
    TransparentObject* hotArea_ = nullptr;
    int page_ = Briefing;
};
