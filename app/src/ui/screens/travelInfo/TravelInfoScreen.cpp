/*
 * Sets up the general RecordScreen for travel records: a constant table supplies the paths, texts,
 * cache entries and layout names, and rowText() turns one list entry into the lines of its row.
 */
#include "ui/screens/travelInfo/TravelInfoScreen.h"

#include "network/CrewRecordsApi.h"
#include "platform/display/LayoutLibrary.h"

#include <iterator>

// Designated initializers must follow the order in which Records declares its members, so keep new
// entries in that order.
const RecordScreen::Records TravelInfoScreen::travelRecords = {
    .summaryPath = CrewRecordsApi::GetTravelInfo,
    .listPath = CrewRecordsApi::GetTravelInfoList,
    .summaryLoading = "Loading travel info...",
    .listLoading = "Loading travel list...",
    .summaryEntry = "cache/TravelInfoSummary",
    .listEntry = "cache/TravelInfoDetails",
    .offer = "Unable to connect to Corvalen servers. Would you like to view last travel info data?",
    .listFailure = "Unable to load travel details. Please check your connection and try again",
    .summaryPanel = "travelInfoSummary",
    .summaryText = "txtTravelInfoSummary",
    .itemLayout = "TravelInfoItem",
    .summaryValues = 4,
};

TravelInfoScreen::TravelInfoScreen() : RecordScreen(travelRecords) {}

std::shared_ptr<TravelInfoScreen> TravelInfoScreen::make()
{
    return platform::LayoutLibrary::instance().create<TravelInfoScreen>(layoutName);
}

// The server's order is status, flight, from, to, time; the row leads with the time.
std::string TravelInfoScreen::rowText(const AnswerNode& entry) const
{
    // Positions in the entry, listed in display order: values A, B, C, D, E come out as E, B, C,
    // D, A.
    constexpr std::size_t order[] = {4, 1, 2, 3, 0};
    std::string text;
    // The line break goes before each line but the first, so the text does not end in an empty
    // line.
    for (std::size_t line = 0; line < std::size(order); ++line)
        text += (line ? "\n" : "") + entry.at(order[line]).text();
    return text;
}
