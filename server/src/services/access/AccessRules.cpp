/*
 * Builds the table that says who may call each operation and whom its parameters may name. Small
 * helpers turn an operation into a full path and a path into an open or guarded rule; build()
 * lists the rules and all() hands out the one finished table. SessionGuard indexes it by route and
 * applies it to requests. Its requireRulesFor() rejects a route without a rule and a rule without
 * a route, so the table and the registered routes must change together.
 */
#include "services/access/AccessRules.h"

#include "services/api/ServicePaths.h"

namespace velmora {

namespace {

std::string vrds(std::string_view operation)
{
    return ServicePaths::under(ServicePaths::kCrewRecords, operation);
}

std::string kdx(std::string_view path)
{
    return ServicePaths::under(ServicePaths::kContent, path);
}

// The empty parameter list loses nothing: the guard returns on an open rule before it looks at
// session or parameters.
AccessRule open(std::string path)
{
    return AccessRule{std::move(path), true, {}};
}

// Without parameters the rule asks only for a live session, so whoever is signed in may call the
// operation.
AccessRule guarded(std::string path, std::vector<ParameterRule> parameters = {})
{
    return AccessRule{std::move(path), false, std::move(parameters), false};
}

// With the last flag set, SessionGuard::check() lets the request through unexamined. The
// operation's handler must call checkWithin() itself, or neither the session nor the parameters
// are checked.
AccessRule guardedInOperation(std::string path, std::vector<ParameterRule> parameters)
{
    return AccessRule{std::move(path), false, std::move(parameters), true};
}

const ParameterRule kOwnSim{"simsource", Names::SimNumber, Allows::Self};
// The value is a subscription id, not a person. The guard looks the subscription up and compares
// the control id stored with it to the session's.
const ParameterRule kOwnApplication{"id", Names::Application, Allows::Self};

std::vector<AccessRule> build()
{
    // Where a rule lists several parameters, each one present must pass, and an absent one is
    // skipped. For pushmessage, the person 5001 may send only as 5001 and only to someone linked
    // to them; naming 5001 as the recipient is refused, since Relation leaves out oneself.
    std::vector<AccessRule> rules = {
        // Sign-in itself, the policy shown before it, the pictures and the public feeds.
        open(vrds("GetUsernamePassword")),
        open(vrds("GetValidateSimCardWithCode")),
        open(vrds("MobileAppResendCode")),
        open(kdx("API/system/getPrivacyPolicy")),
        open("/images/"),
        open(kdx("api/greetings/getall")),
        open(kdx("api/news/getall")),
        open(kdx("api/promotions/getall")),
        open(kdx("api/careers/getall")),
        open(kdx("api/links/getall")),
        open(kdx("API/help/getAll")),
        open(kdx("api/mercavo/getall")),
        open(kdx("api/subscriptions/getlockinperiod")),
        open(kdx("api/subscriptions/getloadplan")),
        open(kdx("api/subscriptions/gethandsets")),

        guarded(vrds("GetValidatePIN"), {kOwnSim}),
        guarded(vrds("UpdatePIN"), {kOwnSim}),
        // The crew member looks up an allottee before subscribing them.
        guarded(vrds("GetAllotteeWithSim"), {{"kin_control_id", Names::ControlId, Allows::SelfOrRelation}}),
        // A crew member asks with controlID, an allottee with kinControlID: each for themselves.
        guarded(vrds("GetCrewAllotteeInfo"),
                {{"controlID", Names::ControlId, Allows::Self}, {"kinControlID", Names::ControlId, Allows::Self}}),
        guarded(ServicePaths::under(ServicePaths::kReload, "VerifyLoadRequest"),
                {{"srcMobileNumbers", Names::SimNumber, Allows::Self}}),

        guarded(kdx("api/modules/getmodules")),
        guardedInOperation(kdx("api/system/checkupdates"), {{"recipient_control_id", Names::ControlId, Allows::Self}}),
        guarded(kdx("api/messenger/pushmessage"), {{"sender_control_id", Names::ControlId, Allows::Self},
                                                   {"recipient_control_id", Names::ControlId, Allows::Relation}}),
        guardedInOperation(kdx("api/messenger/popmessage"), {{"recipient_control_id", Names::ControlId, Allows::Self}}),
        guarded(kdx("api/messenger/getfleetmessage"), {{"responded_by", Names::ControlId, Allows::Self}}),
        guarded(kdx("api/messenger/RespondToFleetMessage"), {{"responded_by", Names::ControlId, Allows::Self}}),
        guarded(kdx("api/subscriptions/getsubscriptions"), {{"control_id", Names::ControlId, Allows::Self}}),
        guarded(kdx("api/subscriptions/subscribe"), {{"control_id", Names::ControlId, Allows::Self},
                                                     {"subscriber_id", Names::ControlId, Allows::Relation},
                                                     {"fund_source_id", Names::ControlId, Allows::Relation}}),
        guarded(kdx("api/subscriptions/UploadSalaryCertificate"), {kOwnApplication}),
        guarded(kdx("api/subscriptions/UploadLatestContract"), {kOwnApplication}),
        guarded(kdx("api/subscriptions/CashOutPayment"), {kOwnApplication}),
    };
    // The crew records, each asked for by the person's own SIM number.
    for (std::string_view record : {"GetPayrollInfo", "GetAllotmentInfo", "GetPDOS", "GetPEME", "GetFinalBriefInfo",
                                    "GetJoinInfo", "GetDocumentCrewInfo", "GetDocumentList", "GetTravelInfo",
                                    "GetTravelInfoList", "GetUSVISABrf", "GetUSVISAInt", "GetMonthlyLoadTrans"})
        rules.push_back(guarded(vrds(record), {kOwnSim}));
    return rules;
}

}  // namespace

// Built on the first call, which C++ makes safe across threads, and constant from then on.
// SessionGuard keeps pointers to the elements, so the vector must not be changed or rebuilt while
// the server runs.
const std::vector<AccessRule>& AccessRules::all()
{
    static const std::vector<AccessRule> rules = build();
    return rules;
}

}  // namespace velmora
