#pragma once
// The app-wide state holder: session fields, screen metrics, the shared single-instance
// components (each registers itself here when constructed) and the service operations
// (database, cache store, server access, dates, files, images). Never instantiated.

#include "Database.h"
#include "DateTime.h"
#include "platform/Image.h"

#include <any>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MainContainer;
class Sidebar;
class SoftNumpad;
class PinValidator;
class DialogBox;
class LoadingMessage;
class SoftKeyboard;
class TouchPointer;

class Globals {
public:
    Globals() = delete;

    // Single instances.
    static MainContainer* mainContainer;
    static Sidebar* sidebar;
    static SoftNumpad* softNumpad;
    static PinValidator* pinValidator;
    static DialogBox* dialogBox;
    static LoadingMessage* loadingMessage;
    static SoftKeyboard* softKeyboard;
    static TouchPointer* touchPointer;

    // Session fields: written by sign-in and session restore; outlive a log-out.
    static std::string controlID;
    static std::string smsNumber;
    static std::string isCrew;  // "1" crew member, "2" allottee
    static std::string subscribed;
    static std::string fleet_code;
    static std::string status_code;
    // The session credential the code check issued; empty while signed out. The database keeps
    // it (in user_info) only for a remembered user.
    static std::string session_token;

    // Screen metrics, device pixels.
    static double screenWidth;
    static double screenHeight;
    static double topBarHeight;
    static double windowHeight;
    static double scale;
    static double keyboardHeight;

    // Values handed between screens (latest_news, latest_promotion, latest_career, subscriptionForm).
    static std::map<std::string, std::any> vars;
    static std::string varText(const std::string& name);  // "" unless the value is text

    static bool allowKRDSCache;
    static const std::array<const char*, 12> monthList;

    // Server bases on the server root (a setting); refreshed by setServerRoot.
    static std::string APIBASE;
    static std::string CMSAPIURL;
    static std::string APIURL;
    static std::string VRDSAPIURL;
    static std::string GETCONTACTDETAILS;
    static void setServerRoot(const std::string& root);

    // --- Local database and cache store ---
    static constexpr const char* databaseFileName = "brindlePath2.sql";
    // Opens (or creates) the database and creates and migrates the tables. False when the
    // file exists but cannot be opened (for example under another key): it is left untouched
    // and every statement gives an empty list.
    static bool initialize();
    static bool databaseOpen();
    static SqlRows executeSQL(const std::string& statement, const std::string& emptyString = "0",
                              const SqlParams& parameters = {});
    static void saveFile(const std::string& filename, const std::string& str);
    static std::string readFile(const std::string& filename, bool hash = true, const std::string& defaultValue = "");
    static std::optional<DateTime> fileDatetime(const std::string& filename);
    static DateTime parseUTCDate(const std::string& s);
    static void closeDatabase();
    // Back to the state of a fresh run, database closed: for an in-process restart and tests.
    static void reset();

    // --- Server access ---
    using Callback = std::function<void(const std::string&)>;
    using Variables = std::vector<std::pair<std::string, std::string>>;  // in sending order
    // GET `url` (relative to APIURL unless fullURL); success gets the normalised answer, failed
    // the failed answer's body or "". A non-empty cancelMessage shows the loading overlay until
    // this request completes (after its callback).
    static void httpGet(const std::string& url, Callback success, Callback failed,
                        const std::string& cancelMessage = "", const Variables& variables = {}, bool fullURL = false,
                        bool canCancel = false);
    // POSTs the picture as JPEG with the form fields as multipart/form-data; the answer is
    // handed over as it came.
    static void uploadImage(const std::string& url, const platform::Image& picture, const std::string& imgName,
                            const Variables& params, Callback success, Callback failed,
                            const std::string& cancelMessage = "");
    static bool isJSON(const std::string& text);
    // Fetches the user's module list into module_list (replaced whole); the stored list stays
    // as it was when the request fails or the answer cannot be read.
    static void configureModules(std::function<void()> onComplete = nullptr, std::function<void()> onFail = nullptr);

    // --- Dates and text ---
    static std::string dateToString(const DateTime& date);
    static std::string dateToHours(const DateTime& date);
    static double timeDifference(const DateTime& startTime, const DateTime& endTime,
                                 const std::string& timeUnit = "seconds");
    static std::string firstLetterUpperCase(const std::optional<std::string>& s);
    static std::string getVersion();

    // --- Files and images (paths relative to app storage) ---
    static bool fileExists(const std::string& path);
    static void deleteFile(const std::string& path);
    static void saveBitmapData(const platform::Image& picture, const std::string& path);
    static void loadImage(const std::string& url, std::function<void(const platform::Image&)> onSuccess,
                          std::function<void()> onFailed, bool cache = false);
    static void readBitmapData(const std::string& path, std::function<void(std::optional<platform::Image>)> callback);

private:
    static Database& database();
};
