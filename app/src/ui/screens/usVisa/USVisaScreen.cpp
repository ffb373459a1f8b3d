/*
 * Runs two schedule pages over one shared notice. built() looks up the layout parts, onAdded()
 * starts the first request, and a press on the hot area runs switchPage(); both ways end in
 * enterPage(), which takes the address, the handlers and the loading text from page_. Answers come
 * back through the handlers of the page that asked and end in showSchedule() or showNotice(). The
 * handlers compare their page with page_ first, so a late answer for the hidden page changes
 * nothing.
 */
#include "ui/screens/usVisa/USVisaScreen.h"

#include "Globals.h"
#include "TransparentObject.h"
#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"

#include <cmath>

using platform::TextField;

std::shared_ptr<USVisaScreen> USVisaScreen::make()
{
    auto screen = platform::LayoutLibrary::instance().create<USVisaScreen>(layoutName);
    screen->setScale(Globals::screenWidth / screen->designWidth());
    return screen;
}

void USVisaScreen::built()
{
    pages_[0] = &part("briefingPage");
    pages_[1] = &part("interviewPage");
    txtBriefingInfo_ = &part<TextField>("briefingPage/txtBriefingInfo");
    txtInterviewInfo_ = &part<TextField>("interviewPage/txtInterviewInfo");
    noData_ = &part("noData");
    txtText_ = &part<TextField>("noData/txtText");
    hotArea_ = &part<TransparentObject>("tabHotArea");
    hotArea_->on(platform::EventType::Press, [this](platform::Event&) { switchPage(); });
}

void USVisaScreen::onAdded()
{
    // While the briefing shows, only the interview tab reacts.
    hotArea_->setX(tabWidth);
    enterPage();
}

void USVisaScreen::switchPage()
{
    // Turns 1 into 2 and 2 into 1, which works only as long as the two Page values add up to 3.
    page_ = 3 - page_;
    pages_[0]->setVisible(page_ == Briefing);
    pages_[1]->setVisible(page_ == Interview);
    // Swaps between the two tab positions: from 207.5 it goes to 0, and from 0 back to 207.5. It
    // relies on onAdded() having placed the area at tabWidth.
    hotArea_->setX(std::abs(tabWidth - hotArea_->x()));
    enterPage();
}

void USVisaScreen::enterPage()
{
    // Only the visibility changes, so until the answer arrives the notice shows the text it last
    // held.
    noData_->setVisible(true);
    const bool briefing = page_ == Briefing;
    // The request may outlive the screen: the weak pointer does not keep it alive, and the
    // onStage() test also drops answers for a screen that still exists but has left the display.
    std::weak_ptr<platform::Element> self = weak_from_this();
    using Handler = void (USVisaScreen::*)(const std::string&);
    const auto deliver = [self](Handler handler) {
        return [self, handler](const std::string& text) {
            auto screen = std::static_pointer_cast<USVisaScreen>(self.lock());
            if (screen && screen->onStage()) (screen.get()->*handler)(text);
        };
    };
    // The number goes as the query the operation reads; sent as a parameter it is encoded, so
    // a number that is not all digits cannot change the address.
    Globals::httpGet(
        Globals::VRDSAPIURL + std::string(briefing ? CrewRecordsApi::GetUSVISABrf : CrewRecordsApi::GetUSVISAInt),
        deliver(briefing ? &USVisaScreen::success : &USVisaScreen::success_),
        deliver(briefing ? &USVisaScreen::failed : &USVisaScreen::failed_),
        briefing ? briefingLoading : interviewLoading,
        {{std::string(CrewRecordsApi::Param::simsource), Globals::smsNumber}}, true);
}

std::string USVisaScreen::scheduleText(const AnswerNode& root)
{
    // Each line stands for a child the answer has, empty or not.
    const std::size_t children = root.children().size();
    // Needs at least one child, which showSchedule() checks before calling. The children "5 May",
    // "" and "Pier 3" give "5 May", an empty line and "At: Pier 3".
    std::string text = root.at(0).text();
    if (children > 1) text += "\n" + root.at(1).text();
    if (children > 2) text += "\nAt: " + root.at(2).text();
    return text;
}

// An answer for the page no longer shown is dropped: that page asks again when it is shown.
void USVisaScreen::showSchedule(Page page, const std::string& answer)
{
    if (page_ != page) return;
    const AnswerReader reader(answer);
    // An unreadable answer and one without children are treated alike: neither has a schedule to
    // show.
    if (!reader.ok() || !reader.root().hasChildren()) {
        showNotice(noSchedule);
        return;
    }
    (page == Briefing ? txtBriefingInfo_ : txtInterviewInfo_)->setText(scheduleText(reader.root()));
    noData_->setVisible(false);
}

void USVisaScreen::showNotice(const char* text)
{
    txtText_->setText(text);
    noData_->setVisible(true);
}

void USVisaScreen::success(const std::string& answer)
{
    showSchedule(Briefing, answer);
}

void USVisaScreen::success_(const std::string& answer)
{
    showSchedule(Interview, answer);
}

void USVisaScreen::failed(const std::string&)
{
    if (page_ != Briefing) return;
    showNotice(noSchedule);
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(noConnection);
}

void USVisaScreen::failed_(const std::string&)
{
    if (page_ != Interview) return;
    if (Globals::dialogBox) Globals::dialogBox->displayMessage(noConnection);
    showNotice(noData);
}
