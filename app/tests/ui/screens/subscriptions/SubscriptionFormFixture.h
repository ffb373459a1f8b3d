#pragma once
// The sign-up wizard's test bed: the subscriptions screen under a scripted server with a
// family of two allottees (and the Velmora Team contact, which must never be offered), two
// lock-in periods and three plans; the wizard opened on its first step or on a later one.

#include "Globals.h"
#include "network/ContentApi.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/MobileLoadFixture.h"
#include "ui/screens/subscriptions/SelectableListItem.h"
#include "ui/screens/subscriptions/SubscriptionDetailsForm.h"
#include "ui/screens/subscriptions/SubscriptionForm.h"
#include "ui/screens/subscriptions/SubscriptionsScreen.h"

#include <string>
#include <vector>

namespace testsupport {

// What the scripted server answers.
inline const std::string contactsPath = "/QuorlinVRDSWebAPI/API/MobileApp/GetCrewAllotteeInfo";
inline const std::string listPath = "/KDXMobileAPI/api/subscriptions/getsubscriptions";
inline const std::string periodsPath = "/KDXMobileAPI/api/subscriptions/getlockinperiod";
inline const std::string plansPath = "/KDXMobileAPI/api/subscriptions/getloadplan";
inline const std::string checkPath = "/QuorlinVRDSWebAPI/API/MobileApp/GetAllotteeWithSim";

inline const std::string contacts =
    "<People><Person><KinControlID>20031</KinControlID><FullName>MARIA R DELA CRUZ</FullName></Person>"
    "<Person><KinControlID>20033</KinControlID><FullName>PEDRO DELA CRUZ</FullName></Person></People>";
inline const std::string periods =
    "<Periods><Period><id>11</id><lock_in_period>6 months</lock_in_period></Period>"
    "<Period><id>12</id><lock_in_period>12 months</lock_in_period></Period></Periods>";
inline const std::string plans =
    "<Plans><Plan><id>21</id><load_plan>P499</load_plan></Plan><Plan><id>22</id><load_plan>P999</load_plan></Plan>"
    "<Plan><id>23</id><load_plan>P1499</load_plan></Plan></Plans>";
inline const std::string eligible =
    "<AllotteeWithSim><KinControlID>20031</KinControlID><FullName>MARIA</FullName>"
    "<sim_number>09281234567</sim_number></AllotteeWithSim>";
inline const std::string noSim =
    "<AllotteeWithSim><KinControlID>20033</KinControlID><Reason>No SIM</Reason></AllotteeWithSim>";

class SubscriptionFormFixture : public ScreenFixture<SubscriptionsScreen> {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Globals::controlID = "10021";
        Globals::isCrew = "1";
        // The Velmora Team contact comes first in the directory; it must never be offered.
        Globals::executeSQL("INSERT INTO contact_list (control_id, name) VALUES ('100', 'Velmora Team')");
        server.answer(contactsPath, 200, contacts);
        server.answer(listPath, 200, "<Subscriptions/>");
        server.answer(periodsPath, 200, periods);
        server.answer(plansPath, 200, plans);
        server.answer(checkPath, 200, eligible);
    }

    // The screen, then the wizard with step 1 loaded.
    void openWizard()
    {
        open();
        screen->subscribe();
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
        ASSERT_NE(form(), nullptr);
    }
    SubscriptionForm* form() const { return screen->newForm(); }
    SubscriptionDetailsForm& details() const { return dynamic_cast<SubscriptionDetailsForm&>(*form()->page()); }
    // The wizard turned to a later step, as a proceed would turn it.
    template <class Step>
    Step& openStep(int page)
    {
        openWizard();
        form()->changePage(page);
        waitForRequests();
        shell->frames(1);
        return dynamic_cast<Step&>(*form()->page());
    }
    std::string field(std::string_view name) const { return form()->field(name); }
    static std::vector<int> looks(const SubscriptionDetailsForm::Rows& rows)
    {
        std::vector<int> out;
        for (const auto& row : rows) out.push_back(row->currentLook());
        return out;
    }
    void press(platform::Element& element)
    {
        element.emit(platform::EventType::Press, true);
        shell->frames(1);
    }
    // A quick tap without hit testing, for parts scrolled out of the page's view.
    void quickTap(platform::Element& element)
    {
        element.emit(platform::EventType::Press, true);
        element.emit(platform::EventType::Release, true);
        shell->frames(1);
    }
    void answerYes() { pressButton("btnOption1"); }
    void okDialog()
    {
        if (dialog->isActive()) pressButton("btnOk");
    }
    void tapAndSettle(const platform::Element& element)
    {
        shell->tap(element);
        ASSERT_TRUE(waitForRequests());
        shell->frames(1);
    }
};

}  // namespace testsupport
