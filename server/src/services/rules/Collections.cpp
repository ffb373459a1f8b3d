/*
 * Holds the fixed table of collections and writes stored entries as XML in the shape their row
 * gives. Callers look a row up with find or get and pass it to answer, which chooses between a
 * list of elements and a single record by whether the row names an item element. answer does not
 * sort or filter, so the entries must arrive already in the row's order and for the right owner.
 */
#include "services/rules/Collections.h"

#include "http/XmlWriter.h"

#include <stdexcept>

namespace velmora {

namespace {

using Order = EntryOrder;

// Rows fill CollectionSpec by position: name, root, list, item, fields, order, keyField, owned.
// Swapping two of the strings still compiles but changes the answer, and the order of the fields
// is the order they are written in. The rows with an empty item use Newest because answer writes
// just the first entry it is given. The views point at string literals, so they stay valid for the
// whole run.
const std::vector<CollectionSpec> kSpecs = {
    // Content and messaging service.
    {"modules",
     "Modules",
     "",
     "Module",
     {"id", "mobile_app_module", "for_subscriber", "requires_pin"},
     Order::Oldest,
     "id",
     true},
    {"greetings", "GreetingsFeed", "greetings", "greeting", {"id", "content"}, Order::Oldest, "id", false},
    {"news", "NewsFeed", "news", "article", {"title", "entry_date", "body", "image_url"}, Order::Newest, "", false},
    {"promotions",
     "PromotionsFeed",
     "promotions",
     "promotion",
     {"title", "entry_date", "description", "image_url"},
     Order::Newest,
     "",
     false},
    {"careers",
     "CareersFeed",
     "careers",
     "career",
     {"title", "entry_date", "description", "image_url"},
     Order::Newest,
     "",
     false},
    {"links", "LinksFeed", "links", "site", {"title", "link", "image_url"}, Order::Oldest, "", false},
    {"help", "HelpFeed", "Help", "topic", {"title", "entry_date", "body", "image_url"}, Order::Oldest, "", false},
    {"mercavo",
     "MercavoCatalogue",
     "mercavo",
     "product",
     {"description", "price", "link", "image_url"},
     Order::Oldest,
     "",
     true},
    {"privacy_policy", "PrivacyPolicy", "", "", {"content", "version"}, Order::Newest, "", false},
    {"lockin_periods", "LockInPeriods", "", "LockInPeriod", {"id", "lock_in_period"}, Order::Oldest, "id", false},
    {"load_plans", "LoadPlans", "", "LoadPlan", {"id", "load_plan"}, Order::Oldest, "id", false},
    {"handsets", "Handsets", "", "Handset", {"id", "title", "price", "link", "image_url"}, Order::Oldest, "id", true},
    // Crew-records service, one collection per operation, owned by the person's control id.
    {"GetPayrollInfo",
     "PayrollInfo",
     "",
     "",
     {"PayrollDate", "GrossAmount", "DeductionAmount", "NetAmount", "ForexRate"},
     Order::Newest,
     "",
     true},
    {"GetAllotmentInfo",
     "AllotmentInfo",
     "",
     "",
     {"AllotmentPeriod", "AllotteeName", "Amount", "DepositedDate"},
     Order::Newest,
     "",
     true},
    {"GetPDOS", "PDOSInfo", "", "", {"SeminarDate", "SeminarTime", "Venue"}, Order::Newest, "", true},
    {"GetPEME", "PEMEInfo", "", "", {"PEMEMESSAGE", "Clinic", "ExamDate"}, Order::Newest, "", true},
    {"GetFinalBriefInfo", "FinalBriefing", "", "", {"Schedule", "CrewName"}, Order::Newest, "", true},
    {"GetJoinInfo", "JoinInfo", "", "", {"JoinDate", "Port", "Vessel"}, Order::Newest, "", true},
    {"GetDocumentCrewInfo",
     "DocumentCrewInfo",
     "",
     "",
     {"CrewName", "Rank", "Vessel", "Principal", "DocumentStatus", "CompletedDocuments", "LastUpdated"},
     Order::Newest,
     "",
     true},
    {"GetDocumentList",
     "DocumentList",
     "",
     "Document",
     {"DocumentType", "DocumentName", "DocumentNumber", "ExpiryDate", "Status"},
     Order::Oldest,
     "",
     true},
    {"GetTravelInfo",
     "TravelInfo",
     "",
     "",
     {"DepartureDate", "Origin", "Destination", "TravelAgent"},
     Order::Newest,
     "",
     true},
    {"GetTravelInfoList",
     "TravelInfoList",
     "",
     "TravelLeg",
     {"Status", "FlightNumber", "DepartureAirport", "ArrivalAirport", "DepartureTime"},
     Order::Oldest,
     "",
     true},
    {"GetUSVISABrf", "USVisaBriefing", "", "", {"ScheduleDate", "ScheduleTime", "Venue"}, Order::Newest, "", true},
    {"GetUSVISAInt", "USVisaInterview", "", "", {"ScheduleDate", "ScheduleTime", "Venue"}, Order::Newest, "", true},
    {"GetMonthlyLoadTrans",
     "MonthlyLoadTransactions",
     "",
     "Transaction",
     {"TransactionDate", "Amount", "NumberLoaded", "Status"},
     Order::Newest,
     "",
     true},
};

}  // namespace

const std::vector<CollectionSpec>& Collections::all()
{
    return kSpecs;
}

// Names match exactly, case included, and the first row wins if a name is repeated. The pointer
// leads into the constant table, so it stays valid and must not be deleted; an unknown name gives
// nullptr.
const CollectionSpec* Collections::find(std::string_view name)
{
    for (const auto& spec : kSpecs) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

const CollectionSpec& Collections::get(std::string_view name)
{
    // For callers that treat an unknown name as an error; those that expect one should use find
    // and test for nullptr.
    if (const auto* spec = find(name)) return *spec;
    throw std::out_of_range("no collection named " + std::string(name));
}

// Two entries for greetings give GreetingsFeed, greetings inside it, and two greeting elements,
// each with id and content. Three entries for GetJoinInfo give JoinInfo with the JoinDate, Port
// and Vessel of the first entry directly under it. With no entries, just the root and any list
// element are written.
std::string Collections::answer(const CollectionSpec& spec, const std::vector<Entry>& entries)
{
    XmlWriter xml(spec.root);
    if (!spec.list.empty()) xml.open(spec.list);
    for (const auto& entry : entries) {
        if (!spec.item.empty()) xml.open(spec.item);
        // The row's fields drive the output, not the entry's, so a stored field that the row does
        // not name stays out of the answer.
        for (auto field : spec.fields) xml.element(field, entry.fields.get(field));
        // This must come before the close: a single record opened no element of its own, so
        // closing here would end an outer one.
        if (spec.item.empty()) break;
        xml.close();
    }
    // The list element, if one was opened, is left for finish to close along with the root.
    return xml.finish();
}

}  // namespace velmora
