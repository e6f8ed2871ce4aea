#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QIODevice;
class QTimer;

// libcurl carries the bytes; these types hold what the client's requests need of it, and curl.h
// stays inside http_transfer.cpp.
namespace zv {

// Bytes an answer's head may take, all its lines together (interim 1xx heads and a proxy's answer
// to CONNECT too); also the bound of a chunked body's trailers. A server's head is a few hundred
// bytes; a peer that sends more is not followed.
inline constexpr qsizetype kMaxHttpAnswerHeadBytes = 64 * 1024;

struct HttpAnswerHead {
    int statusCode = 0;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // as sent, in order (folded lines joined)
    // The body's length as announced (one length however often it was repeated); nullopt when the
    // answer announced none or is chunked.
    std::optional<qint64> contentLength;

    // The first value of the field (the name compared without case).
    std::optional<QByteArray> value(const QByteArray& name) const;
    // Every value of the field as one list, repeated fields joined with ", " as HTTP reads them.
    std::optional<QByteArray> list(const QByteArray& name) const;
};

// What one transfer sends: the request line and headers (Host, Content-Length and the connection's
// own are curl's), then the body: `body`, the whole of `bodyFile` read as it goes out, `bodyTail`.
struct HttpTransferRequest {
    QByteArray method;
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::unique_ptr<QIODevice> bodyFile;  // open for reading; its size is taken at the start
    QByteArray bodyTail;
    // The certificates https peers are checked against; empty: the system's.
    QString caBundlePath;
};

// Time limits in milliseconds (0: none) and the head's byte bound.
struct HttpTransferLimits {
    int connectMs = 0;   // until the connection (its TLS handshake and a proxy's tunnel too) is up
    int stallMs = 0;     // once connected: no byte sent or received for this long
    int transferMs = 0;  // the whole transfer, a wait for a free connection included
    int headMs = 0;      // from the answer's first byte to the end of its head
    qsizetype headBytes = kMaxHttpAnswerHeadBytes;
    // The body's bytes as they come over the wire (chunk framing and trailers too, still encoded),
    // announced or sent; 0: no bound.
    qint64 wireBytes = 0;
};

class HttpTransport;

// One HTTP/1.1 request and its answer over libcurl, on a connection of the client's HttpTransport:
// the head under its byte and time bounds, then the body as it arrives (still encoded), its chunk
// framing read here under its own bounds. Every end but a whole answer closes its connection at
// once, and nothing reads it afterwards; a whole answer leaves it to the host's next request. A
// kept connection that holds bytes nobody asked for is not used again: the request goes on a fresh
// one. UI thread.
class HttpTransfer : public QObject {
public:
    enum class End {
        running,
        complete,  // the answer was read whole
        connectTimeout,
        stallTimeout,
        transferTimeout,
        headTimeout,       // the head began but did not end within its limit
        headTooLarge,      // the head (or a proxy's answer) passed its byte bound
        malformedHead,     // error() says why
        connectionFailed,  // refused, reset, no such host, TLS, closed before the answer ...
        cutShort,          // the peer closed before the announced length or the last chunk
        unreadableBody,    // a chunked body that cannot be read; error() says why
        bodyTooLarge,      // the body's bytes on the wire pass limits().wireBytes (announced or sent)
        bodySourceFailed,  // bodyFile could not be read; error() says why
        stoppedByReader,   // a handler answered false
        aborted,           // abort()
        clientGone,        // abort(true): the client that ran it went away
    };

    struct Handlers {
        // The final head; false ends the transfer there, before any body.
        std::function<bool(const HttpAnswerHead&)> head;
        // Body bytes as they arrive (de-chunked, still encoded); false ends the transfer.
        std::function<bool(const QByteArray&)> body;
        // Once, from the event loop, after the end: no handler runs after it. The transfer may be
        // disposed of in it.
        std::function<void()> finished;
    };

    HttpTransfer(HttpTransport& transport, HttpTransferRequest request, HttpTransferLimits limits,
                 Handlers handlers);
    // Closes the connection if the transfer still runs; runs no handler. A handler may delete its
    // own transfer: curl's handle then goes once curl has returned.
    ~HttpTransfer() override;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    void start();
    // Ends the transfer now (its connection closes) unless it has ended; `finished` still runs.
    // Handlers may call it.
    void abort(bool clientGone = false);
    // For its owner instead of deleting it: ends it as abort() does, runs no handler from now on,
    // and deletes it from the event loop (a handler may be running it).
    void dispose();

    End end() const { return end_; }
    bool isFinished() const { return end_ != End::running; }
    // The reason behind connectionFailed, malformedHead, unreadableBody and bodySourceFailed, in
    // the user's words.
    const QString& error() const { return error_; }
    const QUrl& url() const { return url_; }
    const HttpTransferLimits& limits() const { return limits_; }

    // The final head, once it was read whole.
    const std::optional<HttpAnswerHead>& head() const { return head_; }
    // Body bytes received as sent (chunk framing aside), and the length the head announced.
    qint64 bodyBytes() const { return bodyBytes_; }
    std::optional<qint64> announcedLength() const { return head_ ? head_->contentLength : std::nullopt; }

    struct Easy;  // the curl handle and what its callbacks keep (http_transfer.cpp)

private:
    friend class HttpTransport;

    void finish(End end, const QString& error = {});
    bool takeBody(const QByteArray& bytes);
    void curlDone(int result);
    void startAgainOnAFreshConnection();
    QTimer* makeTimer(int ms, End end);
    void moved();

    QPointer<HttpTransport> transport_;
    QUrl url_;
    HttpTransferLimits limits_;
    Handlers handlers_;
    std::unique_ptr<Easy> easy_;
    QTimer* stallTimer_ = nullptr;
    QTimer* transferTimer_ = nullptr;
    QTimer* headTimer_ = nullptr;
    std::optional<HttpAnswerHead> head_;
    qint64 bodyBytes_ = 0;
    End end_ = End::running;
    QString error_;
    bool disposed_ = false;
};

// The connections of one HTTP client: a libcurl multi handle driven from this thread's event loop
// (its sockets watched by QSocketNotifier, its timer a QTimer). At most kMaxHttpHostConnections at
// once to one host, the host's further requests queued; a connection whose answer was read whole
// serves the host's next request. curl (and its TLS library) starts with the first transfer, not
// with the transport. A call curl refuses while it runs (a handler turned the event loop) is made
// again once curl has returned. UI thread.
class HttpTransport : public QObject {
public:
    HttpTransport();
    // Ends every transfer still running (clientGone) and closes every connection.
    ~HttpTransport() override;
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // For its owner instead of deleting it: a handler running inside curl may be the one that lets
    // the client go, and curl's handle must outlive that call.
    static void release(HttpTransport* transport);

    struct Multi;  // the curl multi handle and its sockets (http_transfer.cpp)

private:
    friend class HttpTransfer;

    void add(HttpTransfer* transfer);
    void remove(HttpTransfer* transfer);
    void detach(HttpTransfer* transfer);
    void socketAction(int socket, int events);
    void afterCurl();

    std::unique_ptr<Multi> multi_;
};

inline constexpr int kMaxHttpHostConnections = 6;

}  // namespace zv
