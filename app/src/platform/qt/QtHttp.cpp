#include "platform/qt/QtHttp.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <map>

namespace platform {

namespace {

constexpr int kDefaultTimeoutMs = 30000;

QNetworkRequest toQt(const HttpRequest& request)
{
    QNetworkRequest out(QUrl(QString::fromStdString(request.url)));
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (!request.userAgent.empty())
        out.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(request.userAgent));
    // A request without a time-out could hang for ever and keep its loading overlay up.
    out.setTransferTimeout(request.timeoutMs > 0 ? request.timeoutMs : kDefaultTimeoutMs);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::UserVerifiedRedirectPolicy);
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

HttpResponse responseOf(QNetworkReply& reply)
{
    HttpResponse response;
    response.status = statusOf(reply);
    if (reply.isOpen()) {  // a timed-out reply is closed: there is no body to read
        const QByteArray body = reply.readAll();
        response.body.assign(body.begin(), body.end());
    }
    const bool noError = reply.error() == QNetworkReply::NoError;
    response.ok = noError && response.status >= 200 && response.status < 300;
    if (!noError)
        response.error = errorName(reply.error());
    return response;
}

}  // namespace

struct QtHttp::Impl {
    struct Pending {
        QNetworkReply* reply;
        std::function<void(const HttpResponse&)> done;
    };

    QNetworkAccessManager manager;
    QObject listener;  // the context of our connections, so abort() can cut exactly those
    std::map<RequestId, Pending> pending;
    RequestId nextId = 1;

    ~Impl()
    {
        for (auto& [id, entry] : pending)
            drop(*entry.reply);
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
        if (to.scheme().compare(from.scheme(), Qt::CaseInsensitive) != 0)
            return "redirect to another scheme refused";
        if (carriesCredentials && (to.host().compare(from.host(), Qt::CaseInsensitive) != 0 ||
                                   to.port(-1) != from.port(-1)))
            return "redirect to another host refused";
        return std::nullopt;
    }

    void watch(RequestId id, QNetworkReply* reply, const QNetworkRequest& request)
    {
        // Queued: a completion never runs inside send() or inside another reply's signal.
        QObject::connect(reply, &QNetworkReply::finished, &listener,
                         [this, id] { finish(id, std::nullopt); }, Qt::QueuedConnection);
        const QUrl from = request.url();
        const bool carriesCredentials = request.hasRawHeader("Authorization");
        QObject::connect(reply, &QNetworkReply::redirected, &listener,
                         [this, id, reply, from, carriesCredentials](const QUrl& to) {
                             if (auto refusal = redirectRefusal(from, from.resolved(to), carriesCredentials))
                                 finish(id, std::move(refusal));
                             else
                                 Q_EMIT reply->redirectAllowed();
                         });
    }

    void finish(RequestId id, std::optional<std::string> refusal)
    {
        const auto it = pending.find(id);
        if (it == pending.end())
            return;  // aborted while the finished() call was queued
        Pending entry = std::move(it->second);
        pending.erase(it);
        HttpResponse response;
        if (refusal) {
            response.status = statusOf(*entry.reply);
            response.error = *refusal;
            drop(*entry.reply);
        } else {
            response = responseOf(*entry.reply);
            entry.reply->deleteLater();
        }
        if (entry.done)
            entry.done(response);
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
    impl_->pending.emplace(id, Impl::Pending{reply, std::move(done)});
    impl_->watch(id, reply, qtRequest);
    return id;
}

void QtHttp::abort(RequestId id)
{
    const auto it = impl_->pending.find(id);
    if (it == impl_->pending.end())
        return;
    QNetworkReply* reply = it->second.reply;
    impl_->pending.erase(it);
    impl_->drop(*reply);
}

bool QtHttp::inFlight() const { return !impl_->pending.empty(); }

}  // namespace platform
