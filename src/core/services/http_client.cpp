#include "core/services/http_client.h"

#include <algorithm>
#include <functional>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/async/cancel_token.h"
#include "core/utils/atomic_file_writer.h"
#include "core/utils/bounded_json.h"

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
        case HttpErrorKind::tooLarge:
            return QStringLiteral("answer too large");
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
    std::shared_ptr<State> state_;  // shared: the timers' handlers may run after this object is gone
};

// "10 min", "90 s" or "250 ms": the largest unit that states the limit exactly.
QString durationText(int ms) {
    if (ms >= 60000 && ms % 60000 == 0) return QStringLiteral("%1 min").arg(ms / 60000);
    if (ms >= 1000 && ms % 1000 == 0) return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

[[noreturn]] void throwTimeout(const ReplyWatchdog& w, const QUrl& url, bool download = false) {
    const HttpErrorKind kind = *w.reason();
    QString what;
    switch (kind) {
        case HttpErrorKind::connectionTimeout:
            what = QStringLiteral("No connection within %1 ms").arg(w.limitMs(kind));
            break;
        case HttpErrorKind::stallTimeout:
            what = QStringLiteral("No data moved for %1 ms").arg(w.limitMs(kind));
            break;
        default:
            what = (download ? QStringLiteral("The download took longer than ")
                             : QStringLiteral("The request took longer than ")) +
                   durationText(w.limitMs(kind));
            break;
    }
    throw HttpException(kind, what + QStringLiteral(" (") + url.toString() + QStringLiteral(")"));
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

nlohmann::ordered_json HttpResponse::json() const { return readBoundedJson(body); }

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
    // Asked for here, Qt passes compressed bodies through: BoundedBodyReader inflates them.
    if (!request.hasRawHeader("Accept-Encoding")) request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // A redirect comes back as the answer it is, and is refused there (redirectRefusal).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// The errors Qt derives from an error status (4xx, 5xx) rather than from the transfer.
bool isStatusError(QNetworkReply::NetworkError e) {
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           e == QNetworkReply::ProxyAuthenticationRequiredError ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

// A transfer that went wrong after the status line: a body cut short, a chunk size that cannot be
// read. Qt reports such a body as it got it, so it is no answer.
bool isTransportError(QNetworkReply::NetworkError e, int status) {
    if (e == QNetworkReply::NoError) return false;
    return status < 400 || !isStatusError(e);
}

bool isChunked(QNetworkReply* reply) {
    return reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

std::optional<HttpException> redirectRefusal(QNetworkReply* reply, int status, const QUrl& url) {
    if (status < 300 || status > 399) return std::nullopt;
    const QByteArray location = reply->rawHeader("Location");
    QString text = QStringLiteral("Refused redirect (HTTP %1) from ").arg(status) + url.toString();
    if (!location.isEmpty()) text += QStringLiteral(" to ") + QString::fromLatin1(location.left(512));
    return HttpException(HttpErrorKind::badResponse, text, status);
}

// Qt buffers at most this much of a body we have not read yet; the rest waits in the socket, so a
// peer that sends faster than the UI thread reads is held back by TCP instead of filling memory.
constexpr qint64 kReplyReadBuffer = 256 * 1024;
// Compressed bytes taken per step, and inflated bytes made per step.
constexpr qsizetype kInflateChunk = 64 * 1024;

// The answer's compressed body, inflated here rather than by Qt: Qt inflates what arrives into its
// own buffer before anyone reads it, and refuses an answer past its ratio with an error that leaves
// the reply running until the stall limit. Here the answer's limit counts inflated bytes, so a
// small answer that inflates past it is cut at once as too large.
class Inflater {
public:
    Inflater() {
        if (inflateInit2(&stream_, 15 + 32) != Z_OK)
            failure_ = QStringLiteral("zlib could not start");  // gzip or zlib
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates one compressed piece, handing the output to `out` in pieces; false when the piece
    // does not inflate (failure() says why) or `out` answered false.
    template <class Out>
    bool feed(const QByteArray& compressed, Out&& out) {
        if (failure_) return false;
        if (ended_) return true;  // what follows the stream's end is not read
        started_ = started_ || !compressed.isEmpty();
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
        stream_.avail_in = static_cast<uInt>(compressed.size());
        QByteArray piece(kInflateChunk, Qt::Uninitialized);
        while (stream_.avail_in > 0 && !ended_) {
            stream_.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream_.avail_out = static_cast<uInt>(piece.size());
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                failure_ =
                    stream_.msg ? QString::fromLatin1(stream_.msg) : QStringLiteral("zlib error %1").arg(rc);
                return false;
            }
            ended_ = rc == Z_STREAM_END;
            const qsizetype made = piece.size() - static_cast<qsizetype>(stream_.avail_out);
            if (made > 0 && !out(piece.left(made))) return false;
            if (rc == Z_BUF_ERROR && made == 0) break;  // needs more input
        }
        return true;
    }
    // At the end of the answer: a stream cut before its end is no answer (an empty body is empty).
    void finish() {
        if (!failure_ && started_ && !ended_)
            failure_ = QStringLiteral("the compressed body ends before its stream does");
    }
    const std::optional<QString>& failure() const { return failure_; }

private:
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
    std::optional<QString> failure_;
};

// Reads a reply's body as it arrives, never past its limit: an announced length past it cuts the
// exchange before the body, a body that grows past it cuts it there. A body the answer says is
// gzip- or deflate-encoded is inflated as it arrives and the limit counts what it inflates to.
// Connected for its lifetime.
class BoundedBodyReader {
public:
    using Sink = std::function<bool(const QByteArray&)>;  // false: stop (the sink failed)

    BoundedBodyReader(QNetworkReply* reply, qint64 limit, Sink sink)
        : reply_(reply), limit_(limit), sink_(std::move(sink)) {
        reply->setReadBufferSize(kReplyReadBuffer);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &holder_, [this] { checkHead(); });
        QObject::connect(reply, &QNetworkReply::readyRead, &holder_, [this] { drain(); });
    }

    // Reads what is left once the reply has finished.
    void finish() {
        QObject::disconnect(reply_, nullptr, &holder_, nullptr);
        if (!headChecked_) checkHead();
        drain();
        if (inflater_ && !stopped_ && reply_->error() == QNetworkReply::NoError) {
            inflater_->finish();
            if (inflater_->failure()) inflateFailure_ = inflater_->failure();
        }
    }
    // The size the answer announced or reached when it passed the limit.
    std::optional<qint64> tooLargeAt() const { return tooLargeAt_; }
    // Why an encoded body could not be read: an encoding not asked for, or one that does not inflate.
    const std::optional<QString>& inflateFailure() const { return inflateFailure_; }
    qint64 limit() const { return limit_; }
    qint64 received() const { return received_; }

private:
    void checkHead() {
        if (headChecked_ || stopped_) return;
        const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding.isEmpty() && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
            return;
        headChecked_ = true;
        if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
            inflater_ = std::make_unique<Inflater>();
            // The announced length counts compressed bytes; the limit counts what they inflate to.
            return;
        }
        if (!encoding.isEmpty() && encoding != "identity") {
            inflateFailure_ = QStringLiteral("an encoding that was not asked for: ") +
                              QString::fromLatin1(encoding.left(64));
            stopped_ = true;
            reply_->abort();
            return;
        }
        const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (!announced.isValid() || announced.toLongLong() <= limit_) return;
        stop(announced.toLongLong());
    }
    void drain() {
        if (!headChecked_) checkHead();
        if (stopped_ || !reply_->isOpen()) return;
        while (!stopped_ && reply_->bytesAvailable() > 0) {
            // One byte past the limit is enough to know; read() would reserve whatever it is asked for.
            const qint64 wanted = inflater_ ? std::min<qint64>(reply_->bytesAvailable(), kInflateChunk)
                                            : std::min(reply_->bytesAvailable(), limit_ - received_ + 1);
            if (wanted <= 0) return;
            const QByteArray chunk = reply_->read(wanted);
            if (chunk.isEmpty()) return;
            if (!inflater_) {
                take(chunk);
                continue;
            }
            if (!inflater_->feed(chunk, [this](const QByteArray& piece) { return take(piece); }) &&
                !stopped_) {
                inflateFailure_ = inflater_->failure();
                stopped_ = true;
                reply_->abort();
            }
        }
    }
    // Hands a piece of the body on; false once the reader has stopped.
    bool take(const QByteArray& piece) {
        if (received_ + piece.size() > limit_) {
            stop(received_ + piece.size());
            return false;
        }
        received_ += piece.size();
        if (!sink_(piece)) {
            stopped_ = true;
            reply_->abort();
            return false;
        }
        return true;
    }
    void stop(qint64 size) {
        stopped_ = true;
        tooLargeAt_ = size;
        reply_->abort();
    }

    QNetworkReply* reply_;
    qint64 limit_;
    Sink sink_;
    QObject holder_;
    qint64 received_ = 0;
    bool stopped_ = false;
    bool headChecked_ = false;
    std::unique_ptr<Inflater> inflater_;
    std::optional<qint64> tooLargeAt_;
    std::optional<QString> inflateFailure_;
};

[[noreturn]] void throwTooLarge(const BoundedBodyReader& reader, const QUrl& url, bool download) {
    throw HttpException(HttpErrorKind::tooLarge,
                        (download ? QStringLiteral("Download of ") : QStringLiteral("Answer of ")) +
                            url.toString() +
                            QStringLiteral(" is larger than its limit of %1 bytes").arg(reader.limit()));
}

[[noreturn]] void throwNotInflated(const BoundedBodyReader& reader, const QUrl& url, bool download) {
    throw HttpException(HttpErrorKind::connection,
                        (download ? QStringLiteral("Download of ") : QStringLiteral("Answer of ")) +
                            url.toString() + QStringLiteral(" cannot be read: ") + *reader.inflateFailure());
}

// Cuts the reply when the token is cancelled. A token cancelled already cuts it at once.
class CancelWatch {
public:
    CancelWatch(QNetworkReply* reply, const std::shared_ptr<const CancelToken>& token) {
        if (!token) return;
        QPointer<QNetworkReply> guarded(reply);
        auto cut = [this, guarded] {
            cancelled_ = true;
            if (guarded && !guarded->isFinished()) guarded->abort();
        };
        QObject::connect(token.get(), &CancelToken::cancelled, &holder_, cut);
        if (token->isCancelled()) cut();
    }
    bool cancelled() const { return cancelled_; }

private:
    QObject holder_;
    bool cancelled_ = false;
};

QString cancelledText(const QUrl& url, bool download) {
    return (download ? QStringLiteral("Download of ") : QStringLiteral("Request to ")) + url.toString() +
           QStringLiteral(" cancelled");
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
    HttpResponse response;
    BoundedBodyReader body(reply.get(), options.maxAnswerBytes.value_or(defaults.maxAnswerBytes),
                           [&response](const QByteArray& chunk) {
                               response.body += chunk;
                               return true;
                           });
    const CancelWatch cancel(reply.get(), options.cancel);
    QPointer<QNetworkReply> alive(reply.get());
    auto ended = finishedOrGone(reply.get());
    co_await std::move(ended);
    // The client went away first: its network manager aborted and deleted the reply.
    if (!alive) {
        (void)reply.release();
        throw HttpException(HttpErrorKind::cancelled, clientClosedText());
    }
    body.finish();

    if (cancel.cancelled()) throw HttpException(HttpErrorKind::cancelled, cancelledText(url, false));
    if (body.tooLargeAt()) throwTooLarge(body, url, false);
    if (body.inflateFailure()) throwNotInflated(body, url, false);
    if (watchdog.reason()) throwTimeout(watchdog, url);
    const auto status = statusOf(reply.get());
    if (!status) {
        throw HttpException(reply->error() == QNetworkReply::OperationCanceledError
                                ? HttpErrorKind::cancelled
                                : HttpErrorKind::connection,
                            reply->errorString());
    }
    if (auto refused = redirectRefusal(reply.get(), *status, url)) throw *refused;
    // A body cut short (or unreadable) after a good status line is no answer. An error status
    // stands as it is: a peer may refuse an upload and close before taking all of it.
    if (isTransportError(reply->error(), *status) && *status < 400)
        throw HttpException(HttpErrorKind::connection, reply->errorString(), *status);
    // Qt does not always report a body cut short by the peer's close as an error (seen on busy
    // machines); the declared length tells.
    // An encoded body's length counts the bytes before inflating, which the reader does not keep;
    // a 204 has no body whatever length it names.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (*status >= 200 && *status <= 299 && *status != 204 && declared.isValid() &&
        !reply->hasRawHeader("Content-Encoding") && body.received() < declared.toLongLong()) {
        throw HttpException(HttpErrorKind::connection,
                            QStringLiteral("The answer from %1 ended after %2 of %3 bytes")
                                .arg(url.toString())
                                .arg(body.received())
                                .arg(declared.toLongLong()),
                            *status);
    }
    // Qt reads a chunk size it cannot parse as the last chunk and ends the body there, without an
    // error: a chunked answer with no content at all is taken as unreadable, not as empty.
    if (response.body.isEmpty() && isChunked(reply.get()) && *status >= 200 && *status <= 299) {
        throw HttpException(HttpErrorKind::connection,
                            QStringLiteral("Unreadable chunked answer from ") + url.toString(), *status);
    }
    response.statusCode = *status;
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

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, const QByteArray& body, HttpRequestOptions options) {
    return send("POST", std::move(url), body, std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::putJson(QUrl url, const nlohmann::ordered_json& body,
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

QCoro::Task<HttpResponse> HttpClient::send(const QByteArray& verb, QUrl url, const QByteArray& body,
                                           HttpRequestOptions options) {
    const QNetworkRequest request = buildRequest(url, defaults_, options);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        verb == "GET" ? manager_->get(request) : manager_->sendCustomRequest(request, verb, body));
    return finishReply(std::move(reply), std::move(url), std::move(options), defaults_);
}

QCoro::Task<qint64> HttpClient::downloadToFile(QUrl url, QString filePath, HttpRequestOptions options,
                                               Progress progress) {
    if (options.cancel && options.cancel->isCancelled())
        throw HttpException(HttpErrorKind::cancelled, cancelledText(url, true));
    auto file = std::make_unique<AtomicFileWriter>(filePath);
    if (!file->open()) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    const QNetworkRequest request = buildRequest(url, defaults_, options);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager_->get(request));
    ReplyWatchdog watchdog(reply.get(), options.connectTimeoutMs.value_or(defaults_.connectTimeoutMs),
                           options.stallTimeoutMs.value_or(defaults_.stallTimeoutMs),
                           options.transferTimeoutMs.value_or(defaults_.downloadTimeoutMs));

    bool writeFailed = false;
    AtomicFileWriter* target = file.get();
    QNetworkReply* r = reply.get();
    BoundedBodyReader body(r, options.maxAnswerBytes.value_or(defaults_.maxDownloadBytes),
                           [&writeFailed, target](const QByteArray& chunk) {
                               if (target->write(chunk)) return true;
                               writeFailed = true;
                               return false;
                           });
    const CancelWatch cancel(r, options.cancel);
    QObject holder;
    if (progress) QObject::connect(r, &QNetworkReply::downloadProgress, &holder, progress);
    QPointer<QNetworkReply> alive(r);
    auto ended = finishedOrGone(r);
    co_await std::move(ended);
    if (!alive) {
        (void)reply.release();
        file->cancel();
        throw HttpException(HttpErrorKind::cancelled, clientClosedText());
    }
    QObject::disconnect(r, nullptr, &holder, nullptr);
    body.finish();

    const auto status = statusOf(r);
    // Every failure below leaves no file behind: the writer drops its temporary copy.
    if (cancel.cancelled() || body.tooLargeAt() || body.inflateFailure() || writeFailed || watchdog.reason())
        file->cancel();
    if (cancel.cancelled()) throw HttpException(HttpErrorKind::cancelled, cancelledText(url, true));
    if (body.tooLargeAt()) throwTooLarge(body, url, true);
    if (body.inflateFailure()) throwNotInflated(body, url, true);
    if (writeFailed) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    if (watchdog.reason()) throwTimeout(watchdog, url, true);
    if (!status) {
        file->cancel();
        throw HttpException(r->error() == QNetworkReply::OperationCanceledError ? HttpErrorKind::cancelled
                                                                                : HttpErrorKind::connection,
                            r->errorString());
    }
    if (auto refused = redirectRefusal(r, *status, url)) {
        file->cancel();
        throw *refused;
    }
    if (*status < 200 || *status > 299) {
        file->cancel();
        throw HttpException(
            HttpErrorKind::badResponse,
            QStringLiteral("HTTP ") + QString::number(*status) + QStringLiteral(" for ") + url.toString(),
            *status);
    }
    if (r->error() != QNetworkReply::NoError) {
        // A body cut short after a good status.
        file->cancel();
        throw HttpException(HttpErrorKind::connection, r->errorString(), *status);
    }
    const qint64 written = body.received();
    // A peer that closes early can end the reply without an error; the declared length tells.
    const QVariant declared = r->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && !r->hasRawHeader("Content-Encoding") && written != declared.toLongLong()) {
        file->cancel();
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
