// When each feed shows its stored list and its notice: promotions and careers show the stored
// list at once and the notice when the request fails; links show the stored list only when
// the request fails, silently. An answer that does not read as XML never replaces the stored one.
#include "Globals.h"
#include "TransparentObject.h"
#include "platform/display/TextField.h"
#include "ui/DialogBox.h"
#include "ui/screens/FeedFixture.h"
#include "ui/screens/careers/CareerItem.h"
#include "ui/screens/careers/CareersScreen.h"
#include "ui/screens/links/LinkItem.h"
#include "ui/screens/links/LinksScreen.h"
#include "ui/screens/promotions/PromotionItem.h"
#include "ui/screens/promotions/PromotionsScreen.h"

namespace {

using testsupport::Entry;

enum class Kind { Promotions, Careers, Links };

struct FeedOf {
    const char* path;
    const char* list;
    const char* cacheEntry;
};

FeedOf feedOf(Kind kind)
{
    switch (kind) {
        case Kind::Promotions:
            return {"/KDXMobileAPI/api/promotions/getall", "promotions", PromotionsScreen::cacheEntry};
        case Kind::Careers:
            return {"/KDXMobileAPI/api/careers/getall", "careers", CareersScreen::cacheEntry};
        case Kind::Links:
            return {"/KDXMobileAPI/api/links/getall", "links", LinksScreen::cacheEntry};
    }
    return {};
}

struct Fallback {
    const char* name;
    Kind kind;
    int status;
    bool freshBody;  // the server answers a readable list of three (else "error" / an HTML page)
    bool stored;     // the cache entry holds an earlier list of two
    std::size_t rows;
    const char* firstHeader;
    bool notice;  // promotions and careers only
};

class FeedFallback : public testsupport::FeedFixture, public ::testing::WithParamInterface<Fallback> {
protected:
    std::string header(std::size_t i) const
    {
        switch (GetParam().kind) {
            case Kind::Promotions:
                return feed->item<PromotionItem>(i).txtHeader().text();
            case Kind::Careers:
                return feed->item<CareerItem>(i).txtHeader().text();
            case Kind::Links:
                return feed->item<LinkItem>(i).txtHeader().text();
        }
        return {};
    }
    void open(Kind kind, bool wait)
    {
        if (kind == Kind::Promotions) openFeed<PromotionsScreen>(wait);
        if (kind == Kind::Careers) openFeed<CareersScreen>(wait);
        if (kind == Kind::Links) openFeed<LinksScreen>(wait);
    }
};

const Fallback fallbacks[] = {
    {"PromotionsFresh", Kind::Promotions, 200, true, false, 3, "Fresh 1", false},
    {"PromotionsFreshReplacesStored", Kind::Promotions, 200, true, true, 3, "Fresh 1", false},
    {"PromotionsFailedWithStored", Kind::Promotions, 500, false, true, 2, "Stored 1", true},
    {"PromotionsFailedWithoutStored", Kind::Promotions, 500, false, false, 0, "", true},
    {"PromotionsUnreadableAnswer", Kind::Promotions, 200, false, true, 2, "Stored 1", true},
    {"CareersFreshReplacesStored", Kind::Careers, 200, true, true, 3, "Fresh 1", false},
    {"CareersFailedWithStored", Kind::Careers, 500, false, true, 2, "Stored 1", true},
    {"CareersFailedWithoutStored", Kind::Careers, 500, false, false, 0, "", true},
    {"LinksFreshIgnoresStored", Kind::Links, 200, true, true, 3, "Fresh 1", false},
    {"LinksFailedWithStored", Kind::Links, 500, false, true, 2, "Stored 1", false},
    {"LinksFailedWithoutStored", Kind::Links, 500, false, false, 0, "", false},
    {"LinksUnreadableAnswer", Kind::Links, 200, false, true, 2, "Stored 1", false},
};

std::vector<Entry> entries(const std::string& prefix, int n)
{
    std::vector<Entry> out;
    for (int i = 1; i <= n; ++i) {
        out.push_back({{"title", prefix + " " + std::to_string(i)},
                       {"entry_date", "2025-06-0" + std::to_string(i) + "T08:00:00"},
                       {"description", "Text"},
                       {"link", "https://example.org/" + std::to_string(i)}});
    }
    return out;
}

TEST_P(FeedFallback, ShowsTheRightListAndNotice)
{
    const Fallback& f = GetParam();
    const FeedOf of = feedOf(f.kind);
    const std::string storedAnswer = answerOf(of.list, entries("Stored", 2));
    if (f.stored) Globals::saveFile(of.cacheEntry, storedAnswer);
    const std::string fresh = answerOf(of.list, entries("Fresh", 3));
    server.answer(of.path, f.status, f.freshBody ? fresh : f.status == 200 ? "<html><body>Bad gateway" : "error");

    open(f.kind, false);
    // The cache-first feeds show the stored list before the answer comes; links wait for it.
    const bool cacheFirst = f.kind != Kind::Links;
    EXPECT_EQ(feed->items().size(), f.stored && cacheFirst ? 2u : 0u);
    waitForRequests();

    ASSERT_EQ(feed->items().size(), f.rows);
    if (f.rows > 0) {
        EXPECT_EQ(header(0), f.firstHeader);
    }
    for (std::size_t i = 0; i < f.rows; ++i) EXPECT_EQ(feed->items()[i]->parent(), &feed->itemHolder());
    if (f.kind == Kind::Careers && f.rows > 0) {
        EXPECT_EQ(feed->item<CareerItem>(0).txtDate().text(), "2025-06-01");  // cut at "T", cached or fresh
    }
    if (feed->noDataError()) {
        EXPECT_EQ(feed->noDataError()->visible(), f.notice);
    } else {
        EXPECT_FALSE(f.notice);
    }
    EXPECT_EQ(Globals::readFile(of.cacheEntry), f.freshBody ? fresh : f.stored ? storedAnswer : "");
    EXPECT_FALSE(dialog->isActive());  // never a dialog
}

INSTANTIATE_TEST_SUITE_P(Answers, FeedFallback, ::testing::ValuesIn(fallbacks),
                         [](const ::testing::TestParamInfo<Fallback>& p) { return std::string(p.param.name); });

}  // namespace
