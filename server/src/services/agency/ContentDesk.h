#pragma once

#include "services/ServiceContext.h"
#include "services/agency/DeskChange.h"
#include "store/Fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class Feed { News, Promotions, Careers, Links, Greetings };

// One item of a feed with its fields as the app reads them (title, entry_date, body or
// description, link, image_url; a greeting's id and content).
struct FeedItem {
    std::int64_t id = 0;
    Fields fields;
};

// What the staff write. Only the parts a feed has are used: news, promotions and careers a
// title and a text; links a title and an address; greetings a text.
struct ContentDraft {
    std::string title;
    std::string text;
    std::string link;
    std::optional<std::string> picture;  // a new picture's bytes; nothing keeps the current one
    bool dropPicture = false;
};

// The staff's work on the feeds the app shows. A picture (news, promotions, links) is decoded,
// fitted to the feed's size and stored in the images folder under a new name of ours, so a
// phone's picture cache, keyed by name, never shows an old picture for a new one. Withdrawn
// items leave the feed but stay in the store, and the update counters never fall (docs/server.md).
class ContentDesk {
public:
    static constexpr std::size_t kMaxTitleBytes = 200;
    static constexpr std::size_t kMaxTextBytes = 20000;
    static constexpr std::size_t kMaxLinkBytes = 1000;
    static constexpr std::string_view kWithdrawn = "withdrawn";

    explicit ContentDesk(ServiceContext& context);

    // In the app's order; the withdrawn ones newest first.
    [[nodiscard]] std::vector<FeedItem> list(Feed feed, bool withdrawn = false) const;
    [[nodiscard]] FeedItem open(Feed feed, std::int64_t id) const;

    DeskChange write(Feed feed, const ContentDraft& draft);
    // Keeps the item's place and date.
    DeskChange edit(Feed feed, std::int64_t id, const ContentDraft& draft);
    DeskChange withdraw(Feed feed, std::int64_t id);

    static std::string_view nameOf(Feed feed);

private:
    struct Shape;
    static const Shape& shapeOf(Feed feed);
    [[nodiscard]] Fields filled(const Shape& shape, Fields fields, const ContentDraft& draft) const;
    [[nodiscard]] std::string storedPicture(const Shape& shape, std::string_view bytes) const;
    [[nodiscard]] std::string nextGreetingId() const;

    ServiceContext& context_;
};

}  // namespace velmora
