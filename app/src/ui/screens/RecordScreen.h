#pragma once
// The crew-record screens that show one record of the user and a list under it (the document
// checklist, the travel info): a summary panel at the top, filled from one request, and below
// it a scrolled list of one-field rows, filled from a second request that goes out once the
// summary is in. Both answers are kept in the cache store (empty when crew records may not be
// kept); when the server cannot be reached the user is offered the stored summary, dated, and
// after a "yes" the stored list too if the list request fails as well.
//
// A screen gives its requests, texts and parts in a Records description and says how one
// list entry reads as its row's text.

#include "DisplayObject.h"
#include "network/AnswerReader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ScrollableArea;
class TransparentObject;
namespace platform {
class TextField;
}

class RecordScreen : public DisplayObject {
public:
    static constexpr double stretchLimit = 0.6;
    static constexpr const char* noConnection =
        "Unable to connect to Corvalen servers. Please check your network connection and try again.";

    struct Records {
        std::string_view summaryPath;  // crew-records operations, under VRDSAPIURL
        std::string_view listPath;
        const char* summaryLoading;
        const char* listLoading;
        const char* summaryEntry;  // cache store entries
        const char* listEntry;
        const char* offer;         // the question offering the stored copy
        const char* listFailure;   // the list cannot be had, fresh or stored
        const char* summaryPanel;  // the panel's part name, and its text field's
        const char* summaryText;
        const char* itemLayout;  // the row symbol, with its text field txtInfo
        std::size_t summaryValues;
    };
    // The looks of the summary panel.
    enum PanelLook { Values = 1, Empty = 2 };

    explicit RecordScreen(const Records& records);

    // Sends the list request and builds the rows from what it brings.
    void loadDetails();
    // Removes the rows, last to first.
    void clearItems();

    platform::Symbol& summaryPanel() const { return *panel_; }
    platform::TextField& summaryText() const { return *summaryText_; }
    TransparentObject& rowHolder() const { return *holder_; }
    const std::vector<std::shared_ptr<platform::Symbol>>& items() const { return items_; }
    ScrollableArea* listArea() const { return area_.get(); }
    bool viewCache() const { return viewCache_; }

protected:
    void built() override;
    void onAdded() override;
    void onRemove() override;

    // The row text of one list entry.
    virtual std::string rowText(const AnswerNode& entry) const = 0;

private:
    // The first `count` child elements of the root, by position, one per line.
    static std::string summaryLines(const AnswerNode& root, std::size_t count);

    using Handler = void (RecordScreen::*)(const std::string&);
    // `entry` is the cache store entry that keeps a readable answer.
    void send(std::string_view path, const char* loading, const char* entry, Handler success, Handler failure);
    void onSummary(const std::string& answer);
    void onSummaryFailed(const std::string&);
    void onList(const std::string& answer);
    void onListFailed(const std::string&);
    void showStoredSummary();
    bool fillSummary(const std::string& answer);
    void buildRows(const AnswerReader& list);
    static void store(const char* entry, const std::string& answer);

    const Records& records_;
    platform::Element* backdrop_ = nullptr;
    platform::Symbol* panel_ = nullptr;
    platform::TextField* summaryText_ = nullptr;
    TransparentObject* holder_ = nullptr;
    std::shared_ptr<ScrollableArea> area_;
    std::vector<std::shared_ptr<platform::Symbol>> items_;
    bool viewCache_ = false;
};
