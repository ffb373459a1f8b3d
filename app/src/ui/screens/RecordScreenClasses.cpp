/*
 * Registers one factory per layout name with LayoutLibrary, so that creating a layout by that name
 * can yield the matching screen class, built without arguments.
 */
#include "ui/screens/RecordScreenClasses.h"

#include "platform/display/LayoutLibrary.h"
#include "ui/screens/documentChecklist/DocumentChecklistScreen.h"
#include "ui/screens/travelInfo/TravelInfoScreen.h"
#include "ui/screens/usVisa/USVisaScreen.h"

void registerRecordScreenClasses()
{
    using platform::LayoutLibrary;
    // The name has to equal DocumentChecklistScreen::layoutName, the key its make() hands to
    // create.
    LayoutLibrary::registerClass("DocumentChecklistScreen", [] { return std::make_shared<DocumentChecklistScreen>(); });
    LayoutLibrary::registerClass("TravelInfoScreen", [] { return std::make_shared<TravelInfoScreen>(); });
    LayoutLibrary::registerClass("USVisaScreen", [] { return std::make_shared<USVisaScreen>(); });
}
