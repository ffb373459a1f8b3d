/*
 * Prepares, before each test, a service context over the engine's store, with known settings, a
 * clock the test moves and a recording SMS sender, then adds two related people through the
 * accounts service. A derived fixture calls this SetUp first and checks for a skip before it
 * touches context(). Tests then drive the services directly with requests built by request().
 */
#pragma once

#include "http/QueryParams.h"
#include "http/Request.h"
#include "security/PasswordHasher.h"
#include "services/ServiceContext.h"
#include "services/access/Accounts.h"
#include "support/EngineFixture.h"
#include "support/ManualClock.h"
#include "support/RecordingSms.h"

#include <memory>
#include <string>

namespace velmora::test {

// A store of the test's engine with what the services need around it, and a crew member
// (10021, SIM 09171234567) with his wife (20031, SIM 09181112233), both able to sign in.
class DeskFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped()) return;
        ServerSettings settings;
        settings.defaultPin = "1234";
        settings.uploadsDir = folder() / "uploads";
        settings.imagesDir = folder() / "images";
        context_ = std::make_unique<ServiceContext>(ServiceContext{store(), clock_, sms_, hasher_, settings});
        addPerson("10021", "09171234567", UserType::Crew, "JUAN", "DELA CRUZ", "5678");
        addPerson("20031", "09181112233", UserType::Allottee, "MARIA", "DELA CRUZ", "");
        store().addRelation(Relation{"10021", "20031", "SPOUSE"});
    }

    // Crew are put in FLT1 with status ONBOARD; others get neither. With a SIM, 10021 becomes
    // "user10021" with password "secret1"; an empty SIM leaves both empty.
    void addPerson(const std::string& controlId, const std::string& sim, UserType type, const std::string& first,
                   const std::string& last, const std::string& pin)
    {
        User user;
        user.controlId = controlId;
        user.username = sim.empty() ? "" : "user" + controlId;
        user.simNumber = sim;
        user.type = type;
        user.firstName = first;
        user.lastName = last;
        user.fleetCode = type == UserType::Crew ? "FLT1" : "";
        user.statusCode = type == UserType::Crew ? "ONBOARD" : "";
        Accounts(store(), hasher_, "1234").add(user, user.username.empty() ? "" : "secret1", pin);
    }

    // A request as the router hands it to a handler.
    static Request request(const std::string& query)
    {
        Request r;
        r.method = "GET";
        r.query = query;
        // Raw query and parsed parameters come from the same text, so they cannot disagree.
        r.params = QueryParams::parse(query);
        return r;
    }

    // Valid only after a SetUp that was not skipped.
    ServiceContext& context() { return *context_; }

    ManualClock clock_;
    RecordingSms sms_;
    PasswordHasher hasher_{PasswordHasher::Cost::Minimal};
    // Declared last, so it is destroyed before the clock, SMS sender and hasher it was built from.
    std::unique_ptr<ServiceContext> context_;
};

}  // namespace velmora::test
