#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include "core/services/http_wire.h"

class QAbstractSocket;
class QIODevice;
class QTimer;

namespace zv {

// What one exchange sends: the request line and headers (Host, Content-Length and "Connection:
// close" are added), then the body: `body`, the whole of `bodyFile` read as it goes out, `bodyTail`.
struct HttpExchangeRequest {
    QByteArray method;
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::unique_ptr<QIODevice> bodyFile;  // open for reading; its size is taken at the start
    QByteArray bodyTail;
};

// Time limits in milliseconds (0: none) and the head's byte bound.
struct HttpExchangeLimits {
    int connectMs = 0;   // until the connection (and its TLS handshake) is up
    int stallMs = 0;     // once connected: no byte sent or received for this long
    int transferMs = 0;  // the whole exchange
    int headMs = 0;      // from the answer's first byte to the end of its head
    qsizetype headBytes = kMaxHttpAnswerHeadBytes;
};

// One HTTP/1.1 exchange on a connection of its own (QTcpSocket, or QSslSocket with Qt's default
// certificate checks for https), read here as it arrives: the head under its byte and time bounds,
// then the body by its length, its chunks or the peer's close. Every end, whatever its
// reason, closes the connection at once, and nothing reads it afterwards. UI thread.
//
// Qt's own HTTP stack (QNetworkAccessManager, Qt 6.4) reads an answer's head on a thread of its own
// into a buffer without a bound, and while the peer keeps sending it never leaves that read: a head
// that never ends fills memory, an abort() never reaches the connection, and the host's other
// requests wait behind it. Hence this exchange.
class HttpExchange : public QObject {
public:
    enum class End {
        running,
        complete,  // the answer was read whole
        connectTimeout,
        stallTimeout,
        transferTimeout,
        headTimeout,       // the head began but did not end within its limit
        headTooLarge,      // the head passed its byte bound
        malformedHead,     // error() says why
        connectionFailed,  // refused, reset, no such host, TLS, closed before the answer ended ...
        cutShort,          // the peer closed before the announced length or the last chunk
        unreadableBody,    // a chunked body that cannot be read; error() says why
        bodySourceFailed,  // bodyFile could not be read; error() says why
        stoppedByReader,   // a handler answered false
        aborted,           // abort()
        clientGone,        // abort(true): the client that ran it went away
    };

    struct Handlers {
        // The final head; false ends the exchange there, before any body.
        std::function<bool(const HttpAnswerHead&)> head;
        // Body bytes as they arrive (de-chunked, still encoded); false ends the exchange.
        std::function<bool(const QByteArray&)> body;
        // Once, from the event loop, after the end: no handler runs after it. The exchange may be
        // disposed of in it.
        std::function<void()> finished;
    };

    HttpExchange(HttpExchangeRequest request, HttpExchangeLimits limits, Handlers handlers);
    // Closes the connection if it is still open; runs no handler.
    ~HttpExchange() override;
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    void start();
    // Ends the exchange now (the connection closes) unless it has ended; `finished` still runs.
    // Handlers may call it.
    void abort(bool clientGone = false);
    // For its owner instead of deleting it: ends it as abort() does, runs no handler from now on,
    // and deletes it from the event loop (a handler may be running it).
    void dispose();

    End end() const { return end_; }
    bool isFinished() const { return end_ != End::running; }
    // The reason behind connectionFailed, malformedHead, unreadableBody and bodySourceFailed.
    const QString& error() const { return error_; }
    const QUrl& url() const { return url_; }
    const HttpExchangeLimits& limits() const { return limits_; }

    // The final head, once it was read whole.
    const std::optional<HttpAnswerHead>& head() const { return head_; }
    // Body bytes received as sent (chunk framing aside), and the length the head announced.
    qint64 bodyBytes() const { return bodyBytes_; }
    std::optional<qint64> announcedLength() const { return announced_; }

private:
    enum class Framing { none, length, chunked, untilClose };

    void connectSocket();
    void onConnected();
    void sendRequest();
    void sendMoreBody();
    void onReadyRead();
    void onSocketError();
    void take(const QByteArray& bytes);
    void takeBody(const char* data, qsizetype size);
    bool deliver(const QByteArray& bytes);
    void onPeerClosed();
    bool startBody();
    void finish(End end, const QString& error = {});
    QTimer* makeTimer(int ms, End end);

    QUrl url_;
    HttpExchangeRequest request_;
    HttpExchangeLimits limits_;
    Handlers handlers_;
    std::unique_ptr<QAbstractSocket> socket_;
    QTimer* connectTimer_ = nullptr;
    QTimer* stallTimer_ = nullptr;
    QTimer* transferTimer_ = nullptr;
    QTimer* headTimer_ = nullptr;
    bool connected_ = false;
    bool requestSent_ = false;
    bool answerBegun_ = false;
    qint64 fileLeft_ = 0;
    HttpAnswerHeadReader headReader_;
    HttpChunkedBodyReader chunks_;
    std::optional<HttpAnswerHead> head_;
    Framing framing_ = Framing::none;
    std::optional<qint64> announced_;
    qint64 bodyBytes_ = 0;
    End end_ = End::running;
    QString error_;
    bool disposed_ = false;
};

}  // namespace zv
