/*
 * Imports monthly payslips or allotments from a CSV file in three steps: upload, preview and
 * confirm. The preview sorts the rows into accepted and refused ones and writes the CSV text, kind
 * and month into the confirmation form. Confirming sends them back, and the same check runs again
 * before anything is imported. These pages therefore keep no upload between the two requests.
 * Viewers can open the start page, but both later steps need the Operator role.
 */
#include "console/RecordsPages.h"

#include "services/agency/DeskError.h"

namespace velmora {

namespace {

// Only the exact word "allotments" selects allotments; a missing or unknown kind counts as
// payslips.
RecordKind kindOf(const QueryParams& form)
{
    return form.value("kind") == "allotments" ? RecordKind::Allotments : RecordKind::Payslips;
}

// Gives the form value that kindOf reads back, so the two must change together: "allotments"
// written into the preview's hidden field has to come back as Allotments.
std::string kindName(RecordKind kind)
{
    return kind == RecordKind::Payslips ? "payslips" : "allotments";
}

std::string kindTitle(RecordKind kind)
{
    return kind == RecordKind::Payslips ? "Payslips" : "Allotments";
}

// Flattens a record into one line for the preview, leaving out the title. Fields a = 1 and b = 2
// become "a: 1; b: 2", with the separator added only once there is text before it.
std::string recordText(const Fields& record)
{
    std::string out;
    for (const auto& [name, value] : record.items())
        if (name != "title") out += (out.empty() ? "" : "; ") + name + ": " + value;
    return out;
}

}  // namespace

RecordsPages::RecordsPages(ConsoleContext& context) : context_(context), import_(context.services), actions_(context) {}

void RecordsPages::addRoutes()
{
    context_.routes.page("/records", StaffRole::Viewer, [this](const StaffRequest& request) { return start(request); });
    // The preview is registered as an action although it imports nothing, because the file arrives
    // in a posted form.
    context_.routes.action("/records/preview", StaffRole::Operator,
                           [this](const StaffRequest& request) { return preview(request); });
    context_.routes.action("/records/confirm", StaffRole::Operator,
                           [this](const StaffRequest& request) { return confirm(request); });
}

Response RecordsPages::start(const StaffRequest& request) const
{
    std::string content =
        "<p>Import the payslips of crew members or the allotments of allottees of one month from a CSV file, one "
        "row per person. The preview names every row it refuses and why; nothing is imported until you confirm.</p>";
    // The form tag is written by hand since a file upload needs the multipart encoding. That is
    // why the form token has to be added here as a hidden field.
    if (request.staff.role >= StaffRole::Operator)
        content +=
            "<form method=\"post\" action=\"/records/preview\" enctype=\"multipart/form-data\" class=\"stack\">" +
            HtmlPage::hidden("csrf", request.formToken) +
            HtmlPage::select("Records", "kind",
                             {{"payslips", "Payslips (crew members)"}, {"allotments", "Allotments (allottees)"}}) +
            HtmlPage::input("Month (YYYY-MM)", "month", {}, "text",
                            "required pattern=\"[0-9]{4}-[0-9]{2}\" placeholder=\"2025-05\"") +
            HtmlPage::input("CSV file", "file", {}, "file", "required accept=\".csv,text/csv\"") +
            HtmlPage::button("Preview") + "</form>";
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Records import", "/records"), content));
}

std::string RecordsPages::previewTables(const ImportPreview& preview) const
{
    // A nonzero replacesEntry means the person already has a record for the month, which the
    // import would replace; the last column tells staff so before they confirm.
    std::vector<std::vector<std::string>> accepted;
    for (const auto& row : preview.accepted)
        accepted.push_back({std::to_string(row.row), HtmlPage::escape(row.controlId), HtmlPage::escape(row.name),
                            HtmlPage::escape(recordText(row.record)),
                            row.replacesEntry != 0 ? "replaces the record of this month" : "new for this person"});
    std::vector<std::vector<std::string>> refused;
    for (const auto& row : preview.refused)
        refused.push_back({std::to_string(row.row), HtmlPage::escape(row.controlId), HtmlPage::escape(row.reason)});
    // Refused rows come first, with their count, so that they are noticed before the import button
    // further down.
    std::string out = "<h2>Refused rows (" + std::to_string(preview.refused.size()) + ")</h2>" +
                      HtmlPage::table("Rows that will not be imported, and why", {"Row", "Control id", "Reason"},
                                      refused, "Every row can be imported.");
    out += "<h2>Rows to import (" + std::to_string(preview.accepted.size()) + ")</h2>" +
           HtmlPage::table("Rows that will be imported", {"Row", "Control id", "Name", "Record", "Month"}, accepted,
                           "No row can be imported.");
    // Names the columns that were not used, so a misspelt heading shows up here rather than as
    // missing data later.
    if (!preview.ignoredColumns.empty()) {
        std::string ignored;
        for (const auto& column : preview.ignoredColumns) ignored += (ignored.empty() ? "" : ", ") + column;
        out += "<p>Columns ignored: " + HtmlPage::escape(ignored) + ".</p>";
    }
    return out;
}

Response RecordsPages::preview(const StaffRequest& request) const
{
    // A post without a multipart body holds no file, and the pointer must not be used below, so
    // this check comes first.
    if (!request.multipart) return context_.routes.seeOther("/records", "Choose a CSV file to preview.", true);
    const RecordKind kind = kindOf(request.form);
    ImportPreview result;
    // A refusal of the whole file, as opposed to single rows, arrives as a DeskError and sends
    // staff back to the start page with the reason.
    try {
        result = import_.preview(kind, request.form.value("month"), request.multipart->requireFile("file").data);
    } catch (const DeskError& refused) {
        return context_.routes.seeOther("/records", refused.what(), true);
    }
    std::string content = "<p>" + kindTitle(kind) + " of " + HtmlPage::escape(result.period) +
                          ". Nothing has been imported yet.</p>" + previewTables(result);
    // With no accepted row there is nothing to confirm, so only the tables and the link back
    // appear.
    if (!result.accepted.empty())
        content += HtmlPage::form(
            "/records/confirm", request.formToken,
            HtmlPage::hidden("kind", kindName(kind)) + HtmlPage::hidden("month", result.month) +
                "<textarea name=\"csv\" hidden>" + HtmlPage::escape(result.csv) + "</textarea>" +
                HtmlPage::confirmBox("Import the " + std::to_string(result.accepted.size()) + " rows above") +
                HtmlPage::button("Import"));
    content += "<p>" + HtmlPage::link("/records", "Start again with another file") + "</p>";
    return ConsoleRoutes::html(200, HtmlPage::document(request.frame("Import preview", "/records"), content));
}

Response RecordsPages::confirm(const StaffRequest& request)
{
    return actions_.run(
        request, "/records", "records.import",
        [&] {
            // The accepted rows are worked out afresh from the posted text instead of being taken
            // from the form, so they reflect the records as they stand now, not as they stood at
            // the preview.
            return import_.confirm(
                import_.preview(kindOf(request.form), request.form.value("month"), request.form.value("csv")));
        },
        true);
}

}  // namespace velmora
