#pragma once

#include "http/Request.h"
#include "http/Response.h"
#include "services/ServiceContext.h"

#include <string_view>

namespace velmora {

class Router;

// The record queries of the crew-records service (payslip, allotment, PDOS, PEME, briefing,
// joining, documents, travel, US visa, load transactions) and the family look-ups.
class CrewRecordsService {
public:
    explicit CrewRecordsService(ServiceContext& context);
    void addRoutes(Router& router);

    Response record(std::string_view operation, bool pinGuarded, const Request& request);
    Response allotteeWithSim(const Request& request);
    Response crewAllotteeInfo(const Request& request);

private:
    ServiceContext& context_;
};

}  // namespace velmora
