/*
 * Carries out one HTTP/1.1 request over its own TCP or TLS socket and hands the answer to the
 * caller's handlers as it arrives. The work is driven by socket and timer signals: start connects,
 * onConnected writes the request, and sendMoreBody feeds an uploaded file as the socket drains.
 * Incoming bytes go through take to the head reader, then startBody picks the framing that
 * takeBody follows for the rest. Success, failure, timeout and abort alike end in finish, which
 * acts once and reports later from the event loop. Body bytes are delivered with any
 * Content-Encoding still on them.
 */
#include "core/services/http_exchange.h"

#include <algorithm>

#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace zv {

namespace {

// Qt buffers at most this much of an answer not yet taken; the rest waits in the socket, so a peer
// that sends faster than this thread reads is held back by TCP instead of filling memory.
constexpr qint64 kExchangeReadBuffer = 256 * 1024;
// Read from the socket, and from an uploaded file, per step.
constexpr qint64 kExchangeStep = 64 * 1024;
// An upload is read from its file only while less than this waits to be sent.
constexpr qint64 kExchangeWriteBuffer = 256 * 1024;

bool holdsLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

// Headers of the caller's with these names are dropped in sendRequest, which writes its own
// framing and connection lines; a second Content-Length or a Transfer-Encoding would contradict
// the body actually sent.
bool isHeaderWeSet(const QByteArray& name) {
    for (const char* own : {"Host", "Content-Length", "Connection", "Transfer-Encoding"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// "Host: <host>[:<port>]", an IPv6 address in brackets.
QByteArray hostHeader(const QUrl& url) {
    // A port is added only when the URL spells one out: host ::1 with port 8080 gives
    // "[::1]:8080", and without a port just "[::1]".
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1) host += ':' + QByteArray::number(url.port());
    return host;
}

}  // namespace

// url_ is copied from request before request is moved from, which holds only while url_ is
// declared ahead of request_ in the class.
HttpExchange::HttpExchange(HttpExchangeRequest request, HttpExchangeLimits limits, Handlers handlers)
    : url_(request.url),
      request_(std::move(request)),
      limits_(limits),
      handlers_(std::move(handlers)),
      headReader_(limits.headBytes),
      chunks_(limits.headBytes) {}

HttpExchange::~HttpExchange() {
    // Disconnected first, because abort() can emit signals whose slots would run on an object
    // already being destroyed.
    if (socket_) {
        QObject::disconnect(socket_.get(), nullptr, this, nullptr);
        socket_->abort();
    }
}

QTimer* HttpExchange::makeTimer(int ms, End end) {
    // A limit of zero or less means no limit: the timer stays null, so every use of one tests the
    // pointer first.
    if (ms <= 0) return nullptr;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    connect(timer, &QTimer::timeout, this, [this, end] { finish(end); });
    return timer;
}

void HttpExchange::start() {
    // A second call does nothing once a socket exists or the exchange has ended.
    if (isFinished() || socket_) return;
    connectTimer_ = makeTimer(limits_.connectMs, End::connectTimeout);
    stallTimer_ = makeTimer(limits_.stallMs, End::stallTimeout);
    transferTimer_ = makeTimer(limits_.transferMs, End::transferTimeout);
    headTimer_ = makeTimer(limits_.headMs, End::headTimeout);
    // Only two clocks start here: the connect limit and the limit on the whole transfer. The stall
    // timer waits for onConnected, and the head timer for the first byte of the answer.
    if (connectTimer_) connectTimer_->start();
    if (transferTimer_) transferTimer_->start();
    connectSocket();
}

void HttpExchange::connectSocket() {
    const QString scheme = url_.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finish(End::connectionFailed, QStringLiteral("Protocol \"%1\" is unknown").arg(url_.scheme()));
        return;
    }
    if (url_.host().isEmpty()) {
        finish(End::connectionFailed, QStringLiteral("The address names no host"));
        return;
    }
    // A CR or LF inside a name or value would end its line early and let the remainder pass as
    // further headers, so the request is refused before a socket is even made.
    for (const auto& [name, value] : request_.headers) {
        if (holdsLineBreak(name) || holdsLineBreak(value)) {
            finish(End::connectionFailed,
                   QStringLiteral("The request header %1 holds a line break").arg(QString::fromLatin1(name)));
            return;
        }
    }
    const bool tls = scheme == QLatin1String("https");
    if (tls && !QSslSocket::supportsSsl()) {
        finish(End::connectionFailed, QStringLiteral("TLS is not available on this system"));
        return;
    }
    QSslSocket* ssl = tls ? new QSslSocket : nullptr;
    socket_.reset(ssl ? static_cast<QAbstractSocket*>(ssl) : new QTcpSocket);
    socket_->setReadBufferSize(kExchangeReadBuffer);
    connect(socket_.get(), &QAbstractSocket::readyRead, this, [this] { onReadyRead(); });
    connect(socket_.get(), &QAbstractSocket::bytesWritten, this, [this] {
        // Sent bytes count as progress too, so a long upload does not run into the stall limit
        // while the peer has yet to answer.
        if (stallTimer_ && connected_) stallTimer_->start();
        sendMoreBody();
    });
    connect(socket_.get(), &QAbstractSocket::errorOccurred, this, [this] { onSocketError(); });
    connect(socket_.get(), &QAbstractSocket::disconnected, this, [this] { onPeerClosed(); });
    const auto port = static_cast<quint16>(url_.port(tls ? 443 : 80));
    // Over TLS the request waits for encrypted rather than connected, so the connect limit covers
    // the handshake as well.
    if (ssl) {
        // Qt's default configuration: the system's certificates, the peer's name and chain checked.
        connect(ssl, &QSslSocket::encrypted, this, [this] { onConnected(); });
        ssl->connectToHostEncrypted(url_.host(), port);
    } else {
        connect(socket_.get(), &QAbstractSocket::connected, this, [this] { onConnected(); });
        socket_->connectToHost(url_.host(), port);
    }
}

void HttpExchange::onConnected() {
    if (isFinished() || connected_) return;
    connected_ = true;
    if (connectTimer_) connectTimer_->stop();
    if (stallTimer_) stallTimer_->start();
    sendRequest();
}

void HttpExchange::sendRequest() {
    QByteArray target = url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty()) target = "/";
    QByteArray head = request_.method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url_) + "\r\n";
    for (const auto& [name, value] : request_.headers) {
        if (!isHeaderWeSet(name)) head += name + ": " + value + "\r\n";
    }
    qint64 length = request_.body.size() + request_.bodyTail.size();
    // The file's size is fixed here for both the Content-Length and fileLeft_. Should the file
    // grow meanwhile, only the announced number of bytes is sent.
    if (request_.bodyFile) {
        fileLeft_ = std::max<qint64>(request_.bodyFile->size(), 0);
        length += fileLeft_;
    }
    // A GET without a body carries no Content-Length, while an empty POST says "Content-Length: 0"
    // so that the server does not have to guess.
    if (length > 0 || (request_.method != "GET" && request_.method != "HEAD"))
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    // One exchange per connection: the connection ends with its answer, and nothing waits on it.
    head += "Connection: close\r\n\r\n";
    socket_->write(head + request_.body);
    // With a file, the tail has to wait: sendMoreBody writes it after the file's last byte.
    if (!request_.bodyFile) socket_->write(request_.bodyTail);
    // Set before the call below, which returns at once without it; the flag keeps file data from
    // going out ahead of the head.
    requestSent_ = true;
    sendMoreBody();
}

void HttpExchange::sendMoreBody() {
    if (isFinished() || !requestSent_ || !request_.bodyFile) return;
    // Each bytesWritten signal resumes this loop. A piece is added only below 256 KiB waiting, so
    // with pieces of at most 64 KiB the loop leaves less than 320 KiB queued.
    while (fileLeft_ > 0 && socket_->bytesToWrite() < kExchangeWriteBuffer) {
        const QByteArray piece = request_.bodyFile->read(std::min(fileLeft_, kExchangeStep));
        if (piece.isEmpty()) {
            // The Content-Length sent promised the size the file had when the upload began.
            finish(End::bodySourceFailed, request_.bodyFile->atEnd()
                                              ? QStringLiteral("the file became shorter while it was sent")
                                              : request_.bodyFile->errorString());
            return;
        }
        socket_->write(piece);
        fileLeft_ -= piece.size();
    }
    // An empty file gets here without a single read. Dropping bodyFile makes later calls return
    // early, so the tail is written once.
    if (fileLeft_ == 0) {
        socket_->write(request_.bodyTail);
        request_.bodyFile.reset();
    }
}

void HttpExchange::abort(bool clientGone) { finish(clientGone ? End::clientGone : End::aborted); }

void HttpExchange::dispose() {
    if (disposed_) return;
    // Set before finish so that no handler is called from here on, the queued finished one
    // included. Deletion is deferred because the caller may be inside one of this object's own
    // handlers.
    disposed_ = true;
    finish(End::aborted);
    deleteLater();
}

void HttpExchange::onReadyRead() {
    // The end is tested before the socket on each round, since take may finish the exchange and
    // abort the socket.
    while (!isFinished() && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(kExchangeStep);
        if (chunk.isEmpty()) break;
        take(chunk);
    }
}

void HttpExchange::take(const QByteArray& bytes) {
    if (stallTimer_ && connected_) stallTimer_->start();
    if (head_) {
        takeBody(bytes.constData(), bytes.size());
        return;
    }
    // Unlike the stall timer, the head timer is started once and not renewed by later bytes, so a
    // head that trickles in still has to be whole within its limit.
    if (!answerBegun_) {
        answerBegun_ = true;
        if (headTimer_) headTimer_->start();
    }
    qsizetype taken = 0;
    switch (headReader_.feed(bytes.constData(), bytes.size(), &taken)) {
        case HttpAnswerHeadReader::State::needMore:
            return;
        case HttpAnswerHeadReader::State::tooLarge:
            finish(End::headTooLarge);
            return;
        case HttpAnswerHeadReader::State::malformed:
            finish(End::malformedHead, headReader_.error());
            return;
        case HttpAnswerHeadReader::State::complete:
            break;
    }
    if (headTimer_) headTimer_->stop();
    head_ = headReader_.head();
    if (!startBody()) return;
    // One read may hold the head's end and the body's start: if the head ends after 300 of 1000
    // bytes, the other 700 go on as body.
    if (taken < bytes.size()) takeBody(bytes.constData() + taken, bytes.size() - taken);
}

// Works out how the body is framed and hands the head on; false when the exchange ended there.
bool HttpExchange::startBody() {
    const int status = head_->statusCode;
    const std::optional<QByteArray> coding = head_->value("Transfer-Encoding");
    // These answers end with their head, even if it has a Content-Length, as the answer to a HEAD
    // request may; that is why this comes before the framing headers.
    const bool noBody = request_.method == "HEAD" || status == 204 || status == 304 || status < 200;
    if (noBody) {
        framing_ = Framing::none;
    } else if (coding) {
        // Only a last coding of "chunked" frames the body; any other is read to the close.
        const QList<QByteArray> codings = coding->toLower().split(',');
        // For example, "gzip, chunked" is read as chunks, but "chunked, gzip" runs to the close.
        framing_ = codings.last().trimmed() == "chunked" ? Framing::chunked : Framing::untilClose;
    } else {
        // Repeated fields are accepted if they agree: 42 and 42 give 42, while 42 and 43, a
        // negative number or "42, 42" in one field end the exchange. Without the field the body
        // runs until the peer closes.
        std::optional<qint64> length;
        for (const auto& [name, value] : head_->headers) {
            if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
            bool ok = false;
            const qint64 n = value.trimmed().toLongLong(&ok);
            if (!ok || n < 0 || (length && *length != n)) {
                finish(End::malformedHead, QStringLiteral("its Content-Length is not one length"));
                return false;
            }
            length = n;
        }
        announced_ = length;
        framing_ = length ? Framing::length : Framing::untilClose;
    }
    if (!disposed_ && handlers_.head && !handlers_.head(*head_)) {
        finish(End::stoppedByReader);
        return false;
    }
    // The handler may have aborted or disposed of the exchange and still returned true.
    if (isFinished()) return false;
    // No body byte will come to trigger completion in takeBody, so it has to happen here.
    if (framing_ == Framing::none || (framing_ == Framing::length && *announced_ == 0)) {
        finish(End::complete);
        return false;
    }
    return true;
}

void HttpExchange::takeBody(const char* data, qsizetype size) {
    switch (framing_) {
        case Framing::none:
            return;
        case Framing::length: {
            // Bytes beyond the announced length are dropped: with 100 announced, 90 delivered and
            // 25 arriving, 10 are handed on and the exchange completes.
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(size, *announced_ - bodyBytes_));
            if (n > 0 && !deliver(QByteArray(data, n))) return;
            if (bodyBytes_ == *announced_) finish(End::complete);
            return;
        }
        case Framing::untilClose:
            deliver(QByteArray(data, size));
            return;
        case Framing::chunked: {
            QByteArray out;
            qsizetype taken = 0;
            const auto state = chunks_.feed(data, size, &taken, &out);
            // Data decoded ahead of the end or of a framing fault is delivered before the state is
            // acted on, so the handler gets it first.
            if (!out.isEmpty() && !deliver(out)) return;
            if (state == HttpChunkedBodyReader::State::complete) {
                finish(End::complete);
            } else if (state == HttpChunkedBodyReader::State::malformed) {
                finish(End::unreadableBody, chunks_.error());
            }
            return;
        }
    }
}

// False once the exchange has ended (a handler stopped it).
bool HttpExchange::deliver(const QByteArray& bytes) {
    bodyBytes_ += bytes.size();
    if (!disposed_ && handlers_.body && !handlers_.body(bytes)) {
        finish(End::stoppedByReader);
        return false;
    }
    // A handler can end the exchange through abort and still return true, hence the second check.
    return !isFinished();
}

void HttpExchange::onSocketError() {
    if (isFinished()) return;
    // The peer's closing is no failure in itself; onPeerClosed judges it by the framing.
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        onPeerClosed();
        return;
    }
    // What arrived before the failure still counts: an answer may be whole.
    onReadyRead();
    if (!isFinished()) finish(End::connectionFailed, socket_->errorString());
}

void HttpExchange::onPeerClosed() {
    if (isFinished()) return;
    // Bytes may still be buffered when the close is reported, and they can complete the answer.
    onReadyRead();
    if (isFinished()) return;
    if (!head_) {
        finish(End::connectionFailed,
               answerBegun_ ? QStringLiteral("The connection closed before the answer's header ended")
                            : QStringLiteral("The connection closed without an answer"));
        return;
    }
    // A body with a length or in chunks finishes by itself when whole, so one still open here is
    // short, such as 60 bytes of an announced 100. Only a body read to the close is completed by
    // it.
    finish(framing_ == Framing::untilClose ? End::complete : End::cutShort);
}

void HttpExchange::finish(End end, const QString& error) {
    // The first end wins: a later timeout, socket error or abort changes neither end_ nor error_.
    if (isFinished()) return;
    end_ = end;
    error_ = error;
    for (QTimer* timer : {connectTimer_, stallTimer_, transferTimer_, headTimer_}) {
        if (timer) timer->stop();
    }
    if (socket_) {
        // Without this, abort() could emit disconnected and re-enter onPeerClosed. The socket
        // object is kept until the exchange is destroyed, as finish may be running inside one of
        // its signals.
        QObject::disconnect(socket_.get(), nullptr, this, nullptr);
        socket_->abort();
    }
    request_.bodyFile.reset();
    // Queued so that finished does not run inside start, abort or another handler. disposed_ is
    // tested when the call runs, so a dispose made in between still silences it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!disposed_ && handlers_.finished) handlers_.finished();
        },
        Qt::QueuedConnection);
}

}  // namespace zv
