#include "network/ServerAccess.h"

#include "Globals.h"
#include "Settings.h"
#include "UploadPostHelper.h"
#include "network/AnswerNormaliser.h"
#include "network/PendingRequest.h"
#include "network/RequestOverlay.h"
#include "platform/Services.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

const char* const kCertificateRefused = "The server's certificate is not trusted";

constexpr int kUnauthorised = 401;

std::function<void()>& sessionEndedHandler()
{
    static std::function<void()> handler;
    return handler;
}

std::function<void(const std::string&)>& noticeHandler()
{
    static std::function<void(const std::string&)> handler;
    return handler;
}

RequestOverlay* gOverlay = nullptr;

std::string bodyText(const platform::Bytes& body)
{
    return std::string(body.begin(), body.end());
}

// A callback's own failure (an answer it cannot read) must not escape into the event loop
// nor leave the overlay up: it is contained here and the completion goes on.
void runContained(const ServerAccess::Callback& callback, const std::string& text)
{
    if (!callback) return;
    try {
        callback(text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: a request callback failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "velmora: a request callback failed\n");
    }
}

void dismissIfOwnedBy(const PendingRequestPtr& request)
{
    if (gOverlay) gOverlay->requestEnded(request);
}

// Adds the token to a request for the server root and gives the token sent ("" for none).
std::string authorise(platform::HttpRequest& request)
{
    if (Globals::session_token.empty() || !ServerAccess::onServerRoot(request.url)) return {};
    request.headers.emplace_back("Authorization", "Bearer " + Globals::session_token);
    return Globals::session_token;
}

// Only a refusal of the token still held ends the session: answers to requests sent before
// it ended, or with an older token, are dropped quietly.
void refused(const std::string& sentToken)
{
    if (sentToken.empty() || sentToken != Globals::session_token) return;
    Globals::session_token.clear();
    if (const auto& handler = sessionEndedHandler()) handler();
}

// Sends with the silence time-out, a deadline (both longer for a longer upload) and a bound on
// the answer's size, so a hung, dripping or endless answer ends in the failure path. The overlay is
// dismissed after the callback, and only if it still belongs to this request.
PendingRequestPtr send(platform::HttpRequest request, int holdSeconds,
                       std::function<void(const platform::HttpResponse&)> finish)
{
    const bool upload = request.method == platform::HttpRequest::Method::Post;
    // A held request is silent while the server holds it: that time is not the link's silence.
    const int held = holdSeconds * 1000;
    request.timeoutMs = upload ? Settings::uploadTimeoutMs(request.body.size()) : Settings::requestTimeoutMs() + held;
    request.deadlineMs =
        upload ? Settings::uploadDeadlineMs(request.body.size()) : Settings::requestDeadlineMs() + held;
    request.maxAnswerBytes = Settings::maxAnswerBytes();
    const bool onRoot = ServerAccess::onServerRoot(request.url);
    const std::string sentToken = authorise(request);
    auto pending = std::make_shared<std::weak_ptr<PendingRequest>>();
    const auto done = [pending, finish, onRoot, sentToken](const platform::HttpResponse& r) {
        const auto self = pending->lock();
        if (self && self->closed()) return;
        // An answer for a session that has ended since (a log-out, another sign-in) belongs to
        // nobody signed in now: its callbacks could store one person's data for the next.
        const bool sessionGone = !sentToken.empty() && sentToken != Globals::session_token;
        // Said before the request's own failure text, which the open dialog then keeps out: that
        // text would send the person to check a connection that works.
        if (r.certificateRefused && noticeHandler()) noticeHandler()(kCertificateRefused);
        if (onRoot && r.status == kUnauthorised)
            refused(sentToken);
        else if (!sessionGone)
            finish(r);
        if (self) dismissIfOwnedBy(self);
    };
    const auto id = platform::services().http->send(std::move(request), done);
    auto handle = std::make_shared<PendingRequest>(id);
    *pending = handle;
    return handle;
}

}  // namespace

std::string ServerAccess::urlEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool ServerAccess::onServerRoot(const std::string& url)
{
    // The match must end at a "/": "http://h:80" must not take in "http://h:8080/".
    const std::string& root = Globals::APIBASE;
    if (root.empty() || !url.starts_with(root)) return false;
    return root.back() == '/' || url.size() == root.size() || url[root.size()] == '/';
}

void ServerAccess::setSessionEndedHandler(std::function<void()> handler)
{
    sessionEndedHandler() = std::move(handler);
}

void ServerAccess::setNoticeHandler(std::function<void(const std::string&)> handler)
{
    noticeHandler() = std::move(handler);
}

void ServerAccess::setOverlay(RequestOverlay* overlay)
{
    gOverlay = overlay;
}

RequestOverlay* ServerAccess::overlay()
{
    return gOverlay;
}

std::string ServerAccess::address(const std::string& url, const Variables& variables, bool fullURL)
{
    std::string result = fullURL ? url : Globals::APIURL + url;
    if (variables.empty()) return result;
    result += result.find('?') == std::string::npos ? '?' : '&';
    for (std::size_t i = 0; i < variables.size(); ++i) {
        if (i > 0) result += '&';
        result += urlEncode(variables[i].first) + '=' + urlEncode(variables[i].second);
    }
    return result;
}

void ServerAccess::httpGet(const std::string& url, Callback success, Callback failed, const std::string& cancelMessage,
                           const Variables& variables, bool fullURL, bool canCancel)
{
    auto pending = httpGetWithStatus(
        url, std::move(success),
        [failed](int, const std::string& body) {
            if (failed) failed(body);
        },
        variables, fullURL);
    if (cancelMessage.empty() || !gOverlay) return;
    gOverlay->setCancellable(canCancel);
    gOverlay->showFor(pending, cancelMessage);
}

PendingRequestPtr ServerAccess::httpGetWithStatus(const std::string& url, Callback success, StatusCallback failed,
                                                  const Variables& variables, bool fullURL, int holdSeconds)
{
    platform::HttpRequest request;
    request.url = address(url, variables, fullURL);
    request.headers = {{"Accept", acceptHeader}};
    request.userAgent = userAgent;
    request.held = holdSeconds > 0;
    return send(std::move(request), holdSeconds, [success, failed](const platform::HttpResponse& r) {
        if (r.ok) return runContained(success, AnswerNormaliser::normalise(bodyText(r.body)));
        if (!failed) return;
        runContained([&](const std::string& body) { failed(r.status, body); }, bodyText(r.body));
    });
}

void ServerAccess::uploadImage(const std::string& url, const platform::Image& picture, const std::string& imgName,
                               const Variables& params, Callback success, Callback failed,
                               const std::string& cancelMessage)
{
    platform::HttpRequest request;
    request.method = platform::HttpRequest::Method::Post;
    request.url = url;
    request.headers = {{"Content-Type", "multipart/form-data; boundary=" + UploadPostHelper::getBoundary()},
                       {"Cache-Control", "no-cache"}};
    // A phone photo at full size takes minutes on a ship's link; at this size a document
    // stays legible.
    const auto& images = *platform::services().images;
    const auto jpeg = images.encodeJpeg(images.fitWithin(picture, uploadLongSide), uploadJpegQuality);
    request.body = UploadPostHelper::getPostData(imgName, jpeg, params);
    // Reports arrive later on the UI thread, once the handle below is set.
    const auto owner = std::make_shared<std::weak_ptr<PendingRequest>>();
    request.progress = [owner](std::int64_t sent, std::int64_t total) {
        const auto self = owner->lock();
        if (self && gOverlay) gOverlay->showProgress(self, static_cast<int>(sent * 100 / total));
    };
    // The answer goes over as it came: uploads are not normalised.
    auto pending = send(std::move(request), 0, [success, failed](const platform::HttpResponse& r) {
        runContained(r.ok ? success : failed, bodyText(r.body));
    });
    *owner = pending;
    if (cancelMessage.empty() || !gOverlay) return;
    gOverlay->showFor(pending, cancelMessage);
}
