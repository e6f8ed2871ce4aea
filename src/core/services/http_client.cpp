#include "core/services/http_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace zv {

namespace {

QString kindText(HttpErrorKind kind) {
    switch (kind) {
    case HttpErrorKind::connectionTimeout:
        return QStringLiteral("connection timeout");
    case HttpErrorKind::stallTimeout:
        return QStringLiteral("receive timeout");
    case HttpErrorKind::transferTimeout:
        return QStringLiteral("transfer timeout");
    case HttpErrorKind::connection:
        return QStringLiteral("connection error");
    case HttpErrorKind::badResponse:
        return QStringLiteral("bad response");
    case HttpErrorKind::file:
        return QStringLiteral("file error");
    case HttpErrorKind::cancelled:
        return QStringLiteral("request cancelled");
    }
    return QStringLiteral("unknown");
}

struct DeleteLater {
    void operator()(QObject* o) const {
        if (o) o->deleteLater();
    }
};

// Aborts a reply that does not connect, stalls, or runs past its overall limit, and remembers why.
// The timers and state outlive this object until the event loop deletes them, so nothing here
// captures `this`.
class ReplyWatchdog {
public:
    ReplyWatchdog(QNetworkReply* reply, int connectMs, int stallMs, int transferMs)
        : holder_(new QObject), state_(std::make_shared<State>()) {
        auto* connectTimer = makeTimer(connectMs, HttpErrorKind::connectionTimeout, reply);
        auto* stallTimer = makeTimer(stallMs, HttpErrorKind::stallTimeout, reply);
        auto* transferTimer = makeTimer(transferMs, HttpErrorKind::transferTimeout, reply);
        if (connectTimer) connectTimer->start();
        if (transferTimer) transferTimer->start();
        // Once the request is out, the connect limit is done and the stall limit watches progress.
        auto connected = [connectTimer, stallTimer] {
            if (connectTimer && connectTimer->isActive()) connectTimer->stop();
            if (stallTimer) stallTimer->start();
        };
        QObject::connect(reply, &QNetworkReply::requestSent, holder_.get(), connected);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, holder_.get(), connected);
        QObject::connect(reply, &QNetworkReply::uploadProgress, holder_.get(), connected);
        QObject::connect(reply, &QNetworkReply::downloadProgress, holder_.get(), connected);
        QObject* holder = holder_.get();
        QObject::connect(reply, &QNetworkReply::finished, holder, [holder] {
            for (auto* t : holder->findChildren<QTimer*>()) t->stop();
        });
    }
    ~ReplyWatchdog() {
        for (auto* t : holder_->findChildren<QTimer*>()) t->stop();
    }
    std::optional<HttpErrorKind> reason() const { return state_->reason; }
    int limitMs(HttpErrorKind kind) const { return state_->limits.value(static_cast<int>(kind)); }

private:
    struct State {
        std::optional<HttpErrorKind> reason;
        QHash<int, int> limits;
    };

    QTimer* makeTimer(int ms, HttpErrorKind kind, QNetworkReply* reply) {
        if (ms <= 0) return nullptr;
        state_->limits.insert(static_cast<int>(kind), ms);
        auto* t = new QTimer(holder_.get());
        t->setSingleShot(true);
        t->setInterval(ms);
        QPointer<QNetworkReply> guarded(reply);
        QObject::connect(t, &QTimer::timeout, holder_.get(), [state = state_, kind, guarded] {
            if (state->reason || !guarded || guarded->isFinished()) return;
            state->reason = kind;
            guarded->abort();
        });
        return t;
    }

    std::unique_ptr<QObject, DeleteLater> holder_;
    std::shared_ptr<State> state_;
};

[[noreturn]] void throwTimeout(const ReplyWatchdog& w, const QUrl& url) {
    const HttpErrorKind kind = *w.reason();
    QString what;
    switch (kind) {
    case HttpErrorKind::connectionTimeout:
        what = QStringLiteral("No connection within %1 ms");
        break;
    case HttpErrorKind::stallTimeout:
        what = QStringLiteral("No data moved for %1 ms");
        break;
    default:
        what = QStringLiteral("The request took longer than %1 ms");
        break;
    }
    throw HttpException(kind, what.arg(w.limitMs(kind)) + QStringLiteral(" (") + url.toString() + QStringLiteral(")"));
}

std::optional<int> statusOf(QNetworkReply* reply) {
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

}  // namespace

QString HttpException::toText() const {
    return QStringLiteral("HttpException [") + kindText(kind_) + QStringLiteral("]: ") + message();
}

nlohmann::ordered_json HttpResponse::json() const {
    try {
        return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw FormatException(QString::fromUtf8(e.what()));
    }
}

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return std::nullopt;
}

HttpClient::HttpClient(HttpClientDefaults defaults)
    : defaults_(std::move(defaults)), manager_(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() = default;

namespace {
QNetworkRequest buildRequest(const QUrl& url, const HttpClientDefaults& d, const HttpRequestOptions& o) {
    QNetworkRequest request(url);
    for (const auto& [k, v] : d.headers) request.setRawHeader(k, v);
    for (const auto& [k, v] : o.headers) request.setRawHeader(k, v);
    return request;
}
}  // namespace

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpRequestOptions options) {
    return send("GET", std::move(url), {}, std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, nlohmann::ordered_json body, HttpRequestOptions options) {
    return send("POST", std::move(url), QByteArray::fromStdString(body.dump()), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpRequestOptions options) {
    return send("POST", std::move(url), std::move(body), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray verb, QUrl url, QByteArray body, HttpRequestOptions options) {
    const QNetworkRequest request = buildRequest(url, defaults_, options);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        verb == "GET" ? manager_->get(request) : manager_->sendCustomRequest(request, verb, body));
    ReplyWatchdog watchdog(reply.get(), options.connectTimeoutMs.value_or(defaults_.connectTimeoutMs),
                           options.stallTimeoutMs.value_or(defaults_.stallTimeoutMs),
                           options.transferTimeoutMs.value_or(defaults_.transferTimeoutMs));
    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);

    if (watchdog.reason()) throwTimeout(watchdog, url);
    const auto status = statusOf(reply.get());
    if (!status) {
        throw HttpException(reply->error() == QNetworkReply::OperationCanceledError ? HttpErrorKind::cancelled
                                                                                    : HttpErrorKind::connection,
                            reply->errorString());
    }
    HttpResponse response;
    response.statusCode = *status;
    response.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.emplace_back(pair.first, pair.second);
    co_return response;
}

QCoro::Task<qint64> HttpClient::downloadToFile(QUrl url, QString filePath, HttpRequestOptions options,
                                               Progress progress) {
    auto file = std::make_unique<QSaveFile>(filePath);
    if (!file->open(QIODevice::WriteOnly)) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath + QStringLiteral(": ") +
                                                     file->errorString());
    }
    const QNetworkRequest request = buildRequest(url, defaults_, options);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager_->get(request));
    // Large downloads have no overall limit by default; a stalled one is still cut.
    ReplyWatchdog watchdog(reply.get(), options.connectTimeoutMs.value_or(defaults_.connectTimeoutMs),
                           options.stallTimeoutMs.value_or(defaults_.stallTimeoutMs), options.transferTimeoutMs.value_or(0));

    qint64 written = 0;
    bool writeFailed = false;
    QSaveFile* target = file.get();
    QNetworkReply* r = reply.get();
    auto drain = [&written, &writeFailed, target, r] {
        if (writeFailed || !r->isOpen()) return;
        const QByteArray chunk = r->readAll();
        if (chunk.isEmpty()) return;
        if (target->write(chunk) != chunk.size()) {
            writeFailed = true;
            r->abort();
            return;
        }
        written += chunk.size();
    };
    QObject holder;
    QObject::connect(r, &QNetworkReply::readyRead, &holder, drain);
    if (progress) QObject::connect(r, &QNetworkReply::downloadProgress, &holder, progress);
    if (!r->isFinished()) co_await qCoro(r, &QNetworkReply::finished);
    QObject::disconnect(r, nullptr, &holder, nullptr);
    drain();

    if (writeFailed) {
        file->cancelWriting();
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath + QStringLiteral(": ") +
                                                     file->errorString());
    }
    if (watchdog.reason()) {
        file->cancelWriting();
        throwTimeout(watchdog, url);
    }
    const auto status = statusOf(r);
    if (!status) {
        file->cancelWriting();
        throw HttpException(HttpErrorKind::connection, r->errorString());
    }
    if (*status < 200 || *status > 299) {
        file->cancelWriting();
        throw HttpException(HttpErrorKind::badResponse,
                            QStringLiteral("HTTP ") + QString::number(*status) + QStringLiteral(" for ") + url.toString(),
                            *status);
    }
    if (r->error() != QNetworkReply::NoError) {
        // A body cut short after a good status.
        file->cancelWriting();
        throw HttpException(HttpErrorKind::connection, r->errorString(), *status);
    }
    if (!file->commit()) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath + QStringLiteral(": ") +
                                                     file->errorString());
    }
    co_return written;
}

}  // namespace zv
