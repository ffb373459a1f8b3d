/*
 * Answers a table of record operations through one shared handler, record, and two family look-ups
 * through handlers of their own. record finds the person by SIM number, asks for a recent PIN
 * where the table says so, and has Collections turn the stored entries into XML. The look-ups
 * start from control ids, follow the crew and kin relations in the store, and write their XML
 * themselves.
 */
#include "services/api/CrewRecordsService.h"

#include "http/HttpError.h"
#include "http/Router.h"
#include "http/XmlWriter.h"
#include "security/Clock.h"
#include "services/api/ServicePaths.h"
#include "services/rules/Collections.h"
#include "services/rules/People.h"

#include <array>

namespace velmora {

namespace {

struct RecordOperation {
    std::string_view name;
    bool pinGuarded;  // the app asks for the PIN first; so does the server
};

// Each name serves three times: as the end of the route's path, as the key of the collection's
// spec and as the collection read from the store. Changing one here therefore needs the other two
// changed with it.
constexpr std::array kRecordOperations = {
    RecordOperation{"GetPayrollInfo", true},
    RecordOperation{"GetAllotmentInfo", true},
    RecordOperation{"GetPDOS", false},
    RecordOperation{"GetPEME", false},
    RecordOperation{"GetFinalBriefInfo", false},
    RecordOperation{"GetJoinInfo", false},
    RecordOperation{"GetDocumentCrewInfo", false},
    RecordOperation{"GetDocumentList", false},
    RecordOperation{"GetTravelInfo", false},
    RecordOperation{"GetTravelInfoList", false},
    RecordOperation{"GetUSVISABrf", false},
    RecordOperation{"GetUSVISAInt", false},
    RecordOperation{"GetMonthlyLoadTrans", false},
};

// One person record of the family look-up; the same shape serves crew and allottee callers.
void writePerson(XmlWriter& xml, const std::string& relation, const User& crew, const User* kin)
{
    // A null kin means the crew member's own record: KinControlID is empty and FullName is the
    // crew member's. With a kin, those two are the kin's, while ControlID and the three Crew names
    // still come from the crew member.
    xml.open("Person")
        .element("Relation", relation)
        .element("ControlID", crew.controlId)
        .element("KinControlID", kin ? kin->controlId : std::string())
        .element("FullName", kin ? kin->fullName() : crew.fullName())
        .element("CrewFirstName", crew.firstName)
        .element("CrewMiddleName", crew.middleName)
        .element("CrewLastName", crew.lastName)
        .close();
}

}  // namespace

CrewRecordsService::CrewRecordsService(ServiceContext& context) : context_(context) {}

void CrewRecordsService::addRoutes(Router& router)
{
    for (const auto& operation : kRecordOperations) {
        router.add("GET", ServicePaths::under(ServicePaths::kCrewRecords, operation.name),
                   [this, operation](const Request& r) { return record(operation.name, operation.pinGuarded, r); });
    }
    router.add("GET", ServicePaths::under(ServicePaths::kCrewRecords, "GetAllotteeWithSim"),
               [this](const Request& r) { return allotteeWithSim(r); });
    router.add("GET", ServicePaths::under(ServicePaths::kCrewRecords, "GetCrewAllotteeInfo"),
               [this](const Request& r) { return crewAllotteeInfo(r); });
}

Response CrewRecordsService::record(std::string_view operation, bool pinGuarded, const Request& request)
{
    const User user = People::bySim(context_.store, request.params.require("simsource"));
    // Comes before the entries are read, so a refused PIN check ends the request with no record
    // fetched.
    if (pinGuarded) People::requireRecentPin(user, context_.clock.now());
    const auto& spec = Collections::get(operation);
    // A spec without an item name is answered from a single entry; one with an item name is a
    // list, cut at 500.
    const std::int64_t limit = spec.item.empty() ? 1 : 500;
    return Response::xml(Collections::answer(
        spec, context_.store.entries(std::string(operation), user.controlId, spec.order, 0, limit)));
}

Response CrewRecordsService::allotteeWithSim(const Request& request)
{
    const User kin = People::byControlId(context_.store, request.params.require("kin_control_id"));
    const auto relation = context_.store.relationOfKin(kin.controlId);
    // A person of another type and an allottee without a relation get the same 404. The check also
    // makes the later use of relation valid.
    if (kin.type != UserType::Allottee || !relation) throw HttpError(404, "not an allottee");
    XmlWriter xml("AllotteeWithSim");
    // This is the first child in both answers: with Reason the app counts two, with the name, SIM
    // number and relation it counts four.
    xml.element("KinControlID", kin.controlId);
    // Fewer than three children tells the app the allottee cannot be subscribed.
    if (kin.simNumber.empty())
        return Response::xml(xml.element("Reason", "No SIM number is on record for this allottee").finish());
    return Response::xml(xml.element("FullName", kin.fullName())
                             .element("sim_number", kin.simNumber)
                             .element("Relation", relation->relation)
                             .finish());
}

Response CrewRecordsService::crewAllotteeInfo(const Request& request)
{
    const std::string crewId = request.params.value("controlID");
    const std::string kinId = request.params.value("kinControlID");
    // Equal emptiness means both or neither were given, and both cases are refused. With only
    // controlID the test is false == true, so the request goes on.
    if (crewId.empty() == kinId.empty()) throw HttpError(400, "give either controlID or kinControlID");
    XmlWriter xml("CrewAllotteeInfo");
    if (!crewId.empty()) {
        const User crew = People::byControlId(context_.store, crewId);
        // The crew member comes first, as SELF, even when no relation follows.
        writePerson(xml, "SELF", crew, nullptr);
        for (const auto& relation : context_.store.relationsOfCrew(crew.controlId)) {
            // A relation whose kin has no user record is left out rather than failing the whole
            // answer.
            if (const auto kin = context_.store.userByControlId(relation.kinControlId))
                writePerson(xml, relation.relation, crew, &*kin);
        }
        return Response::xml(xml.finish());
    }
    const User kin = People::byControlId(context_.store, kinId);
    const auto relation = context_.store.relationOfKin(kin.controlId);
    // A kin without a relation gets an empty CrewAllotteeInfo here, where allotteeWithSim answers
    // 404.
    if (!relation) return Response::xml(xml.finish());
    const User crew = People::byControlId(context_.store, relation->crewControlId);
    // From the kin's side the answer holds one Person, their own; the crew member's other
    // relations are not listed.
    writePerson(xml, relation->relation, crew, &kin);
    return Response::xml(xml.finish());
}

}  // namespace velmora
