#pragma once

#include "console/ConsoleContext.h"
#include "console/DeskActions.h"
#include "services/agency/RecordsImport.h"

namespace velmora {

// Payslips and allotments of a month from a CSV file: upload, preview, confirm.
class RecordsPages {
public:
    explicit RecordsPages(ConsoleContext& context);
    void addRoutes();

private:
    Response start(const StaffRequest& request) const;
    Response preview(const StaffRequest& request) const;
    Response confirm(const StaffRequest& request);
    [[nodiscard]] std::string previewTables(const ImportPreview& preview) const;

    ConsoleContext& context_;
    RecordsImport import_;
    DeskActions actions_;
};

}  // namespace velmora
