#pragma once
// The crew member's document checklist: seven values about the crew member in the summary
// panel, and one row per document (name, type, expiry or "N/A", status) in the list below.

#include "ui/screens/RecordScreen.h"

#include <memory>
#include <string>

class DocumentChecklistScreen : public RecordScreen {
public:
    static constexpr const char* layoutName = "DocumentChecklistScreen";
    static const Records documentRecords;

    DocumentChecklistScreen();
    // A screen from the layout, not yet set up: that happens when it is added to the display.
    static std::shared_ptr<DocumentChecklistScreen> make();

    void loadDocumentChecklistDetails() { loadDetails(); }

protected:
    std::string rowText(const AnswerNode& document) const override;
};
