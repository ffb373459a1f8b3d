/*
 * Keeps the app's shared state in static members and offers the local database, the server calls,
 * and date, text and image helpers on top of it. A single encrypted-by-key database handle sits
 * behind executeSQL and saveFile; initialize opens it and brings the tables up to date, so it has
 * to run before stored data can be read. The cache table serves two purposes: named text entries
 * with a save time, and the markers that record which migrations have run. Requests and picture
 * work are passed on to ServerAccess and ImageCache, with the callbacks moved along. The reset
 * method takes the session, screen and database state back to its starting values.
 */
#include "Globals.h"

#include "ImageCache.h"
#include "Settings.h"
#include "network/AnswerNormaliser.h"
#include "network/AnswerReader.h"
#include "network/ContentApi.h"
#include "network/CrewRecordsApi.h"
#include "network/ServerAccess.h"
#include "platform/Services.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

// These pointers own nothing: reset only nulls them and deletes no component. Code that may run
// before a component exists has to test for null, as Main::handleResize does.
MainContainer* Globals::mainContainer = nullptr;
Sidebar* Globals::sidebar = nullptr;
SoftNumpad* Globals::softNumpad = nullptr;
PinValidator* Globals::pinValidator = nullptr;
DialogBox* Globals::dialogBox = nullptr;
LoadingMessage* Globals::loadingMessage = nullptr;
SoftKeyboard* Globals::softKeyboard = nullptr;
TouchPointer* Globals::touchPointer = nullptr;

// A field added here also belongs in the list that reset walks, or its value survives into the
// next in-process start.
std::string Globals::controlID;
std::string Globals::smsNumber;
std::string Globals::isCrew;
std::string Globals::subscribed;
std::string Globals::fleet_code;
std::string Globals::status_code;
std::string Globals::session_token;

// The width and height stay 0 until Main::handleResize first runs. windowHeight is derived there
// as screenHeight minus topBarHeight, so a later change of topBarHeight shows in it only after
// another resize pass.
double Globals::screenWidth = 0;
double Globals::screenHeight = 0;
double Globals::topBarHeight = 0;
double Globals::windowHeight = 0;
double Globals::scale = 1;
double Globals::keyboardHeight = 0;

std::map<std::string, std::any> Globals::vars;
bool Globals::allowKRDSCache = true;
const std::array<const char*, 12> Globals::monthList = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Globals::APIBASE;
std::string Globals::CMSAPIURL;
std::string Globals::APIURL;
std::string Globals::VRDSAPIURL;
std::string Globals::GETCONTACTDETAILS;

std::string Globals::varText(const std::string& name)
{
    // Looking up with find keeps a read from adding an empty entry, which operator[] would do. The
    // pointer form of any_cast gives null for another type instead of throwing, so a stored const
    // char* also reads as "": text has to be put in as std::string.
    const auto it = vars.find(name);
    if (it == vars.end()) return {};
    if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
    return {};
}

void Globals::setServerRoot(const std::string& root)
{
    // The parts are joined as they are, with no slash added or removed, so the root and the path
    // constants must agree on who supplies it. VRDSAPIURL has to be set before GETCONTACTDETAILS,
    // which is built from it.
    APIBASE = root;
    CMSAPIURL = root;
    APIURL = CMSAPIURL + std::string(ContentApi::BasePath);
    VRDSAPIURL = root + std::string(CrewRecordsApi::BasePath);
    GETCONTACTDETAILS = VRDSAPIURL + std::string(CrewRecordsApi::GetCrewAllotteeInfo);
}

// ---------------------------------------------------------------- database

namespace {

// First forms of the tables; the migrations below add the later columns.
const char* const kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS module_list (ID INTEGER PRIMARY KEY AUTOINCREMENT, module_name TEXT NOT NULL, "
    "for_subscriber INTEGER DEFAULT 0, requires_pin INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS user_info (ID INTEGER PRIMARY KEY AUTOINCREMENT, control_id TEXT NOT NULL, "
    "phone_number TEXT NOT NULL, user_type TEXT NOT NULL, subscribed TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS messages (ID INTEGER PRIMARY KEY AUTOINCREMENT, receiver_cid TEXT NOT NULL, "
    "sender_cid TEXT NOT NULL, datetime DATETIME DEFAULT CURRENT_TIMESTAMP, message TEXT NOT NULL, "
    "datetime_uploaded DATETIME, read INTEGER DEFAULT 1)",
    "CREATE TABLE IF NOT EXISTS contact_list (ID INTEGER PRIMARY KEY AUTOINCREMENT, control_id TEXT NOT NULL, "
    "name TEXT NOT NULL, can_reply INTEGER DEFAULT 1, image_url TEXT)",
    "CREATE TABLE IF NOT EXISTS read_greetings (ID INTEGER)",
    "CREATE TABLE IF NOT EXISTS cache (ID INTEGER, name TEXT, content TEXT, timestamp DATETIME DEFAULT "
    "CURRENT_TIMESTAMP)",
};

// Each migration ends by adding its own marker row to cache. The rows share the name 'Version', so
// calling saveFile with that name would delete them and make the next start repeat the migrations.
const char* const kMigrationVer1[] = {
    "ALTER TABLE user_info ADD COLUMN fleet_code varchar(255)",
    "ALTER TABLE user_info ADD COLUMN status_code varchar(255)",
    "ALTER TABLE messages ADD COLUMN can_reply INTEGER DEFAULT 1",
    "INSERT INTO cache (name, content) VALUES ('Version', 'Ver1')",
};

// The same column is spelled out in kCreateModuleList, because configureModules drops the table
// while this marker stays and the step will not run again.
const char* const kMigrationVer2[] = {
    "ALTER TABLE module_list ADD COLUMN ref_id INTEGER",
    "INSERT INTO cache (name, content) VALUES ('Version', 'Ver2')",
};

const char* const kMigrationVer3[] = {
    "ALTER TABLE user_info ADD COLUMN session_token TEXT",
    "INSERT INTO cache (name, content) VALUES ('Version', 'Ver3')",
};

// Delivery exactly once: the id the app gives each message it writes, the server's id of each
// pulled one (stored at most once), and the mark of an upload the server refused.
const char* const kMigrationVer4[] = {
    "ALTER TABLE messages ADD COLUMN client_id TEXT",
    "ALTER TABLE messages ADD COLUMN server_id TEXT",
    "ALTER TABLE messages ADD COLUMN not_sent INTEGER DEFAULT 0",
    "CREATE UNIQUE INDEX IF NOT EXISTS messages_server_id ON messages (server_id)",
    "INSERT INTO cache (name, content) VALUES ('Version', 'Ver4')",
};

// A thread of thousands opens from its indexes alone: the rows it places, and the unread ones it
// marks read, without reading the messages' text. Made at every start once the columns exist.
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS messages_to ON messages (receiver_cid, datetime, not_sent, datetime_uploaded)",
    "CREATE INDEX IF NOT EXISTS messages_from ON messages (sender_cid, read, receiver_cid, datetime, not_sent, "
    "datetime_uploaded)",
};

// Shared by readFile and fileDatetime, which both take the first row; saveFile keeps one row per
// name by deleting before it inserts.
const char* const kSelectEntry = "SELECT * FROM cache WHERE name = :name";

}  // namespace

Database& Globals::database()
{
    // Built on first use and kept for the life of the process, so closing it leaves an object that
    // a later initialize can open again.
    static Database db;
    return db;
}

bool Globals::initialize()
{
    auto& storage = *platform::services().storage;
    const std::string path = storage.root() + "/" + databaseFileName;
    const auto key = platform::services().keys ? platform::services().keys->databaseKey() : std::nullopt;
    // Without a key from the platform the start of storage ends here, before the database file is
    // opened.
    if (!key) return false;
    if (database().openRekeying(path, *key, Settings::databaseKey()) != Database::OpenResult::Opened) return false;

    for (const char* sql : kCreateTables) executeSQL(sql);
    // Each marker is tested by itself, so row order does not matter. A new database has none and
    // runs all four steps; one holding Ver1 and Ver2 runs only the third and fourth.
    bool ver1 = false, ver2 = false, ver3 = false, ver4 = false;
    for (const auto& row : executeSQL("SELECT * FROM cache WHERE name = 'Version'")) {
        ver1 = ver1 || row["content"] == "Ver1";
        ver2 = ver2 || row["content"] == "Ver2";
        ver3 = ver3 || row["content"] == "Ver3";
        ver4 = ver4 || row["content"] == "Ver4";
    }
    // A step that fails (a column already there) is skipped; the marker is written anyway.
    if (!ver1)
        for (const char* sql : kMigrationVer1) executeSQL(sql);
    if (!ver2)
        for (const char* sql : kMigrationVer2) executeSQL(sql);
    if (!ver3)
        for (const char* sql : kMigrationVer3) executeSQL(sql);
    // SQLite treats NULLs as distinct in a unique index, so many messages without a server_id can
    // coexist while a repeated server id is refused.
    if (!ver4)
        for (const char* sql : kMigrationVer4) executeSQL(sql);
    // Must follow the migrations: both indexes name not_sent, a column that only the fourth one
    // adds.
    for (const char* sql : kIndexes) executeSQL(sql);
    return true;
}

bool Globals::databaseOpen()
{
    return database().isOpen();
}

void Globals::closeDatabase()
{
    database().close();
}

void Globals::reset()
{
    // The server addresses are not touched here; Main::loadSettings sets them again on the next
    // start.
    closeDatabase();
    mainContainer = nullptr;
    sidebar = nullptr;
    softNumpad = nullptr;
    pinValidator = nullptr;
    dialogBox = nullptr;
    loadingMessage = nullptr;
    ServerAccess::setOverlay(nullptr);
    softKeyboard = nullptr;
    touchPointer = nullptr;
    for (auto* field : {&controlID, &smsNumber, &isCrew, &subscribed, &fleet_code, &status_code, &session_token})
        field->clear();
    screenWidth = screenHeight = topBarHeight = windowHeight = keyboardHeight = 0;
    scale = 1;
    vars.clear();
    allowKRDSCache = true;
}

SqlRows Globals::executeSQL(const std::string& statement, const std::string& emptyString, const SqlParams& parameters)
{
    return database().execute(statement, emptyString, parameters);
}

void Globals::saveFile(const std::string& filename, const std::string& str)
{
    // Delete and insert together, so a failed insert keeps the last good copy.
    database().transaction({
        {"DELETE FROM cache WHERE name = :name", {{":name", filename}}},
        {"INSERT INTO cache (name, content) VALUES (:name, :content)", {{":name", filename}, {":content", str}}},
    });
}

std::string Globals::readFile(const std::string& filename, bool /*hash*/, const std::string& defaultValue)
{
    // The default stands in only for a missing row. An entry that exists is returned even if its
    // content is empty.
    const auto rows = executeSQL(kSelectEntry, "", {{":name", filename}});
    return rows.empty() ? defaultValue : rows.front()["content"];
}

std::optional<DateTime> Globals::fileDatetime(const std::string& filename)
{
    // The insert in saveFile leaves timestamp to its column default, so this is the UTC time of
    // the last save. nullopt means there is no such entry; a timestamp that cannot be parsed comes
    // back as the epoch instead.
    const auto rows = executeSQL(kSelectEntry, "", {{":name", filename}});
    if (rows.empty()) return std::nullopt;
    return parseUTCDate(rows.front()["timestamp"]);
}

DateTime Globals::parseUTCDate(const std::string& s)
{
    const int offset = platform::services().clock->utcOffsetSeconds();
    // Text not in the stored form reads as the epoch, which screens show as a plain old date.
    return DateTime::fromUtcText(s, offset).value_or(DateTime(0, offset));
}

// ---------------------------------------------------------------- server access

void Globals::httpGet(const std::string& url, Callback success, Callback failed, const std::string& cancelMessage,
                      const Variables& variables, bool fullURL, bool canCancel)
{
    ServerAccess::httpGet(url, std::move(success), std::move(failed), cancelMessage, variables, fullURL, canCancel);
}

void Globals::uploadImage(const std::string& url, const platform::Image& picture, const std::string& imgName,
                          const Variables& params, Callback success, Callback failed, const std::string& cancelMessage)
{
    ServerAccess::uploadImage(url, picture, imgName, params, std::move(success), std::move(failed), cancelMessage);
}

bool Globals::isJSON(const std::string& text)
{
    return AnswerNormaliser::isJSON(text);
}

namespace {

// Holds the first form of the table plus ref_id from the second migration. A column added to
// module_list by a later migration must be repeated here, or the next module fetch loses it.
const char* const kCreateModuleList =
    "CREATE TABLE module_list (ID INTEGER PRIMARY KEY AUTOINCREMENT, module_name TEXT NOT NULL, "
    "for_subscriber INTEGER DEFAULT 0, requires_pin INTEGER DEFAULT 0, ref_id INTEGER)";
const char* const kInsertModule =
    "INSERT INTO module_list (ref_id, module_name, for_subscriber, requires_pin) "
    "VALUES (:ref_id, :module_name, :for_subscriber, :requires_pin)";

}  // namespace

void Globals::configureModules(std::function<void()> onComplete, std::function<void()> onFail)
{
    // Both handlers are captured by value, so they remain valid if the answer arrives after this
    // method has returned.
    httpGet(
        std::string(ContentApi::GetModules),
        [onComplete, onFail](const std::string& answer) {
            AnswerReader reader(answer);
            // An unreadable answer keeps the stored list, and the caller still hears back.
            if (!reader.ok() || !reader.root().isElement()) {
                if (onFail) onFail();
                return;
            }
            // The old list is dropped only once the answer has proved readable. A readable answer
            // with no modules therefore leaves an empty table and still counts as completed.
            executeSQL("DROP TABLE module_list");
            executeSQL(kCreateModuleList);
            for (const auto& module : reader.root().elements()) {
                executeSQL(kInsertModule, "0",
                           {{":ref_id", module.child("id").text()},
                            {":module_name", module.child("mobile_app_module").text()},
                            {":for_subscriber", module.child("for_subscriber").text()},
                            {":requires_pin", module.child("requires_pin").text()}});
            }
            if (onComplete) onComplete();
        },
        [onFail](const std::string&) {
            if (onFail) onFail();
        },
        "Securing session...", {{std::string(ContentApi::Param::is_crew), isCrew}});
}

// ---------------------------------------------------------------- dates and text

std::string Globals::dateToString(const DateTime& date)
{
    // Months count from 1 and the array from 0: month 3, day 7 picks index 2 and gives "Mar 7",
    // with no padding of the day.
    return std::string(monthList[static_cast<std::size_t>(date.month() - 1)]) + " " + std::to_string(date.day());
}

std::string Globals::dateToHours(const DateTime& date)
{
    // Noon reads "12:MM AM" and midnight "0:MM AM": the hour is shifted only past 12.
    const int h = date.hour();
    char buf[32];
    // Minutes are padded to two digits and the hour is not: 15:07 becomes "3:07 PM".
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h > 12 ? h - 12 : h, date.minute(), h > 12 ? "PM" : "AM");
    return buf;
}

double Globals::timeDifference(const DateTime& startTime, const DateTime& endTime, const std::string& timeUnit)
{
    // Seconds, minutes and hours are what remains after the next larger unit; only days are a
    // total. A gap of 90,061,500 ms gives 1.5 seconds, 1 minute, 1 hour and 1 day. If the end lies
    // before the start the results are negative, rounded toward zero for whole units: -90 s gives
    // -30 seconds and -1 minute.
    const std::int64_t d = endTime.utcMillis() - startTime.utcMillis();
    if (timeUnit == "seconds") return std::fmod(static_cast<double>(d) / 1000.0, 60.0);
    if (timeUnit == "minutes") return static_cast<double>(d / 60'000 % 60);
    if (timeUnit == "hours") return static_cast<double>(d / 3'600'000 % 24);
    if (timeUnit == "days") return static_cast<double>(d / 86'400'000);
    return 0;
}

namespace {

// Case mapping for ASCII and Latin-1 letters (names such as "PEÑA"), working on UTF-8.
std::string mapCase(const std::string& piece, bool upper)
{
    std::string out;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const auto c = static_cast<unsigned char>(piece[i]);
        if (c < 0x80) {
            out += static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
        } else if (c == 0xC3 && i + 1 < piece.size()) {
            // Upper and lower case lie 0x20 apart in this block, and the shift stays within the
            // second byte. For "Ñ" (C3 91) the code point is 0xC0 + 0x11 = 0xD1, and lowering
            // turns 91 into B1, which is "ñ".
            auto low = static_cast<unsigned char>(piece[i + 1]);  // U+00C0..U+00FF
            const unsigned cp = 0xC0u + (low & 0x3Fu);
            // The multiplication and division signs, D7 and F7, sit among the letters and must not
            // be shifted into each other. DF and FF are left alone too, as their capitals are not
            // 0x20 below them.
            const bool isUpper = cp >= 0xC0 && cp <= 0xDE && cp != 0xD7;
            const bool isLower = cp >= 0xE0 && cp <= 0xFE && cp != 0xF7;
            if (upper && isLower) low = static_cast<unsigned char>(low - 0x20);
            if (!upper && isUpper) low = static_cast<unsigned char>(low + 0x20);
            out += static_cast<char>(c);
            out += static_cast<char>(low);
            // The second byte has been written already; without this step it would be copied
            // twice.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::size_t firstCharLength(const std::string& s)
{
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    // The lead byte tells the length of a UTF-8 character, so "Ñ" counts as 2 bytes. The limit
    // below keeps a text cut off inside a character from giving a length beyond its end.
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size());
}

}  // namespace

std::string Globals::firstLetterUpperCase(const std::optional<std::string>& s)
{
    if (!s) return {};
    std::string out;
    std::size_t start = 0;
    while (true) {
        // Pieces are split at single blanks, so doubled blanks yield empty pieces and the spacing
        // survives. "JUAN DE LA PEÑA" becomes "Juan De La Peña", while "ANNA-MARIA" becomes
        // "Anna-maria", as a hyphen starts no new piece.
        const auto blank = s->find(' ', start);
        const std::string piece = s->substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        const std::size_t head = firstCharLength(piece);
        out += mapCase(piece.substr(0, head), true) + mapCase(piece.substr(head), false);
        if (blank == std::string::npos) break;
        out += ' ';
        start = blank + 1;
    }
    return out;
}

std::string Globals::getVersion()
{
    return platform::services().package->version();
}

// ---------------------------------------------------------------- files and images

bool Globals::fileExists(const std::string& path)
{
    return platform::services().storage->exists(path);
}

void Globals::deleteFile(const std::string& path)
{
    platform::services().storage->remove(path);
}

void Globals::saveBitmapData(const platform::Image& picture, const std::string& path)
{
    // The caller names the file here, whereas loadImage derives the cache file from the picture's
    // address.
    ImageCache::save(picture, path);
}

void Globals::loadImage(const std::string& url, std::function<void(const platform::Image&)> onSuccess,
                        std::function<void()> onFailed, bool cache)
{
    ImageCache::load(url, std::move(onSuccess), std::move(onFailed), cache);
}

void Globals::readBitmapData(const std::string& path, std::function<void(std::optional<platform::Image>)> callback)
{
    ImageCache::read(path, std::move(callback));
}
