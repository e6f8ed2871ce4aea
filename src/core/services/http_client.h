#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QUrl>

// Declarations only: callers that build bodies or await requests include the full headers.
#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include "core/errors/app_errors.h"

namespace zv {

class CancelToken;
class HttpStream;

// How the program names itself, as the "User-Agent" of every request to the maker's services (the
// firmware catalogue and its downloads, the driver registry and its packages, the version
// document); Qt's own default would say "Mozilla/5.0". A camera's HTTP is no such service.
inline constexpr const char* kAppUserAgent = "ZantriViewer/1.0";

// Why a request ended without a response.
enum class HttpErrorKind {
    connectionTimeout,  // no connection within the connect time-out
    stallTimeout,       // connected, but nothing moved for the stall limit
    transferTimeout,    // the overall limit of the whole exchange passed
    connection,         // refused, reset, host not found, TLS failure ...
    badResponse,        // a download answered with a status outside 200-299; any redirect
    tooLarge,           // the answer passed its size limit, or its compressed body inflates too far
    headerTooLarge,     // the answer's header passed kMaxAnswerHeaderBytes (a line that never ends too)
    headerTimeout,      // the answer's header began but did not end within its time limit
    file,               // a download's target could not be written, or an upload's file read
    cancelled,
};

// "HttpException [connection timeout]: <message>"; the kind words match the texts
// ErrorMessageService looks for.
class HttpException : public AppError {
public:
    HttpException(HttpErrorKind kind, QString message, std::optional<int> statusCode = std::nullopt)
        : AppError(std::move(message)), kind_(kind), statusCode_(statusCode) {}
    HttpErrorKind kind() const { return kind_; }
    std::optional<int> statusCode() const { return statusCode_; }
    QString toText() const override;

private:
    HttpErrorKind kind_;
    std::optional<int> statusCode_;
};

struct HttpResponse {
    int statusCode = 0;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // The body decoded through the bounded JSON reader (core/utils/bounded_json, default limits);
    // throws FormatException when it is not JSON or passes a limit.
    nlohmann::ordered_json json() const;
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// Per-request settings; an absent field takes the client's default.
struct HttpRequestOptions {
    std::optional<int> connectTimeoutMs;
    // No byte sent or received for this long once connected: the exchange has stalled.
    std::optional<int> stallTimeoutMs;
    // Limit of the whole exchange; 0 means none.
    std::optional<int> transferTimeoutMs;
    // From the answer's first byte to the end of its header.
    std::optional<int> headerTimeoutMs;
    // Bytes the answer's body may hold, checked against its announced length and while it arrives;
    // past it the exchange is cut and fails with kind tooLarge.
    std::optional<qint64> maxAnswerBytes;
    // Added to (or replacing) the default headers.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Cancelling it cuts the exchange, which then fails with kind cancelled. Shared: the caller keeps
    // it to cancel, the exchange while it runs.
    std::shared_ptr<const CancelToken> cancel;
};

// One file sent as a form field of a multipart/form-data body, read from disk as it goes out.
struct HttpFilePart {
    QByteArray fieldName;
    QString filePath;
    QString fileName;  // as the peer sees it
    QByteArray contentType = "application/octet-stream";
};

// Bytes an answer's header may take, its status line and every header line together. Whole lines
// are counted as they end; a line that never ends meets curl's own bound of one line (100 KiB) and
// fails the same way. Past it the exchange is cut and fails with kind headerTooLarge.
inline constexpr qint64 kMaxAnswerHeaderBytes = 64 * 1024;

struct HttpClientDefaults {
    int connectTimeoutMs = 3000;
    int stallTimeoutMs = 30000;
    int transferTimeoutMs = 60000;
    // A header arrives in one piece; one that trickles in for seconds is not an answer.
    int headerTimeoutMs = 10000;
    int downloadTimeoutMs = 30 * 60 * 1000;
    qint64 maxAnswerBytes = 4 * 1024 * 1024;              // requests: a JSON answer
    qint64 maxDownloadBytes = qint64(512) * 1024 * 1024;  // downloadToFile
    std::vector<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"},
                                                           {"Accept", "application/json"}};
    // A file of the certificates https peers are checked against; empty (always, but in tests):
    // the system's.
    QString caBundlePath;
};

// What an event stream's answer hands its reader (HttpClient::openStream). Each runs on the UI
// thread and may delete the stream.
struct HttpStreamHandlers {
    // The answer's status, once its header is read.
    std::function<void(int statusCode)> status;
    // The body as it arrives (de-chunked, and inflated when it came compressed), whatever the status.
    std::function<void(const QByteArray& bytes)> body;
    // Once, last: nullopt when the peer ended the answer, else why it ended.
    std::function<void(const std::optional<HttpException>& failure)> ended;
};

// The application's one HTTP client. Callers pass full addresses. Responses of any status but a
// redirect are returned (callers judge the status); failures without a complete response throw
// HttpException. No redirect is ever followed: a 3xx answer fails with kind badResponse and a text
// that names where it pointed, so a checked address cannot hand the request on to another. Every
// answer is read as it arrives, its header never past kMaxAnswerHeaderBytes nor its header time
// limit, its body never past its size limit. libcurl carries the bytes (core/services/
// http_transfer): proxies from the environment (http_proxy, https_proxy, no_proxy), user:password
// of an address answering a Basic challenge, at most six connections to a host at once, and a
// connection whose answer was read whole serves the host's next request; a request that ends any
// other way closes its connection at once. UI thread only.
class HttpClient {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    explicit HttpClient(HttpClientDefaults defaults = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientDefaults& defaults() const { return defaults_; }

    // The request goes out before these return; their arguments are not kept.
    QCoro::Task<HttpResponse> get(QUrl url, const HttpRequestOptions& options = {});
    QCoro::Task<HttpResponse> postJson(QUrl url, const nlohmann::ordered_json& body,
                                       const HttpRequestOptions& options = {});
    QCoro::Task<HttpResponse> post(QUrl url, const QByteArray& body, const HttpRequestOptions& options = {});
    QCoro::Task<HttpResponse> putJson(QUrl url, const nlohmann::ordered_json& body,
                                      const HttpRequestOptions& options = {});
    // POST of a multipart/form-data body holding the one file part; the content type (with its
    // boundary) replaces the default JSON one. A file that cannot be opened fails with kind `file`
    // before anything is sent.
    QCoro::Task<HttpResponse> postMultipartFile(QUrl url, HttpFilePart part, HttpRequestOptions options = {});

    // Streams the body into filePath through AtomicFileWriter: the file appears, whole, only after a
    // complete 2xx answer; otherwise an earlier file is left untouched. Returns the bytes written.
    // Limits: maxAnswerBytes (default maxDownloadBytes), transferTimeoutMs (default
    // downloadTimeoutMs) and the stall limit.
    QCoro::Task<qint64> downloadToFile(QUrl url, QString filePath, HttpRequestOptions options = {},
                                       Progress progress = {});

    // A GET whose answer is handed on as it arrives, for event streams that never end: the header
    // under its byte and time bounds, the body without a size limit (the reader bounds what it
    // keeps) and, unless the options give them, without stall or overall limits. Deleting the
    // stream closes its connection; no handler runs after that.
    std::unique_ptr<HttpStream> openStream(const QUrl& url, HttpStreamHandlers handlers,
                                           const HttpRequestOptions& options = {});

private:
    QCoro::Task<HttpResponse> send(const QByteArray& verb, QUrl url, const QByteArray& body,
                                   const HttpRequestOptions& options);

    struct Live;
    HttpClientDefaults defaults_;
    // The exchanges under way, which a client going away ends.
    std::unique_ptr<Live> live_;
};

// A running event stream of HttpClient::openStream; deleting it closes its connection.
class HttpStream {
public:
    virtual ~HttpStream() = default;

protected:
    HttpStream() = default;
};

}  // namespace zv
