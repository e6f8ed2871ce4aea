/*
 * Reads one HTTP request from a socket and offers several ways to answer it, from a plain response
 * to an endless flood. Incoming bytes go from onReadyRead into the parser, whose feed() moves
 * through its phases until the request is complete or refused; the handler is then called once, in
 * both cases. The handler must check requestFailed() and finally use a call that closes, unless
 * the client is to end the connection. The connection owns its socket and deletes itself once that
 * disconnects.
 */
#include "http_connection.h"

#include <memory>
#include <optional>

#include <QTcpSocket>

namespace bralixsim {

namespace {

QByteArray lower(const QByteArray& s) { return s.toLower(); }

// Looser than the HTTP token rule: "/" and "=" pass, for instance. Bytes above 127 fail whether
// char is signed or not, because one of the two range checks catches them.
bool isTokenChar(char c) {
    return c > 32 && c < 127 && c != ':' && c != '(' && c != ')' && c != ',' && c != ';' && c != '"';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Names compare without regard to case and the first match wins. An absent header and one with an
// empty value both give an empty result.
QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    const QByteArray wanted = lower(name);
    for (const auto& [key, value] : headers) {
        if (lower(key) == wanted) return value;
    }
    return {};
}

// "/a%2Fb/c?x=1" gives "a/b" and "c". A "%" without two hex digits after it is kept as it is. The
// path "/" gives one empty segment, and a trailing slash adds an empty one at the end, so route
// matching has to expect both.
QStringList decodePathSegments(const QByteArray& target) {
    QByteArray path = target;
    const qsizetype query = path.indexOf('?');
    if (query >= 0) path.truncate(query);
    const qsizetype fragment = path.indexOf('#');
    if (fragment >= 0) path.truncate(fragment);
    if (path.startsWith('/')) path.remove(0, 1);
    QStringList segments;
    // Split first: an encoded "/" inside a segment stays part of that segment.
    for (const QByteArray& raw : path.split('/')) {
        QByteArray decoded;
        decoded.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 &&
                hexValue(raw[i + 2]) >= 0) {
                decoded.append(char(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2])));
                i += 2;
            } else {
                decoded.append(raw[i]);
            }
        }
        segments << QString::fromUtf8(decoded);
    }
    return segments;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Content Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Content";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

// ---------------------------------------------------------------------------------------------

HttpRequestParser::Result HttpRequestParser::fail(int status, const QString& text) {
    errorStatus = status;
    errorText = text;
    phase_ = Phase::Done;
    buffer_.clear();
    return Result::Error;
}

// Without a line feed nothing is consumed, so the caller can try again when more bytes arrive. A
// line may end in CRLF or a bare LF.
bool HttpRequestParser::takeLine(QByteArray* line) {
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0) return false;
    *line = buffer_.left(end);
    if (line->endsWith('\r')) line->chop(1);
    buffer_.remove(0, end + 1);
    return true;
}

// Once the whole request is in, the phase is Done and the answer is false, since nobody is waiting
// for permission to send a body any more.
bool HttpRequestParser::expectsContinue() const {
    if (!headComplete() || phase_ == Phase::Done) return false;
    return lower(headerValue(headers, "Expect")).trimmed() == "100-continue";
}

// Takes the head and its separator off the buffer, leaving the first body bytes in front. NeedMore
// here means only that the head was accepted: feed() ignores it and goes on with the phase set
// here, even when there is no body.
HttpRequestParser::Result HttpRequestParser::parseHead(qsizetype end, qsizetype separatorLength) {
    const QByteArray head = buffer_.left(end);
    buffer_.remove(0, end + separatorLength);
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    const QList<QByteArray> parts = lines.takeFirst().split(' ');
    // Splitting at single spaces makes a doubled space yield an extra empty part, so such a line
    // is refused.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return fail(400, "Malformed request line");
    for (char c : parts[0]) {
        if (!isTokenChar(c)) return fail(400, "Malformed request method");
    }
    if (!parts[2].startsWith("HTTP/1.")) return fail(505, "Unsupported HTTP version");
    method = parts[0];
    target = parts[1];
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        if (line.startsWith(' ') || line.startsWith('\t'))
            return fail(400, "Folded header lines are not accepted");
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return fail(400, "Malformed header line");
        const QByteArray name = line.left(colon);
        // A space before the colon, as in "Host : x", fails here because a space is no token
        // character.
        for (char c : name) {
            if (!isTokenChar(c)) return fail(400, "Malformed header name");
        }
        headers.append({name, line.mid(colon + 1).trimmed()});
    }

    // Codings are gathered over repeated headers and comma lists, in order, because the last one
    // decides how the body is framed. When there is one, Content-Length is not looked at.
    QList<QByteArray> codings;
    for (const auto& [name, value] : headers) {
        if (lower(name) != "transfer-encoding") continue;
        for (const QByteArray& coding : value.split(',')) {
            if (!coding.trimmed().isEmpty()) codings << lower(coding.trimmed());
        }
    }
    if (!codings.isEmpty()) {
        if (codings.last() != "chunked") return fail(501, "Unsupported transfer coding");
        phase_ = Phase::ChunkSize;
        return Result::NeedMore;
    }

    std::optional<qint64> length;
    for (const auto& [name, value] : headers) {
        if (lower(name) != "content-length") continue;
        bool ok = !value.isEmpty();
        for (char c : value) ok = ok && c >= '0' && c <= '9';
        const qint64 n = ok ? value.toLongLong(&ok) : -1;
        // Repeated lengths are accepted only if they agree: 5 and 5 pass, 5 and 6 do not. A number
        // too large for 64 bits clears ok and is refused here as well.
        if (!ok || (length && *length != n)) return fail(400, "Malformed Content-Length");
        length = n;
    }
    if (length && *length > kMaxBody) return fail(413, "Request body too large");
    remaining_ = length.value_or(0);
    phase_ = remaining_ > 0 ? Phase::Length : Phase::Done;
    return Result::NeedMore;
}

// Each phase either uses up bytes and moves on, or returns NeedMore with the unused bytes kept in
// buffer_. One call can therefore finish a whole request, and a request cut at any byte gives the
// same result. Calls after the end repeat the outcome and ignore their data.
HttpRequestParser::Result HttpRequestParser::feed(const QByteArray& data) {
    if (phase_ == Phase::Done) return errorText.isEmpty() ? Result::Complete : Result::Error;
    buffer_.append(data);
    for (;;) {
        switch (phase_) {
            case Phase::Head: {
                // Blank lines before the request line are tolerated.
                while (buffer_.startsWith("\r\n") || buffer_.startsWith('\n'))
                    buffer_.remove(0, buffer_.startsWith('\n') ? 1 : 2);
                const qsizetype crlf = buffer_.indexOf("\r\n\r\n");
                const qsizetype lf = buffer_.indexOf("\n\n");
                if (crlf < 0 && lf < 0) {
                    if (buffer_.size() > kMaxHead) return fail(431, "Request head too large");
                    return Result::NeedMore;
                }
                // The separator that comes first ends the head; a later one may belong to the
                // body.
                const bool useCrlf = crlf >= 0 && (lf < 0 || crlf < lf);
                const Result r = parseHead(useCrlf ? crlf : lf, useCrlf ? 4 : 2);
                if (r == Result::Error) return r;
                break;
            }
            case Phase::Length: {
                const qsizetype n = qsizetype(qMin<qint64>(remaining_, buffer_.size()));
                body.append(buffer_.left(n));
                buffer_.remove(0, n);
                remaining_ -= n;
                if (remaining_ > 0) return Result::NeedMore;
                phase_ = Phase::Done;
                break;
            }
            case Phase::ChunkSize: {
                QByteArray line;
                if (!takeLine(&line)) {
                    // Limits how much is held while a size line, extensions included, has no end
                    // in sight.
                    if (buffer_.size() > 1024) return fail(400, "Malformed chunk size");
                    return Result::NeedMore;
                }
                const qsizetype semicolon = line.indexOf(';');
                if (semicolon >= 0) line.truncate(semicolon);
                line = line.trimmed();
                // Fifteen hex digits are at most 60 bits, so neither the sum below nor the
                // addition to the body size can overflow. "1a;name=x" becomes "1a", which is 1 *
                // 16 + 10 = 26 bytes.
                if (line.isEmpty() || line.size() > 15) return fail(400, "Malformed chunk size");
                qint64 size = 0;
                for (char c : line) {
                    const int v = hexValue(c);
                    if (v < 0) return fail(400, "Malformed chunk size");
                    size = size * 16 + v;
                }
                // Checked against the announced size, before the data is collected, so the body
                // cannot outgrow the limit.
                if (body.size() + size > kMaxBody) return fail(413, "Request body too large");
                if (size == 0) {
                    phase_ = Phase::Trailers;
                } else {
                    remaining_ = size;
                    phase_ = Phase::ChunkData;
                }
                break;
            }
            case Phase::ChunkData: {
                // remaining_ is already 0 when an earlier call took all the data but still lacked
                // the line end after it.
                if (remaining_ > 0) {
                    const qsizetype n = qsizetype(qMin<qint64>(remaining_, buffer_.size()));
                    body.append(buffer_.left(n));
                    buffer_.remove(0, n);
                    remaining_ -= n;
                    if (remaining_ > 0) return Result::NeedMore;
                }
                if (buffer_.startsWith("\r\n")) {
                    buffer_.remove(0, 2);
                } else if (buffer_.startsWith('\n')) {
                    // A lone CR may be the first half of a CRLF, so it falls through to NeedMore;
                    // other bytes in this place are an error.
                    buffer_.remove(0, 1);
                } else if (buffer_.size() >= 2 || (buffer_.size() == 1 && buffer_[0] != '\r')) {
                    return fail(400, "Chunk not followed by a line end");
                } else {
                    return Result::NeedMore;
                }
                phase_ = Phase::ChunkSize;
                break;
            }
            case Phase::Trailers: {
                QByteArray line;
                if (!takeLine(&line)) {
                    if (buffer_.size() > kMaxHead) return fail(400, "Trailers too large");
                    return Result::NeedMore;
                }
                // Trailer lines are dropped without being added to headers; the empty line
                // completes the request.
                if (line.isEmpty()) phase_ = Phase::Done;
                break;
            }
            case Phase::Done:
                return Result::Complete;
        }
    }
}

// ---------------------------------------------------------------------------------------------

HttpConnection::HttpConnection(QTcpSocket* socket, RequestHandler onRequest, QObject* parent)
    : QObject(parent), socket_(socket), onRequest_(std::move(onRequest)) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // Data may have arrived before readyRead was connected, and no new signal would announce it.
    // Queuing the call lets the constructor finish before the handler can run.
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() {
    // abort() emits disconnected, which would otherwise reach this object while it is being
    // destroyed.
    socket_->disconnect(this);
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
}

void HttpConnection::onReadyRead() {
    const QByteArray data = socket_->readAll();
    if (handedOver_) return;  // one request per connection; anything after it is ignored
    const auto result = parser_.feed(data);
    if (result == HttpRequestParser::Result::NeedMore) {
        // Sent at most once, and only while the body is incomplete; a client that holds its body
        // back would otherwise wait.
        if (!continueSent_ && parser_.expectsContinue()) {
            continueSent_ = true;
            socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return;
    }
    // Set before the handler runs, so that further input cannot hand the request over a second
    // time. The handler may answer later, as the connection stays open meanwhile.
    handedOver_ = true;
    failed_ = result == HttpRequestParser::Result::Error;
    onRequest_(this);
}

void HttpConnection::respond(int status, const QByteArray& body, const QByteArray& contentType) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    writeRawAndClose(out);
}

void HttpConnection::writeRawAndClose(const QByteArray& bytes) {
    socket_->write(bytes);
    closeAfterWriting();
}

void HttpConnection::closeSilently() { closeAfterWriting(); }

// There is no Content-Length, so the end of the stream is marked by the closing of the connection.
void HttpConnection::beginEventStream() {
    socket_->write(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
        "Connection: close\r\n\r\n");
}

void HttpConnection::writeEventBytes(const QByteArray& bytes) { socket_->write(bytes); }

void HttpConnection::flood(const QByteArray& unit, std::optional<qint64> total,
                           std::function<void(qint64)> written) {
    // An empty unit would never raise bytesToWrite(), and the loop below would not end.
    if (unit.isEmpty()) return;
    // The lambda is copied into the signal connection and also called directly; the shared pointer
    // makes both copies count down the same total.
    auto left = std::make_shared<std::optional<qint64>>(total);
    auto more = [this, unit, left] {
        while (isOpen() && (!*left || **left > 0) && socket_->bytesToWrite() < 256 * 1024) {
            // The last piece is cut to fit: a total of 2500 with a unit of 1000 goes out as 1000,
            // 1000 and 500.
            const QByteArray piece = *left && **left < unit.size() ? unit.left(**left) : unit;
            socket_->write(piece);
            if (*left) **left -= piece.size();
        }
        // Waits until the socket's queue is empty, so written hears of the final bytes before the
        // close. A total of 0 with nothing queued closes at once.
        if (*left && **left == 0 && socket_->bytesToWrite() == 0) closeAfterWriting();
    };
    connect(socket_, &QTcpSocket::bytesWritten, this, [more, written](qint64 n) {
        if (written) written(n);
        more();
    });
    more();
}

void HttpConnection::closeAfterWriting() {
    // Writes what is queued, then closes; the object goes with the disconnection.
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->disconnectFromHost();
    } else {
        // An unconnected socket will not emit disconnected again, so the deletion is requested
        // here.
        deleteLater();
    }
}

bool HttpConnection::isOpen() const { return socket_->state() == QAbstractSocket::ConnectedState; }

}  // namespace bralixsim
