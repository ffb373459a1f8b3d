#include "platform/qt/QtHttp.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>

namespace platform {

namespace {

constexpr int kDefaultTimeoutMs = 30000;
constexpr int kDefaultDeadlineMs = 60000;
constexpr std::int64_t kDefaultMaxAnswerBytes = 16 * 1024 * 1024;
constexpr const char* kDeadlinePassed = "deadline passed";
constexpr const char* kAnswerTooLarge = "answer too large";

QNetworkRequest toQt(const HttpRequest& request)
{
    QNetworkRequest out(QUrl(QString::fromStdString(request.url)));
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (!request.userAgent.empty())
        out.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(request.userAgent));
    // A request without a time-out could hang for ever and keep its loading overlay up.
    out.setTransferTimeout(request.timeoutMs > 0 ? request.timeoutMs : kDefaultTimeoutMs);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    return out;
}

// Error text from the error code alone: Qt's errorString() quotes the address.
std::string errorName(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::OperationCanceledError)
        return "transfer time-out";  // we never cancel a reply we still listen to
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? key : "network error";
}

int statusOf(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Status and error of a reply that finished by itself; the body was read as it came.
HttpResponse responseOf(const QNetworkReply& reply)
{
    HttpResponse response;
    response.status = statusOf(reply);
    const bool noError = reply.error() == QNetworkReply::NoError;
    response.ok = noError && response.status >= 200 && response.status < 300;
    if (!noError) response.error = errorName(reply.error());
    response.certificateRefused = reply.error() == QNetworkReply::SslHandshakeFailedError;
    return response;
}

}  // namespace

struct QtHttp::Impl {
    struct Pending {
        QNetworkReply* reply;
        std::function<void(const HttpResponse&)> done;
        std::function<void(std::int64_t, std::int64_t)> progress;
        std::int64_t limit;
        bool held;
        Bytes body;  // the answer so far
        std::int64_t received = 0;
    };

    QNetworkAccessManager manager;
    QObject listener;  // the context of our connections and timers, so abort() can cut exactly those
    std::map<RequestId, Pending> pending;
    RequestId nextId = 1;

    ~Impl()
    {
        for (auto& [id, entry] : pending) drop(*entry.reply);
    }

    void drop(QNetworkReply& reply)
    {
        // abort() emits finished() synchronously: disconnect first so no completion runs.
        QObject::disconnect(&reply, nullptr, &listener, nullptr);
        reply.abort();
        reply.deleteLater();
    }

    // Why a redirect from `from` to `to` is refused, or nothing when it may be followed. Qt
    // copies the request's headers onto the redirected request, so credentials may only follow
    // a redirect that stays with the same host and port.
    static std::optional<std::string> redirectRefusal(const QUrl& from, const QUrl& to, bool carriesCredentials)
    {
        if (to.scheme().compare(from.scheme(), Qt::CaseInsensitive) != 0) return "redirect to another scheme refused";
        if (carriesCredentials &&
            (to.host().compare(from.host(), Qt::CaseInsensitive) != 0 || to.port(-1) != from.port(-1)))
            return "redirect to another host refused";
        return std::nullopt;
    }

    // Moves what has arrived into the entry, never more than one byte past its limit; false
    // once the answer is longer than the limit.
    static bool readArrived(Pending& entry)
    {
        QNetworkReply& reply = *entry.reply;
        while (reply.isOpen() && reply.bytesAvailable() > 0) {  // a timed-out reply is closed
            const QByteArray chunk = reply.read(entry.limit - entry.received + 1);
            if (chunk.isEmpty()) break;
            entry.received += chunk.size();
            if (entry.received > entry.limit) return false;
            entry.body.insert(entry.body.end(), chunk.begin(), chunk.end());
        }
        return true;
    }

    void readMore(RequestId id)
    {
        const auto it = pending.find(id);
        if (it != pending.end() && !readArrived(it->second)) fail(id, kAnswerTooLarge, 0);
    }

    // An answer that announces more than the limit is refused before its body comes.
    void checkLength(RequestId id)
    {
        const auto it = pending.find(id);
        if (it == pending.end()) return;
        const QVariant length = it->second.reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > it->second.limit) fail(id, kAnswerTooLarge, 0);
    }

    void report(RequestId id, qint64 sent, qint64 total)
    {
        // Qt ends an upload with a report of (0, 0): it says nothing about the body.
        const auto it = pending.find(id);
        if (it != pending.end() && it->second.progress && total > 0) it->second.progress(sent, total);
    }

    void watch(RequestId id, QNetworkReply* reply, const QNetworkRequest& request, int deadlineMs)
    {
        // Queued: a completion never runs inside send() or inside another reply's signal.
        QObject::connect(
            reply, &QNetworkReply::finished, &listener, [this, id] { complete(id); }, Qt::QueuedConnection);
        // Read as it comes, so an answer is cut when it passes its limit instead of held whole.
        QObject::connect(reply, &QIODevice::readyRead, &listener, [this, id] { readMore(id); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &listener, [this, id] { checkLength(id); });
        QObject::connect(
            reply, &QNetworkReply::uploadProgress, &listener,
            [this, id](qint64 sent, qint64 total) { report(id, sent, total); }, Qt::QueuedConnection);
        // Ids are never reused, so a deadline that comes after its request ended finds nothing.
        QTimer::singleShot(deadlineMs, &listener, [this, id] { fail(id, kDeadlinePassed, 0); });
        const QUrl from = request.url();
        const bool carriesCredentials = request.hasRawHeader("Authorization");
        QObject::connect(reply, &QNetworkReply::redirected, &listener,
                         [this, id, reply, from, carriesCredentials](const QUrl& to) {
                             if (auto refusal = redirectRefusal(from, from.resolved(to), carriesCredentials))
                                 return fail(id, std::move(*refusal), statusOf(*reply));
                             pending.at(id).body.clear();  // the answer is the redirect target's
                             Q_EMIT reply->redirectAllowed();
                         });
    }

    // Ends a request before its reply did (a refused redirect, the deadline, the size limit):
    // the reply is dropped and the completion gets `error` without a body.
    void fail(RequestId id, std::string error, int status)
    {
        const auto it = pending.find(id);
        if (it == pending.end()) return;
        Pending entry = std::move(it->second);
        pending.erase(it);
        drop(*entry.reply);
        HttpResponse response;
        response.status = status;
        response.error = std::move(error);
        response.received = entry.received;
        if (entry.done) entry.done(response);
    }

    void complete(RequestId id)
    {
        const auto it = pending.find(id);
        if (it == pending.end()) return;  // aborted or ended while the finished() call was queued
        if (!readArrived(it->second)) return fail(id, kAnswerTooLarge, 0);
        Pending entry = std::move(it->second);
        pending.erase(it);
        HttpResponse response = responseOf(*entry.reply);
        response.body = std::move(entry.body);
        response.received = entry.received;
        entry.reply->deleteLater();
        if (entry.done) entry.done(response);
    }
};

QtHttp::QtHttp() : impl_(std::make_unique<Impl>()) {}

QtHttp::~QtHttp() = default;

RequestId QtHttp::send(HttpRequest request, std::function<void(const HttpResponse&)> done)
{
    const QNetworkRequest qtRequest = toQt(request);
    QNetworkReply* reply = nullptr;
    if (request.method == HttpRequest::Method::Post) {
        const QByteArray body(reinterpret_cast<const char*>(request.body.data()),
                              static_cast<qsizetype>(request.body.size()));
        reply = impl_->manager.post(qtRequest, body);
    } else {
        reply = impl_->manager.get(qtRequest);
    }
    const RequestId id = impl_->nextId++;
    const std::int64_t limit = request.maxAnswerBytes > 0 ? request.maxAnswerBytes : kDefaultMaxAnswerBytes;
    impl_->pending.emplace(id,
                           Impl::Pending{reply, std::move(done), std::move(request.progress), limit, request.held, {}});
    impl_->watch(id, reply, qtRequest, request.deadlineMs > 0 ? request.deadlineMs : kDefaultDeadlineMs);
    return id;
}

void QtHttp::abort(RequestId id)
{
    const auto it = impl_->pending.find(id);
    if (it == impl_->pending.end()) return;
    QNetworkReply* reply = it->second.reply;
    impl_->pending.erase(it);
    impl_->drop(*reply);
}

bool QtHttp::inFlight() const
{
    return !impl_->pending.empty();
}

bool QtHttp::awaitingAnswer() const
{
    return std::any_of(impl_->pending.begin(), impl_->pending.end(),
                       [](const auto& entry) { return !entry.second.held; });
}

bool QtHttp::trustAuthorities(const std::string& pemFile)
{
    const auto authorities = QSslCertificate::fromPath(QString::fromStdString(pemFile), QSsl::Pem);
    if (authorities.isEmpty()) return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

}  // namespace platform
