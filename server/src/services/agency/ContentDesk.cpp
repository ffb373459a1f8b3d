/*
 * Runs the staff's work on the app's feeds from one table of shapes, so the same code serves news,
 * links and greetings without a branch for each. A draft passes through filled, which checks its
 * parts and stores its picture, and the resulting fields go to the store as an entry. Edit and
 * withdraw open the item first, so an unknown id is refused before anything changes. Each change
 * returns a DeskChange whose wording comes from the shape. Bad input and lost items end in a
 * DeskError.
 */
#include "services/agency/ContentDesk.h"

#include "security/Clock.h"
#include "security/Secrets.h"
#include "services/agency/DeskError.h"
#include "services/agency/DeskText.h"
#include "services/agency/FeedPicture.h"
#include "services/rules/Collections.h"
#include "services/rules/TimeText.h"
#include "services/rules/WholeFile.h"
#include "store/Store.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace velmora {

// Which fields a feed has, and the size its pictures are fitted to (0: none).
struct ContentDesk::Shape {
    // Serves as the store's collection name, the picture's subfolder and the start of the
    // picture's file name.
    std::string_view collection;
    std::string_view word;        // "news item", "link" ... for messages and the audit log
    std::string_view titleField;  // empty: no title
    std::string_view textField;   // empty: no text
    // Read only by write, which stamps entry_date; edit leaves the stored date alone.
    bool dated = false;
    bool link = false;
    // A width of 0 is what storedPicture and filled test, so a feed with pictures needs both sides
    // non-zero.
    unsigned pictureWidth = 0, pictureHeight = 0;
};

namespace {

bool webAddress(std::string_view link)
{
    const bool scheme = link.starts_with("https://") || link.starts_with("http://");
    return scheme && link.find_first_of(" \t\r\n\"<>") == std::string_view::npos && link.size() > link.find("//") + 2;
}

}  // namespace

ContentDesk::ContentDesk(ServiceContext& context) : context_(context) {}

const ContentDesk::Shape& ContentDesk::shapeOf(Feed feed)
{
    // In the order of Feed. Article pictures stand 16:9 at the top of the article; link logos are square.
    static const std::array<Shape, 5> kShapes = {
        Shape{"news", "news item", "title", "body", true, false, 640, 360},
        Shape{"promotions", "promotion", "title", "description", true, false, 640, 360},
        Shape{"careers", "career", "title", "description", true, false, 0, 0},
        Shape{"links", "link", "title", "", false, true, 200, 200},
        Shape{"greetings", "greeting", "", "content", false, false, 0, 0},
    };
    // The enum value is the index, so a new Feed needs its row at the same position; at() throws
    // for a value beyond the table instead of reading past it.
    return kShapes.at(static_cast<std::size_t>(feed));
}

// The view points at a string literal in the static table, so it stays valid after the call.
std::string_view ContentDesk::nameOf(Feed feed)
{
    return shapeOf(feed).collection;
}

std::vector<FeedItem> ContentDesk::list(Feed feed, bool withdrawn) const
{
    const Shape& shape = shapeOf(feed);
    const auto& spec = Collections::get(shape.collection);
    // Only the current items follow the collection's own order.
    const auto order = withdrawn ? EntryOrder::Newest : spec.order;
    std::vector<FeedItem> out;
    for (auto& entry : context_.store.entries(std::string(shape.collection),
                                              withdrawn ? std::string(kWithdrawn) : std::string(), order, 0, 1000))
        out.push_back(FeedItem{entry.id, std::move(entry.fields)});
    return out;
}

FeedItem ContentDesk::open(Feed feed, std::int64_t id) const
{
    const Shape& shape = shapeOf(feed);
    auto entry = context_.store.entryById(std::string(shape.collection), "", id);
    if (!entry) throw DeskError("There is no " + std::string(shape.word) + " " + std::to_string(id) + " in the feed.");
    return FeedItem{entry->id, std::move(entry->fields)};
}

// Returns the path kept in image_url, such as images/news/news-<token>.jpg, while the file itself
// goes under imagesDir/news. Both refusals come before the costly decoding.
std::string ContentDesk::storedPicture(const Shape& shape, std::string_view bytes) const
{
    if (shape.pictureWidth == 0) throw DeskError("A " + std::string(shape.word) + " has no picture.");
    if (context_.settings.imagesDir.empty())
        throw DeskError("The server has no images folder (--images), so it cannot keep pictures.");
    const std::string jpeg = FeedPicture::fitted(bytes, shape.pictureWidth, shape.pictureHeight);
    const std::string folder(shape.collection);
    const std::string name = folder + "-" + Secrets::token() + ".jpg";
    WholeFile::write(context_.settings.imagesDir / folder / name, jpeg);
    return "images/" + folder + "/" + name;
}

// Works on a copy of the fields it is given and sets only those the shape names, so an entry_date
// or a greeting's id already in them survives.
Fields ContentDesk::filled(const Shape& shape, Fields fields, const ContentDraft& draft) const
{
    if (!shape.titleField.empty())
        fields.set(shape.titleField, DeskText::require(draft.title, "title", kMaxTitleBytes));
    if (!shape.textField.empty()) fields.set(shape.textField, DeskText::require(draft.text, "text", kMaxTextBytes));
    if (shape.link) {
        std::string link = DeskText::require(draft.link, "address", kMaxLinkBytes);
        if (!webAddress(link)) throw DeskError("The address must be a web address starting with https:// or http://.");
        fields.set("link", std::move(link));
    }
    // The picture comes last, so a bad title, text or address throws before a file is written. A
    // new picture wins over dropPicture. With neither, the current image_url stays, and a picture
    // feed's item that has none gets an empty one, so the field is there for the app.
    if (draft.picture)
        fields.set("image_url", storedPicture(shape, *draft.picture));
    else if (draft.dropPicture || (shape.pictureWidth != 0 && !fields.has("image_url")))
        fields.set("image_url", "");
    return fields;
}

std::string ContentDesk::nextGreetingId() const
{
    // The app remembers the ids it has shown: an id is never given twice, withdrawn ones included.
    std::int64_t highest = 0;
    // Both lists are read because withdrawing a greeting must not free its id for another.
    for (const bool withdrawn : {false, true}) {
        for (const auto& item : list(Feed::Greetings, withdrawn)) {
            const std::string id = item.fields.get("id");
            std::int64_t value = 0;
            // An id that does not start with a number leaves value at 0 and so cannot raise the
            // highest.
            std::from_chars(id.data(), id.data() + id.size(), value);
            highest = std::max(highest, value);
        }
    }
    // With ids 3 and 7 in the feed and 9 withdrawn this gives "10"; with no greetings at all it
    // gives "1".
    return std::to_string(highest + 1);
}

// Checks and picture work finish before the transaction opens, so a refused draft never reaches
// the store and no transaction waits on decoding.
DeskChange ContentDesk::write(Feed feed, const ContentDraft& draft)
{
    const Shape& shape = shapeOf(feed);
    Fields fields;
    if (shape.dated) fields.set("entry_date", TimeText::dateTime(context_.clock.now()));
    fields = filled(shape, std::move(fields), draft);
    std::int64_t id = 0;
    // Finding the highest greeting id and adding the entry belong in one transaction; apart, two
    // greetings written at once could get the same id.
    context_.store.inTransaction([&] {
        std::string key;
        if (feed == Feed::Greetings) {
            key = nextGreetingId();
            // The id goes into the fields as well as the entry's key, since nextGreetingId and the
            // app read it from the fields.
            fields.set("id", key);
        }
        id = context_.store.addEntry(std::string(shape.collection), "", Entry{key, fields});
    });
    // Greetings have no title, so the log quotes their text instead.
    const std::string what = shape.titleField.empty() ? fields.get(shape.textField) : fields.get(shape.titleField);
    return DeskChange{std::string(shape.word) + " " + std::to_string(id), "published \"" + what + "\"", id};
}

DeskChange ContentDesk::edit(Feed feed, std::int64_t id, const ContentDraft& draft)
{
    const Shape& shape = shapeOf(feed);
    const FeedItem item = open(feed, id);
    // The key is read back from the stored fields and passed on unchanged; a collection without a
    // key field gets an empty key.
    const auto& keyField = Collections::get(shape.collection).keyField;
    const auto key = keyField.empty() ? std::string() : item.fields.get(keyField);
    // Starting from the stored fields is what keeps the date, the id and a picture the draft does
    // not mention.
    const Fields fields = filled(shape, item.fields, draft);
    // The item can disappear between open and this update, so the result is checked again here.
    if (!context_.store.updateEntry(std::string(shape.collection), id, Entry{key, fields}))
        throw DeskError("The " + std::string(shape.word) + " " + std::to_string(id) + " is gone.");
    // Tests picture before dropPicture, the same precedence as filled, so the log tells what was
    // really done.
    std::string summary = "edited";
    if (draft.picture)
        summary += ", with a new picture";
    else if (draft.dropPicture)
        summary += ", without its picture";
    return DeskChange{std::string(shape.word) + " " + std::to_string(id), summary, id};
}

DeskChange ContentDesk::withdraw(Feed feed, std::int64_t id)
{
    const Shape& shape = shapeOf(feed);
    const FeedItem item = open(feed, id);
    // Fails when someone else withdrew the item after open found it. The item is moved, not
    // deleted, and nextGreetingId still counts it.
    if (!context_.store.moveEntry(std::string(shape.collection), id, "", std::string(kWithdrawn)))
        throw DeskError("The " + std::string(shape.word) + " " + std::to_string(id) + " is withdrawn already.");
    const std::string what =
        shape.titleField.empty() ? item.fields.get(shape.textField) : item.fields.get(shape.titleField);
    return DeskChange{std::string(shape.word) + " " + std::to_string(id), "withdrew \"" + what + "\"", id};
}

}  // namespace velmora
