#pragma once
// Requests to the servers: GETs with the normalised answer, and the multipart picture upload.
// Both drive the loading overlay: it belongs to the latest request that carried a message and
// only that request's completion hides it, after its callback has run. An upload shows its
// progress there.
// Requests to the server root carry the session token while one is held; a 401 from there
// ends the session instead of running the request's callbacks.

#include "network/PendingRequest.h"
#include "platform/Image.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class RequestOverlay;

class ServerAccess {
public:
    using Callback = std::function<void(const std::string&)>;
    // A failure with its HTTP status (0 when no answer came) and the answer's body.
    using StatusCallback = std::function<void(int status, const std::string& body)>;
    // Query parameters in sending order.
    using Variables = std::vector<std::pair<std::string, std::string>>;

    ServerAccess() = delete;

    static constexpr const char* acceptHeader =
        "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8";
    static constexpr const char* userAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_3) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/57.0.2987.98 Safari/537.36";
    static constexpr int uploadJpegQuality = 80;
    static constexpr int uploadLongSide = 1600;  // pixels: larger pictures are scaled down first
    static constexpr const char* sessionEndedMessage = "Your session has ended. Please sign in again.";

    static void httpGet(const std::string& url, Callback success, Callback failed, const std::string& cancelMessage,
                        const Variables& variables, bool fullURL, bool canCancel);
    // A GET without the loading overlay whose failure tells the status, so that a caller can
    // tell a refusal from a passing fault; it gives the running request, which the caller may
    // abandon (then neither callback runs). A server may hold it open for `holdSeconds` before
    // it answers: its time-outs grow by that much.
    static PendingRequestPtr httpGetWithStatus(const std::string& url, Callback success, StatusCallback failed,
                                               const Variables& variables, bool fullURL = false, int holdSeconds = 0);
    static void uploadImage(const std::string& url, const platform::Image& picture, const std::string& imgName,
                            const Variables& params, Callback success, Callback failed,
                            const std::string& cancelMessage);

    // The address a GET goes to: the base joined, then the parameters URL-encoded in order.
    static std::string address(const std::string& url, const Variables& variables, bool fullURL);
    static std::string urlEncode(const std::string& text);

    // True for an address on the configured server root: only those see the session token.
    static bool onServerRoot(const std::string& url);
    // Run once when the server root refuses the token that is held (after it is forgotten):
    // the log-out. Several refusals of the same token end the session once.
    static void setSessionEndedHandler(std::function<void()> handler);
    // Tells the person what no request's callback says (a refused server certificate).
    static void setNoticeHandler(std::function<void(const std::string&)> handler);
    // The wait overlay requests with a message show; nullptr for none.
    static void setOverlay(RequestOverlay* overlay);
    static RequestOverlay* overlay();
};
