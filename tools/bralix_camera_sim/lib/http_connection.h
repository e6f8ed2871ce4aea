#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTcpSocket;

namespace bralixsim {

// Reads one HTTP/1.1 request from bytes as they arrive: the head, then a Content-Length or chunked
// body. Nothing is assumed about how the bytes are split.
class HttpRequestParser {
public:
    enum class Result { NeedMore, Complete, Error };

    static constexpr qsizetype kMaxHead = 64 * 1024;
    static constexpr qsizetype kMaxBody = 256 * 1024 * 1024;

    Result feed(const QByteArray& data);

    bool headComplete() const { return phase_ != Phase::Head; }
    // The client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const;

    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int errorStatus = 400;
    QString errorText;

private:
    enum class Phase { Head, Length, ChunkSize, ChunkData, Trailers, Done };
    Result fail(int status, const QString& text);
    Result parseHead(qsizetype end, qsizetype separatorLength);
    bool takeLine(QByteArray* line);

    Phase phase_ = Phase::Head;
    QByteArray buffer_;
    qint64 remaining_ = 0;
};

QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name);

// Splits a request target's path at "/" and percent-decodes each segment (the query is dropped).
QStringList decodePathSegments(const QByteArray& target);

QByteArray reasonPhrase(int status);

// One accepted connection: reads one request, hands it over, writes what it is told and closes.
class HttpConnection : public QObject {
    Q_OBJECT  // so that findChildren<HttpConnection*> finds connections only
        public : using RequestHandler = std::function<void(HttpConnection*)>;

    HttpConnection(QTcpSocket* socket, RequestHandler onRequest, QObject* parent);
    ~HttpConnection() override;

    HttpRequestParser& request() { return parser_; }
    bool requestFailed() const { return failed_; }

    // A complete answer with Content-Length and "Connection: close"; the connection then closes.
    void respond(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    // Bytes exactly as given, then close.
    void writeRawAndClose(const QByteArray& bytes);
    // Close without writing anything.
    void closeSilently();
    // The head of an event stream; events follow with writeEventBytes.
    void beginEventStream();
    void writeEventBytes(const QByteArray& bytes);
    // Writes unit again and again while the client reads, never holding more than a few hundred
    // KiB unsent, until `total` bytes went out (then closes) or, with no total, the client goes.
    // written hears of every piece the socket took.
    void flood(const QByteArray& unit, std::optional<qint64> total = std::nullopt,
               std::function<void(qint64)> written = {});
    void closeAfterWriting();
    bool isOpen() const;

private:
    void onReadyRead();

    QTcpSocket* socket_;
    HttpRequestParser parser_;
    RequestHandler onRequest_;
    bool continueSent_ = false;
    bool handedOver_ = false;
    bool failed_ = false;
};

}  // namespace bralixsim
