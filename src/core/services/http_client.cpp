#include "core/services/http_client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/async/cancel_token.h"
#include "core/services/http_content_decoding.h"
#include "core/services/http_transfer.h"
#include "core/utils/app_logger.h"
#include "core/utils/atomic_file_writer.h"
#include "core/utils/bounded_json.h"
#include "core/utils/regular_file.h"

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
        case HttpErrorKind::headerTooLarge:
            return QStringLiteral("header too large");
        case HttpErrorKind::headerTimeout:
            return QStringLiteral("header timeout");
        case HttpErrorKind::file:
            return QStringLiteral("file error");
        case HttpErrorKind::cancelled:
            return QStringLiteral("request cancelled");
    }
    return QStringLiteral("unknown");
}

static_assert(kMaxAnswerHeaderBytes == kMaxHttpAnswerHeadBytes, "one header bound");

// "10 min", "90 s" or "250 ms": the largest unit that states the limit exactly.
QString durationText(int ms) {
    if (ms >= 60000 && ms % 60000 == 0) return QStringLiteral("%1 min").arg(ms / 60000);
    if (ms >= 1000 && ms % 1000 == 0) return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

// The answer's body, taken as it arrives and never past its limit: an announced length past it
// ends the transfer before the body, a body that grows past it ends it there. A body the answer
// says is encoded (gzip, deflate, a list of them) is decoded as it arrives and the limit counts
// what it decodes to.
class AnswerBody {
public:
    using Sink = std::function<bool(const QByteArray&)>;  // false: stop (the sink failed)

    AnswerBody(qint64 limit, Sink sink) : limit_(limit), sink_(std::move(sink)) {}

    // At the head; false ends the transfer.
    bool head(const HttpAnswerHead& head) {
        // Two Content-Encoding fields are one list, as HTTP reads them.
        const std::optional<QByteArray> encoding = head.list("Content-Encoding");
        if (encoding) {
            QString problem;
            decoder_ = HttpContentDecoder::forEncoding(*encoding, &problem);
            if (!problem.isEmpty()) {
                inflateFailure_ = problem;
                return false;
            }
            // The announced length counts encoded bytes; the limit counts what they decode to.
            if (decoder_) return true;
        }
        if (head.contentLength && *head.contentLength > limit_) {
            tooLargeAt_ = *head.contentLength;
            return false;
        }
        return true;
    }
    // A piece of the body as sent; false ends the transfer.
    bool take(const QByteArray& raw) {
        if (!decoder_) return pass(raw);
        if (decoder_->feed(raw, [this](const QByteArray& piece) { return pass(piece); })) return true;
        if (!tooLargeAt_ && !sinkFailed_) inflateFailure_ = decoder_->failure();
        return false;
    }
    // Once the body is whole: a compressed stream cut before its end is no body.
    void finish() {
        if (!decoder_ || tooLargeAt_ || sinkFailed_) return;
        if (!decoder_->finish()) inflateFailure_ = decoder_->failure();
    }
    // The size the answer announced or reached when it passed the limit.
    std::optional<qint64> tooLargeAt() const { return tooLargeAt_; }
    // Why an encoded body could not be read: an encoding not asked for, or one that does not inflate.
    const std::optional<QString>& inflateFailure() const { return inflateFailure_; }
    bool sinkFailed() const { return sinkFailed_; }
    qint64 limit() const { return limit_; }
    // Bytes handed to the sink (inflated ones for a compressed body).
    qint64 received() const { return received_; }

private:
    bool pass(const QByteArray& piece) {
        if (received_ + piece.size() > limit_) {
            tooLargeAt_ = received_ + piece.size();
            return false;
        }
        received_ += piece.size();
        if (sink_(piece)) return true;
        sinkFailed_ = true;
        return false;
    }

    qint64 limit_;
    Sink sink_;
    qint64 received_ = 0;
    bool sinkFailed_ = false;
    std::unique_ptr<HttpContentDecoder> decoder_;
    std::optional<qint64> tooLargeAt_;
    std::optional<QString> inflateFailure_;
};

// An address as a text shows it: never with its user information, whose password a failure would
// otherwise carry into the window, the log and a tool's output.
QString shown(const QUrl& url) { return url.toString(QUrl::RemoveUserInfo); }

// Where a refused redirect pointed, as the peer wrote it but without user information.
QString shownLocation(const QByteArray& location) {
    const QString text = QString::fromLatin1(location.left(512));
    const QUrl url(text);
    return url.isValid() ? shown(url) : AppLogger::maskUrlUserInfo(text);
}

[[noreturn]] void throwTooLarge(const AnswerBody& body, const QUrl& url, bool download) {
    throw HttpException(HttpErrorKind::tooLarge,
                        (download ? QStringLiteral("Download of ") : QStringLiteral("Answer of ")) +
                            shown(url) +
                            QStringLiteral(" is larger than its limit of %1 bytes").arg(body.limit()));
}

[[noreturn]] void throwNotInflated(const AnswerBody& body, const QUrl& url, bool download) {
    throw HttpException(HttpErrorKind::connection,
                        (download ? QStringLiteral("Download of ") : QStringLiteral("Answer of ")) +
                            shown(url) + QStringLiteral(" cannot be read: ") + *body.inflateFailure());
}

QString cancelledText(const QUrl& url, bool download) {
    return (download ? QStringLiteral("Download of ") : QStringLiteral("Request to ")) + shown(url) +
           QStringLiteral(" cancelled");
}

QString unreadableText(const QUrl& url, const QString& why) {
    return QStringLiteral("The answer from ") + shown(url) + QStringLiteral(" cannot be read: ") + why;
}

QString clientClosedText() { return QStringLiteral("The HTTP client was closed before the answer arrived"); }

std::optional<HttpException> redirectRefusal(const HttpAnswerHead& head, const QUrl& url) {
    const int status = head.statusCode;
    if (status < 300 || status > 399) return std::nullopt;
    const QByteArray location = head.value("Location").value_or(QByteArray());
    QString text = QStringLiteral("Refused redirect (HTTP %1) from ").arg(status) + shown(url);
    if (!location.isEmpty()) text += QStringLiteral(" to ") + shownLocation(location);
    return HttpException(HttpErrorKind::badResponse, text, status);
}

// Why a transfer ended without a whole answer, as the caller's failure; nullopt for a whole
// answer and for the ends its reader or its owner caused (they know why).
std::optional<HttpException> transferFailure(const HttpTransfer& e, bool download) {
    const QString url = shown(e.url());
    const auto within = [&url](const QString& what) { return what + QStringLiteral(" (") + url + u')'; };
    const std::optional<int> status =
        e.head() ? std::optional<int>(e.head()->statusCode) : std::optional<int>();
    switch (e.end()) {
        case HttpTransfer::End::connectTimeout:
            return HttpException(
                HttpErrorKind::connectionTimeout,
                within(QStringLiteral("No connection within %1 ms").arg(e.limits().connectMs)));
        case HttpTransfer::End::stallTimeout:
            return HttpException(HttpErrorKind::stallTimeout,
                                 within(QStringLiteral("No data moved for %1 ms").arg(e.limits().stallMs)));
        case HttpTransfer::End::transferTimeout:
            return HttpException(HttpErrorKind::transferTimeout,
                                 within((download ? QStringLiteral("The download took longer than ")
                                                  : QStringLiteral("The request took longer than ")) +
                                        durationText(e.limits().transferMs)));
        case HttpTransfer::End::headTimeout:
            return HttpException(HttpErrorKind::headerTimeout, QStringLiteral("The answer's header from ") +
                                                                   url +
                                                                   QStringLiteral(" did not end within ") +
                                                                   durationText(e.limits().headMs));
        case HttpTransfer::End::headTooLarge:
            return HttpException(
                HttpErrorKind::headerTooLarge,
                QStringLiteral("The answer's header from ") + url +
                    QStringLiteral(" is larger than %1 KiB").arg(e.limits().headBytes / 1024));
        case HttpTransfer::End::malformedHead:
            return HttpException(HttpErrorKind::connection, unreadableText(e.url(), e.error()));
        case HttpTransfer::End::connectionFailed:
            return HttpException(HttpErrorKind::connection, e.error(), status);
        case HttpTransfer::End::cutShort:
            if (!e.announcedLength()) {
                return HttpException(
                    HttpErrorKind::connection,
                    QStringLiteral("The answer from ") + url + QStringLiteral(" ended before its last chunk"),
                    status);
            }
            return HttpException(HttpErrorKind::connection,
                                 (download ? QStringLiteral("Download of %1 ended after %2 of %3 bytes")
                                           : QStringLiteral("The answer from %1 ended after %2 of %3 bytes"))
                                     .arg(url)
                                     .arg(e.bodyBytes())
                                     .arg(*e.announcedLength()),
                                 status);
        case HttpTransfer::End::unreadableBody:
            return HttpException(
                HttpErrorKind::connection,
                QStringLiteral("Unreadable chunked answer from ") + url + QStringLiteral(": ") + e.error(),
                status);
        case HttpTransfer::End::running:
        case HttpTransfer::End::complete:
        case HttpTransfer::End::bodySourceFailed:
        case HttpTransfer::End::stoppedByReader:
        case HttpTransfer::End::aborted:
        case HttpTransfer::End::clientGone:
            break;
    }
    return std::nullopt;
}

// The request's headers: the client's defaults (but `skipDefault`), replaced or joined by the
// request's own; then the encodings the body reader inflates, unless the request names its own.
std::vector<std::pair<QByteArray, QByteArray>> requestHeaders(const HttpClientDefaults& d,
                                                              const HttpRequestOptions& o,
                                                              const QByteArray& skipDefault = {}) {
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    auto set = [&headers](const QByteArray& name, const QByteArray& value) {
        for (auto& [k, v] : headers) {
            if (k.compare(name, Qt::CaseInsensitive) == 0) {
                k = name;
                v = value;
                return;
            }
        }
        headers.emplace_back(name, value);
    };
    for (const auto& [k, v] : d.headers) {
        if (skipDefault.isEmpty() || k.compare(skipDefault, Qt::CaseInsensitive) != 0) set(k, v);
    }
    for (const auto& [k, v] : o.headers) set(k, v);
    const bool named = std::any_of(headers.begin(), headers.end(), [](const auto& h) {
        return h.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
    });
    if (!named) headers.emplace_back("Accept-Encoding", "gzip, deflate");
    return headers;
}

HttpTransferLimits transferLimits(const HttpClientDefaults& d, const HttpRequestOptions& o, int transferMs) {
    HttpTransferLimits limits;
    limits.connectMs = o.connectTimeoutMs.value_or(d.connectTimeoutMs);
    limits.stallMs = o.stallTimeoutMs.value_or(d.stallTimeoutMs);
    limits.transferMs = o.transferTimeoutMs.value_or(transferMs);
    limits.headMs = o.headerTimeoutMs.value_or(d.headerTimeoutMs);
    limits.headBytes = kMaxAnswerHeaderBytes;
    return limits;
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

// A transfer owned by a request or a stream: let go, it ends at once (its connection closes) and
// is deleted from the event loop.
struct DisposeTransfer {
    void operator()(HttpTransfer* e) const {
        if (e) e->dispose();
    }
};
using OwnedTransfer = std::unique_ptr<HttpTransfer, DisposeTransfer>;

// Cuts the transfer when the token is cancelled. A token cancelled already cuts it at once.
class CancelWatch {
public:
    CancelWatch(HttpTransfer* transfer, const std::shared_ptr<const CancelToken>& token) {
        if (!token) return;
        QPointer<HttpTransfer> guarded(transfer);
        auto cut = [this, guarded] {
            cancelled_ = true;
            if (guarded) guarded->abort();
        };
        QObject::connect(token.get(), &CancelToken::cancelled, &holder_, cut);
        if (token->isCancelled()) cut();
    }
    bool cancelled() const { return cancelled_; }

private:
    QObject holder_;
    bool cancelled_ = false;
};

// One request's state, from the transfer's start to its answer; the request's coroutine owns it.
struct RequestRun {
    RequestRun(qint64 limit, AnswerBody::Sink sink) : body(limit, std::move(sink)) {}

    AnswerBody body;
    std::optional<HttpException> redirect;
    detail::CompletionSignal ended;
    bool finished = false;
    OwnedTransfer transfer;
    std::unique_ptr<CancelWatch> cancel;

    HttpTransfer::Handlers handlers(const QUrl& url) {
        HttpTransfer::Handlers h;
        h.head = [this, url](const HttpAnswerHead& head) {
            redirect = redirectRefusal(head, url);
            return !redirect && body.head(head);
        };
        h.body = [this](const QByteArray& bytes) { return body.take(bytes); };
        h.finished = [this] {
            finished = true;
            emit ended.done();
        };
        return h;
    }
};

// Waits for the transfer's end, which always comes from the event loop: a client going away ends
// its transfers from its destructor, and the request must not go on until that destructor is over.
QCoro::Task<> transferEnded(RequestRun* run) {
    if (run->finished) co_return;
    auto done = qCoro(&run->ended, &detail::CompletionSignal::done);
    co_await std::move(done);
}

}  // namespace

struct HttpClient::Live {
    // Owned; let go through HttpTransport::release, never deleted while curl runs it.
    HttpTransport* transport = new HttpTransport;
};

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
    : defaults_(std::move(defaults)), live_(std::make_unique<Live>()) {}

// Requests still waiting end as "cancelled" later on the event loop: their connections close now.
HttpClient::~HttpClient() { HttpTransport::release(std::exchange(live_->transport, nullptr)); }

namespace {

// Waits for the request's transfer and turns it into a response or an HttpException.
QCoro::Task<HttpResponse> finishRequest(std::unique_ptr<RequestRun> run,
                                        std::shared_ptr<HttpResponse> response, QUrl url,
                                        std::optional<QString> uploadPath) {
    auto ended = transferEnded(run.get());
    co_await std::move(ended);
    const HttpTransfer& e = *run->transfer;
    if (e.end() == HttpTransfer::End::clientGone)
        throw HttpException(HttpErrorKind::cancelled, clientClosedText());
    if (run->cancel && run->cancel->cancelled())
        throw HttpException(HttpErrorKind::cancelled, cancelledText(url, false));
    if (run->body.tooLargeAt()) throwTooLarge(run->body, url, false);
    if (run->redirect) throw *run->redirect;
    if (e.end() == HttpTransfer::End::complete) run->body.finish();
    if (run->body.inflateFailure()) throwNotInflated(run->body, url, false);
    if (e.end() == HttpTransfer::End::bodySourceFailed) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot read ") +
                                                     uploadPath.value_or(QString()) + QStringLiteral(": ") +
                                                     e.error());
    }
    std::optional<HttpException> failure = transferFailure(e, false);
    // An error status stands as it is, whatever befell the body: a peer may refuse an upload and
    // close before taking all of it.
    const bool errorStatus = e.head() && e.head()->statusCode >= 400;
    if (failure && !(errorStatus && failure->statusCode())) throw *failure;
    if (!e.head())
        throw HttpException(HttpErrorKind::connection, unreadableText(url, QStringLiteral("it ended")));
    response->statusCode = e.head()->statusCode;
    response->headers = e.head()->headers;
    HttpResponse copy = *response;
    co_return copy;
}

}  // namespace

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, const HttpRequestOptions& options) {
    return send("GET", std::move(url), {}, options);
}

QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, const nlohmann::ordered_json& body,
                                               const HttpRequestOptions& options) {
    return send("POST", std::move(url), QByteArray::fromStdString(body.dump()), options);
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, const QByteArray& body,
                                           const HttpRequestOptions& options) {
    return send("POST", std::move(url), body, options);
}

QCoro::Task<HttpResponse> HttpClient::putJson(QUrl url, const nlohmann::ordered_json& body,
                                              const HttpRequestOptions& options) {
    return send("PUT", std::move(url), QByteArray::fromStdString(body.dump()), options);
}

namespace {

// Starts a request's transfer on the client's connections and hands it to its coroutine.
QCoro::Task<HttpResponse> startRequest(HttpTransferRequest request, const HttpClientDefaults& defaults,
                                       const HttpRequestOptions& options, HttpTransport& transport,
                                       std::optional<QString> uploadPath = std::nullopt) {
    auto response = std::make_shared<HttpResponse>();  // shared: the sink fills what the coroutine returns
    auto run = std::make_unique<RequestRun>(options.maxAnswerBytes.value_or(defaults.maxAnswerBytes),
                                            [response](const QByteArray& piece) {
                                                response->body += piece;
                                                return true;
                                            });
    const QUrl url = request.url;
    run->transfer.reset(new HttpTransfer(transport, std::move(request),
                                         transferLimits(defaults, options, defaults.transferTimeoutMs),
                                         run->handlers(url)));
    run->cancel = std::make_unique<CancelWatch>(run->transfer.get(), options.cancel);
    run->transfer->start();
    return finishRequest(std::move(run), std::move(response), url, std::move(uploadPath));
}

}  // namespace

QCoro::Task<HttpResponse> HttpClient::postMultipartFile(QUrl url, HttpFilePart part,
                                                        HttpRequestOptions options) {
    // Opened the one way that never waits on what it finds: a folder has nothing to send, and a FIFO
    // would hold the UI thread.
    RegularFile opened = RegularFile::openForReading(part.filePath);
    auto file = std::make_unique<QFile>();
    const int descriptor = opened.isOpen() ? ::dup(opened.descriptor()) : -1;
    if (descriptor < 0 || !file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        QString why = opened.problem();
        if (opened.isOpen())
            why = descriptor < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file->errorString();
        if (descriptor >= 0 && !file->isOpen()) ::close(descriptor);
        throw HttpException(HttpErrorKind::file,
                            QStringLiteral("Cannot read ") + part.filePath + QStringLiteral(": ") + why);
    }
    const QByteArray boundary = "zv-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    HttpTransferRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = requestHeaders(defaults_, options, "Content-Type");
    request.caBundlePath = defaults_.caBundlePath;
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                   dispositionValue(part.fieldName) + "\"; filename=\"" +
                   dispositionValue(part.fileName.toUtf8()) + "\"\r\nContent-Type: " + part.contentType +
                   "\r\n\r\n";
    request.bodyFile = std::move(file);
    request.bodyTail = "\r\n--" + boundary + "--\r\n";
    auto sent = startRequest(std::move(request), defaults_, options, *live_->transport, part.filePath);
    HttpResponse response = co_await std::move(sent);
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::send(const QByteArray& verb, QUrl url, const QByteArray& body,
                                           const HttpRequestOptions& options) {
    HttpTransferRequest request;
    request.method = verb;
    request.url = std::move(url);
    request.headers = requestHeaders(defaults_, options);
    request.caBundlePath = defaults_.caBundlePath;
    request.body = body;
    return startRequest(std::move(request), defaults_, options, *live_->transport);
}

namespace {

QCoro::Task<qint64> finishDownload(std::unique_ptr<RequestRun> run, std::unique_ptr<AtomicFileWriter> file,
                                   std::shared_ptr<bool> writeFailed, QUrl url, QString filePath) {
    auto ended = transferEnded(run.get());
    co_await std::move(ended);
    const HttpTransfer& e = *run->transfer;
    const bool complete = e.end() == HttpTransfer::End::complete;
    if (complete) run->body.finish();
    const std::optional<int> status = e.head() ? std::optional<int>(e.head()->statusCode) : std::nullopt;
    // Every failure below leaves no file behind: the writer drops its temporary copy.
    const bool whole = complete && !run->body.inflateFailure() && !run->redirect && status &&
                       *status >= 200 && *status <= 299;
    if (!whole) file->cancel();
    if (e.end() == HttpTransfer::End::clientGone)
        throw HttpException(HttpErrorKind::cancelled, clientClosedText());
    if (run->cancel && run->cancel->cancelled())
        throw HttpException(HttpErrorKind::cancelled, cancelledText(url, true));
    if (run->body.tooLargeAt()) throwTooLarge(run->body, url, true);
    if (run->redirect) throw *run->redirect;
    if (run->body.inflateFailure()) throwNotInflated(run->body, url, true);
    if (*writeFailed) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    const std::optional<HttpException> failure = transferFailure(e, true);
    if (status && (*status < 200 || *status > 299)) {
        throw HttpException(
            HttpErrorKind::badResponse,
            QStringLiteral("HTTP ") + QString::number(*status) + QStringLiteral(" for ") + shown(url),
            *status);
    }
    if (failure) throw *failure;
    if (!whole)
        throw HttpException(HttpErrorKind::connection, unreadableText(url, QStringLiteral("it ended")));
    if (!file->commit()) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    co_return run->body.received();
}

}  // namespace

QCoro::Task<qint64> HttpClient::downloadToFile(QUrl url, QString filePath, HttpRequestOptions options,
                                               Progress progress) {
    if (options.cancel && options.cancel->isCancelled())
        throw HttpException(HttpErrorKind::cancelled, cancelledText(url, true));
    auto file = std::make_unique<AtomicFileWriter>(filePath);
    if (!file->open()) {
        throw HttpException(HttpErrorKind::file, QStringLiteral("Cannot write ") + filePath +
                                                     QStringLiteral(": ") + file->errorString());
    }
    auto writeFailed = std::make_shared<bool>(false);  // shared: the sink sets it, the coroutine reads it
    AtomicFileWriter* target = file.get();
    auto run = std::make_unique<RequestRun>(options.maxAnswerBytes.value_or(defaults_.maxDownloadBytes),
                                            [writeFailed, target](const QByteArray& chunk) {
                                                if (target->write(chunk)) return true;
                                                *writeFailed = true;
                                                return false;
                                            });
    HttpTransferRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = requestHeaders(defaults_, options);
    request.caBundlePath = defaults_.caBundlePath;
    HttpTransfer::Handlers handlers = run->handlers(url);
    if (progress) {
        // Bytes of the body as sent (before inflating) and the length announced, -1 when none was:
        // once with the header, then with every piece.
        RequestRun* r = run.get();
        auto tell = [progress, r] {
            progress(r->transfer->bodyBytes(), r->transfer->announcedLength().value_or(-1));
        };
        handlers.head = [head = std::move(handlers.head), tell](const HttpAnswerHead& answer) {
            if (!head(answer)) return false;
            tell();
            return true;
        };
        handlers.body = [take = std::move(handlers.body), tell](const QByteArray& bytes) {
            if (!take(bytes)) return false;
            tell();
            return true;
        };
    }
    run->transfer.reset(new HttpTransfer(*live_->transport, std::move(request),
                                         transferLimits(defaults_, options, defaults_.downloadTimeoutMs),
                                         std::move(handlers)));
    run->cancel = std::make_unique<CancelWatch>(run->transfer.get(), options.cancel);
    run->transfer->start();
    auto finished = finishDownload(std::move(run), std::move(file), std::move(writeFailed), url, filePath);
    const qint64 written = co_await std::move(finished);
    co_return written;
}

namespace {

// What an event stream's transfer reads with. Shared by the stream and the transfer's handlers: the
// reader may delete the stream from inside a handler, which then runs to its end on this.
struct StreamState {
    StreamState(QUrl url, HttpStreamHandlers handlers)
        : url(std::move(url)),
          handlers(std::move(handlers)),
          // The reader bounds what it keeps of an endless body; only the inflating is done here.
          body(std::numeric_limits<qint64>::max(), [this](const QByteArray& piece) {
              if (!closed && this->handlers.body) this->handlers.body(piece);
              return !closed;
          }) {}

    QUrl url;
    HttpStreamHandlers handlers;
    AnswerBody body;
    HttpTransfer* transfer = nullptr;  // whose handlers hold this
    bool closed = false;               // the stream was deleted: nothing more reaches the reader

    std::optional<HttpException> failure() {
        const HttpTransfer& e = *transfer;
        if (e.end() == HttpTransfer::End::complete) body.finish();
        if (body.inflateFailure())
            return HttpException(HttpErrorKind::connection, unreadableText(url, *body.inflateFailure()));
        if (e.end() == HttpTransfer::End::complete) return std::nullopt;
        if (e.end() == HttpTransfer::End::clientGone)
            return HttpException(HttpErrorKind::cancelled, clientClosedText());
        if (auto failure = transferFailure(e, false)) return failure;
        return HttpException(HttpErrorKind::cancelled, cancelledText(url, false));
    }
};

class TransferStream final : public HttpStream {
public:
    TransferStream(std::shared_ptr<StreamState> state, OwnedTransfer transfer)
        : state_(std::move(state)), transfer_(std::move(transfer)) {}
    ~TransferStream() override { state_->closed = true; }

private:
    std::shared_ptr<StreamState> state_;
    OwnedTransfer transfer_;
};

HttpTransfer::Handlers streamHandlers(const std::shared_ptr<StreamState>& state) {
    HttpTransfer::Handlers h;
    h.head = [state](const HttpAnswerHead& head) {
        const bool readable = state->body.head(head);
        if (!state->closed && state->handlers.status) state->handlers.status(head.statusCode);
        return readable && !state->closed;
    };
    h.body = [state](const QByteArray& bytes) { return state->body.take(bytes); };
    h.finished = [state] {
        const std::optional<HttpException> failure = state->failure();
        if (!state->closed && state->handlers.ended) state->handlers.ended(failure);
    };
    return h;
}

}  // namespace

std::unique_ptr<HttpStream> HttpClient::openStream(const QUrl& url, HttpStreamHandlers handlers,
                                                   const HttpRequestOptions& options) {
    // shared: the stream and its transfer's handlers, which may outlive the stream by a moment
    auto state = std::make_shared<StreamState>(url, std::move(handlers));
    HttpTransferRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = requestHeaders(defaults_, options);
    request.caBundlePath = defaults_.caBundlePath;
    HttpTransferLimits limits = transferLimits(defaults_, options, 0);
    // An event stream may be quiet for long and never ends: only such limits as the caller gives.
    limits.stallMs = options.stallTimeoutMs.value_or(0);
    limits.transferMs = options.transferTimeoutMs.value_or(0);
    OwnedTransfer transfer(
        new HttpTransfer(*live_->transport, std::move(request), limits, streamHandlers(state)));
    state->transfer = transfer.get();
    transfer->start();
    return std::make_unique<TransferStream>(std::move(state), std::move(transfer));
}

}  // namespace zv
