#pragma once
// The six crew-record queries that end in a dialog instead of a screen: payslip and allotment
// behind the PIN prompt, PDOS, PEME, final briefing and joining information at once. Each
// asks the crew-records service for one small record of the user, shows it as a summary in
// the dialog box and keeps the answer in the cache store; when the server cannot be reached
// the user is offered that stored copy, dated.
//
//   CrewRecordQuery::start(CrewRecordQuery::Kind::Payslip);   // the screen dispatch
//
// A query keeps no state of its own: the cache entry is its only lasting effect.

#include <string>
#include <string_view>

class CrewRecordQuery {
public:
    CrewRecordQuery() = delete;

    enum class Kind { Payslip, Allotment, PDOS, PEME, FinalBriefing, JoiningInfo };

    static constexpr const char* payslipPinText = "Please enter your 4-digit pin to view your payslip";
    static constexpr const char* allotmentPinText = "Please enter your 4-digit PIN code to view your allotment info";
    static constexpr const char* offlinePrefix = "Showing data as of ";

    // What one query sends, shows and keeps. Title and message are patterns: {Name} stands for
    // the text of the answer's child of that name, {n} for its n-th child (first = 1); "\n"
    // breaks a line and "\n\n" leaves an empty line between two.
    struct Definition {
        std::string_view path;  // under VRDSAPIURL
        const char* pinText;    // nullptr: the request goes out at once
        const char* loadingMessage;
        const char* cacheEntry;
        const char* title;
        const char* message;
        const char* cachedMessage;  // the stored copy's message (PEME reads it by position)
        const char* name;           // the title of the no-data and no-copy messages
        const char* noData;
        const char* offer;  // the untitled question offering the stored copy
        const char* noCopy;
    };

    static const Definition& definition(Kind kind);

    // The PIN prompt first where the query has one, then the request; returns at once.
    static void start(Kind kind);
    // The request step alone: sends the query and shows what comes back.
    static void fetch(Kind kind);

private:
    static void onAnswer(const Definition& query, const std::string& answer);
    static void onFailure(const Definition& query);
    static void showStoredCopy(const Definition& query);
};
