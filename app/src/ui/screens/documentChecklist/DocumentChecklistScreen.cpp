/*
 * Supplies what RecordScreen leaves open for the document checklist: the description of its two
 * requests, texts and parts, and the text of a row. The requests, the stored copies and the list
 * itself are handled in the base class.
 */
#include "ui/screens/documentChecklist/DocumentChecklistScreen.h"

#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"

// RecordScreen keeps a reference to this description, not a copy, so it must outlive every screen;
// a static member does.
const RecordScreen::Records DocumentChecklistScreen::documentRecords = {
    .summaryPath = CrewRecordsApi::GetDocumentCrewInfo,
    .listPath = CrewRecordsApi::GetDocumentList,
    .summaryLoading = "Loading Document checklist...",
    .listLoading = "Loading document checklist..",
    .summaryEntry = "cache/DocumentChecklistSummary",
    .listEntry = "cache/DocumentChecklistDetails",
    .offer = "Unable to connect to Corvalen servers. Would you like to view last Document data?",
    .listFailure = "Unable to Document checklist details. Please check your connection and try again",
    .summaryPanel = "documentChecklistSummary",
    .summaryText = "txtDocumentChecklistSummary",
    .itemLayout = "DocumentChecklistItem",
    .summaryValues = 7,
};

DocumentChecklistScreen::DocumentChecklistScreen() : RecordScreen(documentRecords) {}

std::shared_ptr<DocumentChecklistScreen> DocumentChecklistScreen::make()
{
    return platform::LayoutLibrary::instance().create<DocumentChecklistScreen>(layoutName);
}

// Children by position: 1 the name, 0 the type, 3 the expiry, 4 the status; 2 (the number)
// is not shown.
std::string DocumentChecklistScreen::rowText(const AnswerNode& document) const
{
    // A row has four lines even without an expiry: children "ID", "Passport", "123", "", "Valid"
    // read as Passport, ID, N/A, Valid.
    const std::string expiry = document.at(3).text();
    return document.at(1).text() + "\n" + document.at(0).text() + "\n" + (expiry.empty() ? "N/A" : expiry) + "\n" +
           document.at(4).text();
}
