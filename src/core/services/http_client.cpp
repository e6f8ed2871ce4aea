#include "core/services/http_client.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"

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
    throw HttpException(
        kind, what.arg(w.limitMs(kind)) + QStringLiteral(" (") + url.toString() + QStringLiteral(")"));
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

// Requests still waiting end as "cancelled" later on the event loop: their replies are aborted and
// handed to the requests (which delete them) instead of dying inside the manager's destructor
// while a request still holds them.
HttpClient::~HttpClient() {
    const auto replies = manager_->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply* reply : replies) {
        reply->setParent(nullptr);
        if (!reply->isFinished()) reply->abort();
    }
}

namespace {
QNetworkRequest buildRequest(const QUrl& url, const HttpClientDefaults& d, const HttpRequestOptions& o,
                             const QByteArray& skipDefault = {}) {
    QNetworkRequest request(url);
    for (const auto& [k, v] : d.headers) {
        if (skipDefault.isEmpty() || k.compare(skipDefault, Qt::CaseInsensitive) != 0)
            request.setRawHeader(k, v);
    }
    for (const auto& [k, v] : o.headers) request.setRawHeader(k, v);
    if (o.followRedirects && !*o.followRedirects) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    return request;
}

// Errors of the connection itself, as opposed to the HTTP status Qt also reports as an error.
bool isTransportError(QNetworkReply::NetworkError e) {
    return e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied;
}

// A Content-Disposition parameter value: quotes and line breaks would end the header or the
// parameter early, so they are percent-encoded as browsers do.
QByteArray dispositionValue(const QByteArray& text) {
    QByteArray out;
    for (char c : text) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

// Waits for the reply to finish, or to be deleted unfinished with the client's network manager
// (which emits no finished signal), so no request waits forever for a client that is gone.
// Queued: a manager being destroyed aborts its replies from its destructor, and the request must
// not go on (and hand its reply to deleteLater) until that destructor is over.
QCoro::Task<> finishedOrGone(QNetworkReply* reply) {
    if (reply->isFinished()) co_return;
    auto relay = std::make_unique<detail::CompletionSignal>();
    QObject::connect(reply, &QNetworkReply::finished, relay.get(), &detail::CompletionSignal::done,
                     Qt::QueuedConnection);
    QObject::connect(reply, &QObject::destroyed, relay.get(), &detail::CompletionSignal::done,
                     Qt::QueuedConnection);
    auto done = qCoro(relay.get(), &detail::CompletionSignal::done);
    co_await std::move(done);
}

QString clientClosedText() { return QStringLiteral("The HTTP client was closed before the answer arrived"); }

// Waits for the reply under the watchdog and turns it into a response or an HttpException.
QCoro::Task<HttpResponse> finishReply(std::unique_ptr<QNetworkReply, DeleteLater> reply, QUrl url,
                                      HttpRequestOptions options, HttpClientDefaults defaults) {
    ReplyWatchdog watchdog(reply.get(), options.connectTimeoutMs.value_or(defaults.connectTimeoutMs),
                           options.stallTimeoutMs.value_or(defaults.stallTimeoutMs),
                           options.transferTimeoutMs.value_or(defaults.transferTimeoutMs));
    QPointer<QNetworkReply> alive(reply.get());
    auto ended = finishedOrGone(reply.get());
    co_await std::move(ended);
    // The client went away first: its network manager aborted and deleted the reply.
    if (!alive) {
        (void)reply.release();
        throw HttpException(HttpErrorKind::cancelled, clientClosedText());
    }

    if (watchdog.reason()) throwTimeout(watchdog, url);
    const auto status = statusOf(reply.get());
    if (!status) {
        throw HttpException(reply->error() == QNetworkReply::OperationCanceledError
                                ? HttpErrorKind::cancelled
                                : HttpErrorKind::connection,
                            reply->errorString());
    }
    // A body cut short after the status line is no answer.
    if (isTransportError(reply->error()))
        throw HttpException(HttpErrorKind::connection, reply->errorString(), *status);
    HttpResponse response;
    response.statusCode = *status;
    response.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.emplace_back(pair.first, pair.second);
    co_return response;
}
}  // namespace

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpRequestOptions options) {
    return send("GET", std::move(url), {}, std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, const nlohmann::ordered_json& body,
                                               HttpRequestOptions options) {
    return send("POST", std::move(url), QByteArray::fromStdString(body.dump()), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpRequestOptions options) {
    return send("POST", std::move(url), std::move(body), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::putJson(QUrl url, nlohmann::ordered_json body,
                                              HttpRequestOptions options) {
    return send("PUT", std::move(url), QByteArray::fromStdString(body.dump()), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::postMultipartFile(QUrl url, HttpFilePart part,
                                                        HttpRequestOptions options) {
    auto file = std::make_unique<QFile>(part.filePath);
    // QFile opens a folder without complaint; it has nothing to send.
    const bool isDir = QFileInfo(part.filePath).isDir();
    if (isDir || !file->open(QIODevice::ReadOnly)) {
        const QString why = isDir ? QStringLiteral("Is a directory") : file->errorString();
        throw HttpException(HttpErrorKind::file,
                            QStringLiteral("Cannot read ") + part.filePath + QStringLiteral(": ") + why);
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionValue(part.fieldName) +
                                                     "\"; filename=\"" +
                                                     dispositionValue(part.fileName.toUtf8()) + "\"");
    filePart.setRawHeader("Content-Type", part.contentType);
    filePart.setBodyDevice(file.get());
    file.release()->setParent(multipart);
    multipart->append(filePart);

    // Qt writes the multipart content type with its boundary when the request has none.
    const QNetworkRequest request = buildRequest(url, defaults_, options, "Content-Type");
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager_->post(request, multipart));
    multipart->setParent(reply.get());
    auto finished = finishReply(std::move(reply), std::move(url), std::move(options), defaults_);
    HttpResponse response = co_await std::move(finished);
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray verb, QUrl url, QByteArray body,
                                           HttpRequestOptions options) {
    const QNetworkRequest request = buildRequest(url, defaults_, options);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        verb == "GET" ? manager_->get(request) : manager_->sendCustomRequest(request, verb, body));
    return finishReply(std::move(reply), std::move(url), std::move(options), defaults_);
}

QCoro::Task<qint64> HttpClient::downloadToFile(QUrl url, QString filePath, HttpRequestOptions options,
                                               Progress progress) {
    auto file = std::make_unique<QSaveFile>(filePath);
    if (!file->open(QIODevice::WriteOnly)) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    const QNetworkRequest request = buildRequest(url, defaults_, options);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager_->get(request));
    // Large downloads have no overall limit by default; a stalled one is still cut.
    ReplyWatchdog watchdog(reply.get(), options.connectTimeoutMs.value_or(defaults_.connectTimeoutMs),
                           options.stallTimeoutMs.value_or(defaults_.stallTimeoutMs),
                           options.transferTimeoutMs.value_or(0));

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
    QPointer<QNetworkReply> alive(r);
    auto ended = finishedOrGone(r);
    co_await std::move(ended);
    if (!alive) {
        (void)reply.release();
        file->cancelWriting();
        throw HttpException(HttpErrorKind::cancelled, clientClosedText());
    }
    QObject::disconnect(r, nullptr, &holder, nullptr);
    drain();

    if (writeFailed) {
        file->cancelWriting();
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    if (watchdog.reason()) {
        file->cancelWriting();
        throwTimeout(watchdog, url);
    }
    const auto status = statusOf(r);
    if (!status) {
        file->cancelWriting();
        throw HttpException(r->error() == QNetworkReply::OperationCanceledError ? HttpErrorKind::cancelled
                                                                                : HttpErrorKind::connection,
                            r->errorString());
    }
    if (*status < 200 || *status > 299) {
        file->cancelWriting();
        throw HttpException(
            HttpErrorKind::badResponse,
            QStringLiteral("HTTP ") + QString::number(*status) + QStringLiteral(" for ") + url.toString(),
            *status);
    }
    if (r->error() != QNetworkReply::NoError) {
        // A body cut short after a good status.
        file->cancelWriting();
        throw HttpException(HttpErrorKind::connection, r->errorString(), *status);
    }
    // A peer that closes early can end the reply without an error; the declared length tells.
    const QVariant declared = r->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && !r->hasRawHeader("Content-Encoding") && written != declared.toLongLong()) {
        file->cancelWriting();
        throw HttpException(HttpErrorKind::connection,
                            QStringLiteral("Download of %1 ended after %2 of %3 bytes")
                                .arg(url.toString())
                                .arg(written)
                                .arg(declared.toLongLong()),
                            *status);
    }
    if (!file->commit()) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    co_return written;
}

}  // namespace zv
