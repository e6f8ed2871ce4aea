#include "core/services/http_transfer.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <unordered_map>
#include <utility>

#include <QIODevice>
#include <QSocketNotifier>
#include <QTimer>

#include "core/utils/app_logger.h"

namespace zv {

namespace {

bool holdsLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

// Fields curl writes itself, from the connection and the body it sends.
bool isHeaderCurlSets(const QByteArray& name) {
    for (const char* own : {"Host", "Content-Length", "Connection", "Transfer-Encoding", "Expect"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void startCurlOnce() {
    // Debian's libcurl initialises thread-safely; once per process all the same.
    static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)started;
}

// Every value of the Content-Length fields names the same length (or there is none).
bool isOneLength(const std::optional<QByteArray>& lengths) {
    if (!lengths) return true;
    std::optional<qint64> one;
    for (const QByteArray& value : lengths->split(',')) {
        bool ok = false;
        const qint64 n = value.trimmed().toLongLong(&ok);
        if (!ok || n < 0 || (one && *one != n)) return false;
        one = n;
    }
    return true;
}

// Read from an uploaded file per step.
constexpr qint64 kUploadStep = 64 * 1024;

}  // namespace

std::optional<QByteArray> HttpAnswerHead::value(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return std::nullopt;
}

std::optional<QByteArray> HttpAnswerHead::list(const QByteArray& name) const {
    std::optional<QByteArray> joined;
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) != 0) continue;
        joined = joined ? *joined + ", " + v : v;
    }
    return joined;
}

// --- the transfer's curl handle --------------------------------------------------------------

struct HttpTransfer::Easy {
    HttpTransfer* owner;
    CURL* handle = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    HttpTransferRequest request;
    bool inMulti = false;
    bool connected = false;  // connected (TLS and a proxy's tunnel too) and about to send
    bool firstByte = false;  // the answer began
    // The upload: `body`, then the file, then `bodyTail`, as one run of bytes.
    qint64 uploadSize = 0;
    qint64 fileSize = 0;
    qint64 uploadAt = 0;
    // The head as its lines arrive.
    HttpAnswerHead reading;
    qsizetype headBytes = 0;     // of the heads so far (a proxy's, interim ones, the final one)
    qsizetype trailerBytes = 0;  // of the trailers after a chunked body

    explicit Easy(HttpTransfer* t) : owner(t) {}
    ~Easy() {
        if (handle) curl_easy_cleanup(handle);
        if (headerList) curl_slist_free_all(headerList);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        return static_cast<Easy*>(self)->header(QByteArray::fromRawData(data, qsizetype(size * count)))
                   ? size * count
                   : 0;
    }
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        return static_cast<Easy*>(self)->owner->takeBody(QByteArray(data, qsizetype(size * count)))
                   ? size * count
                   : 0;
    }
    static size_t onUpload(char* buffer, size_t size, size_t count, void* self) {
        return static_cast<Easy*>(self)->upload(buffer, size * count);
    }
    static int onSeek(void* self, curl_off_t offset, int origin) {
        return static_cast<Easy*>(self)->seek(offset, origin) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    }
    static int onConnected(void* self, char*, char*, int, int) {
        auto* easy = static_cast<Easy*>(self);
        easy->connected = true;
        if (easy->owner->stallTimer_) easy->owner->stallTimer_->start();
        return CURL_PREREQFUNC_OK;
    }

    bool header(const QByteArray& line);
    size_t upload(char* buffer, size_t room);
    bool seek(curl_off_t offset, int origin);
};

// Every line of every head goes through here, the unfinished one aside: curl keeps it (and refuses
// one past its own larger bound), so a line that never ends is cut there.
bool HttpTransfer::Easy::header(const QByteArray& line) {
    HttpTransfer& t = *owner;
    if (t.isFinished()) return false;
    t.moved();
    if (t.head_) {
        // Trailers after a chunked body: bounded, then dropped.
        trailerBytes += line.size();
        if (trailerBytes > t.limits_.headBytes) {
            t.finish(End::unreadableBody,
                     QStringLiteral("its trailers pass %1 KiB").arg(t.limits_.headBytes / 1024));
            return false;
        }
        return true;
    }
    headBytes += line.size();
    if (headBytes > t.limits_.headBytes) {
        t.finish(End::headTooLarge);
        return false;
    }
    // Before the connection is up only a proxy speaks: its answer to CONNECT counts, and is curl's.
    if (!connected) return true;
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    if (text.isEmpty()) {
        // A head ended: an interim one (100 Continue, 103) is read past, the final one is the answer's.
        if (reading.statusCode < 200 && reading.statusCode != 101) {
            reading = {};
            return true;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const bool chunked =
            reading.list("Transfer-Encoding").value_or(QByteArray()).toLower().contains("chunked");
        // curl reads the first of "45, 46" and the last of two fields: lengths that disagree leave
        // no telling where this answer ends and the connection's next one begins.
        if (!chunked && !isOneLength(reading.list("Content-Length"))) {
            t.finish(End::malformedHead, QStringLiteral("its Content-Length is not one length"));
            return false;
        }
        if (length >= 0 && !chunked) reading.contentLength = qint64(length);
        t.head_ = std::move(reading);
        if (t.headTimer_) t.headTimer_->stop();
        if (!t.disposed_ && t.handlers_.head && !t.handlers_.head(*t.head_)) {
            t.finish(End::stoppedByReader);
            return false;
        }
        return !t.isFinished();
    }
    if (text.startsWith("HTTP/")) {
        reading = {};
        const QList<QByteArray> parts = text.split(' ');
        reading.statusCode = parts.size() > 1 ? parts[1].toInt() : 0;
        return true;
    }
    if ((text.startsWith(' ') || text.startsWith('\t')) && !reading.headers.empty()) {
        reading.headers.back().second += ' ' + text.trimmed();
        return true;
    }
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0) return true;  // curl has read past it too
    reading.headers.emplace_back(text.left(colon).trimmed(), text.mid(colon + 1).trimmed());
    return true;
}

size_t HttpTransfer::Easy::upload(char* buffer, size_t room) {
    HttpTransfer& t = *owner;
    if (t.isFinished()) return CURL_READFUNC_ABORT;
    t.moved();
    const qint64 bodySize = request.body.size();
    const qint64 fileEnd = bodySize + fileSize;
    size_t written = 0;
    while (written < room && uploadAt < uploadSize) {
        const qint64 want = qint64(room - written);
        if (uploadAt < bodySize) {
            const qint64 n = std::min(want, bodySize - uploadAt);
            std::memcpy(buffer + written, request.body.constData() + uploadAt, size_t(n));
            written += size_t(n);
            uploadAt += n;
        } else if (uploadAt < fileEnd) {
            const qint64 n =
                request.bodyFile->read(buffer + written, std::min({want, fileEnd - uploadAt, kUploadStep}));
            if (n <= 0) {
                // The Content-Length sent promised the size the file had when the upload began.
                t.finish(End::bodySourceFailed,
                         n == 0 || request.bodyFile->atEnd()
                             ? QStringLiteral("the file became shorter while it was sent")
                             : request.bodyFile->errorString());
                return CURL_READFUNC_ABORT;
            }
            written += size_t(n);
            uploadAt += n;
        } else {
            const qint64 tailAt = uploadAt - fileEnd;
            const qint64 n = std::min(want, qint64(request.bodyTail.size()) - tailAt);
            std::memcpy(buffer + written, request.bodyTail.constData() + tailAt, size_t(n));
            written += size_t(n);
            uploadAt += n;
        }
    }
    return written;
}

// curl rewinds the upload when it sends the request again (a kept connection the host had closed).
bool HttpTransfer::Easy::seek(curl_off_t offset, int origin) {
    if (origin != SEEK_SET || offset < 0 || offset > uploadSize) return false;
    const qint64 bodySize = request.body.size();
    if (request.bodyFile) {
        const qint64 inFile = std::clamp<qint64>(offset - bodySize, 0, fileSize);
        if (!request.bodyFile->seek(inFile)) return false;
    }
    uploadAt = offset;
    return true;
}

HttpTransfer::HttpTransfer(HttpTransport& transport, HttpTransferRequest request, HttpTransferLimits limits,
                           Handlers handlers)
    : transport_(&transport),
      url_(request.url),
      limits_(limits),
      handlers_(std::move(handlers)),
      easy_(std::make_unique<Easy>(this)) {
    easy_->request = std::move(request);
}

HttpTransfer::~HttpTransfer() {
    if (transport_) {
        transport_->remove(this);
        transport_->forget(this);
    }
}

QTimer* HttpTransfer::makeTimer(int ms, End end) {
    if (ms <= 0) return nullptr;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    connect(timer, &QTimer::timeout, this, [this, end] { finish(end); });
    return timer;
}

void HttpTransfer::start() {
    if (isFinished() || easy_->handle || !transport_) return;
    HttpTransferRequest& request = easy_->request;
    const QString scheme = url_.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finish(End::connectionFailed, QStringLiteral("Protocol \"%1\" is unknown").arg(url_.scheme()));
        return;
    }
    if (url_.host().isEmpty()) {
        finish(End::connectionFailed, QStringLiteral("The address names no host"));
        return;
    }
    for (const auto& [name, value] : request.headers) {
        if (holdsLineBreak(name) || holdsLineBreak(value)) {
            finish(End::connectionFailed,
                   QStringLiteral("The request header %1 holds a line break").arg(QString::fromLatin1(name)));
            return;
        }
        if (name.isEmpty() || name.contains(':') || name.contains(';')) {
            finish(End::connectionFailed,
                   QStringLiteral("\"%1\" is no request header's name").arg(QString::fromLatin1(name)));
            return;
        }
    }
    startCurlOnce();
    CURL* h = curl_easy_init();
    if (!h) {
        finish(End::connectionFailed, QStringLiteral("curl could not start"));
        return;
    }
    easy_->handle = h;
    Easy* e = easy_.get();
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    curl_easy_setopt(h, CURLOPT_URL, url_.toEncoded(QUrl::RemoveFragment).constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect is an answer the caller refuses: a checked address must not hand the request on.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The body arrives as sent: the client decodes it, every gzip member and raw deflate included,
    // its limit counting what comes out.
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // user:password in the address answer a Basic challenge; sent with the request, as asked.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caBundlePath.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caBundlePath.toLocal8Bit().constData());
    if (limits_.connectMs > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connectMs));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e->errorText);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Easy::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, e);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Easy::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, e);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Easy::onConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, e);

    // The proxy (http_proxy, https_proxy, no_proxy ...) is curl's, from the environment.
    for (const auto& [name, value] : request.headers) {
        if (isHeaderCurlSets(name)) continue;
        // "Name;" is curl's form of a field sent empty; "Name:" would remove it.
        const QByteArray field = value.isEmpty() ? name + ';' : name + ": " + value;
        e->headerList = curl_slist_append(e->headerList, field.constData());
    }
    // A body goes out at once, without waiting for "100 Continue".
    e->headerList = curl_slist_append(e->headerList, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, e->headerList);

    const bool sendsBody = request.method != "GET" && request.method != "HEAD";
    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    if (sendsBody) {
        e->fileSize = request.bodyFile ? std::max<qint64>(request.bodyFile->size(), 0) : 0;
        e->uploadSize = request.body.size() + e->fileSize + request.bodyTail.size();
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(e->uploadSize));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Easy::onUpload);
        curl_easy_setopt(h, CURLOPT_READDATA, e);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &Easy::onSeek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, e);
    }

    stallTimer_ = makeTimer(limits_.stallMs, End::stallTimeout);
    transferTimer_ = makeTimer(limits_.transferMs, End::transferTimeout);
    headTimer_ = makeTimer(limits_.headMs, End::headTimeout);
    if (transferTimer_) transferTimer_->start();
    transport_->add(this);
}

void HttpTransfer::abort(bool clientGone) { finish(clientGone ? End::clientGone : End::aborted); }

void HttpTransfer::dispose() {
    if (disposed_) return;
    disposed_ = true;
    finish(End::aborted);
    deleteLater();
}

bool HttpTransfer::takeBody(const QByteArray& bytes) {
    if (isFinished()) return false;
    moved();
    bodyBytes_ += bytes.size();
    if (!disposed_ && handlers_.body && !handlers_.body(bytes)) {
        finish(End::stoppedByReader);
        return false;
    }
    return !isFinished();
}

// Bytes moved: the stall limit starts again.
void HttpTransfer::moved() {
    if (stallTimer_ && easy_->connected && !isFinished()) stallTimer_->start();
}

// curl marks the answer's first byte; the head's time limit runs from there.
void HttpTransfer::checkFirstByte() {
    if (isFinished() || easy_->firstByte || !easy_->connected || head_ || !easy_->handle) return;
    curl_off_t at = 0;
    curl_easy_getinfo(easy_->handle, CURLINFO_STARTTRANSFER_TIME_T, &at);
    if (at <= 0) return;
    easy_->firstByte = true;
    if (headTimer_) headTimer_->start();
}

namespace {

QString curlText(CURLcode result, const char* errorText) {
    const QString text =
        errorText[0] ? QString::fromUtf8(errorText).trimmed() : QString::fromUtf8(curl_easy_strerror(result));
    // curl names a proxy by its address, which may hold its password.
    return AppLogger::maskUrlUserInfo(text);
}

}  // namespace

void HttpTransfer::curlDone(int code) {
    if (isFinished()) return;
    const auto result = static_cast<CURLcode>(code);
    const Easy& e = *easy_;
    const QString why = curlText(result, e.errorText);
    if (result == CURLE_OK) {
        if (head_) {
            finish(End::complete);
        } else {
            finish(End::connectionFailed, QStringLiteral("The connection closed without an answer"));
        }
        return;
    }
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            // curl keeps only the connect limit; the others are the transfer's own timers.
            if (!e.connected) {
                finish(End::connectTimeout);
                return;
            }
            break;
        case CURLE_OUT_OF_MEMORY:
            // curl's own bound of one header line: a line that never ends.
            if (!head_) {
                finish(End::headTooLarge);
                return;
            }
            break;
        case CURLE_PARTIAL_FILE:
            if (head_) {
                finish(End::cutShort, why);
                return;
            }
            break;
        case CURLE_GOT_NOTHING:
            finish(End::connectionFailed, QStringLiteral("The connection closed without an answer"));
            return;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
            if (!head_ && e.connected) {
                finish(End::malformedHead, why);
                return;
            }
            break;
        case CURLE_COULDNT_CONNECT: {
            // The system's word for it ("Connection refused"), as the socket reported it.
            long osError = 0;
            curl_easy_getinfo(e.handle, CURLINFO_OS_ERRNO, &osError);
            if (osError != 0) {
                finish(End::connectionFailed, QString::fromLocal8Bit(std::strerror(int(osError))));
                return;
            }
            break;
        }
        default:
            break;
    }
    if (head_ && why.endsWith(QLatin1String("in chunked-encoding"))) {
        finish(End::unreadableBody, why);
        return;
    }
    if (!head_ && (why.contains(QLatin1String("response too large")) ||
                   why.contains(QLatin1String("Too large response headers")))) {
        finish(End::headTooLarge);
        return;
    }
    finish(End::connectionFailed, why);
}

void HttpTransfer::finish(End end, const QString& error) {
    if (isFinished()) return;
    end_ = end;
    error_ = error;
    for (QTimer* timer : {stallTimer_, transferTimer_, headTimer_}) {
        if (timer) timer->stop();
    }
    // Out of the multi handle now, or once curl has returned when it is curl that runs this: a
    // transfer that ends unfinished takes its connection with it.
    if (transport_) transport_->remove(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!disposed_ && handlers_.finished) handlers_.finished();
        },
        Qt::QueuedConnection);
}

// --- the client's multi handle ---------------------------------------------------------------

struct HttpTransport::Multi {
    HttpTransport* owner;
    CURLM* handle = nullptr;
    QTimer timer;
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    std::unordered_map<curl_socket_t, Watch> sockets;
    std::vector<HttpTransfer*> transfers;  // registered, running or not
    std::vector<HttpTransfer*> toAdd;      // started while curl was running
    std::vector<HttpTransfer*> toRemove;   // ended while curl was running
    int depth = 0;                         // > 0 while curl runs (its callbacks may run handlers)
    bool released = false;

    explicit Multi(HttpTransport* t) : owner(t) {}

    static int onSocket(CURL*, curl_socket_t s, int what, void* self, void*) {
        static_cast<Multi*>(self)->watch(s, what);
        return 0;
    }
    static int onTimer(CURLM*, long ms, void* self) {
        auto* m = static_cast<Multi*>(self);
        if (ms < 0) {
            m->timer.stop();
        } else {
            m->timer.start(int(std::min<long>(ms, 24L * 3600 * 1000)));
        }
        return 0;
    }

    static void drop(QSocketNotifier*& notifier) {
        if (!notifier) return;
        // Its own signal may be what runs curl now: deleted from the event loop.
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }

    QSocketNotifier* notifier(curl_socket_t s, QSocketNotifier::Type type, int event) {
        auto* n = new QSocketNotifier(qintptr(s), type, owner);
        QObject::connect(n, &QSocketNotifier::activated, owner,
                         [this, s, event] { owner->socketAction(int(s), event); });
        return n;
    }

    void watch(curl_socket_t s, int what) {
        if (what == CURL_POLL_REMOVE) {
            auto it = sockets.find(s);
            if (it == sockets.end()) return;
            drop(it->second.read);
            drop(it->second.write);
            sockets.erase(it);
            return;
        }
        Watch& w = sockets[s];
        const bool in = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool out = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (in && !w.read) w.read = notifier(s, QSocketNotifier::Read, CURL_CSELECT_IN);
        if (!in) drop(w.read);
        if (out && !w.write) w.write = notifier(s, QSocketNotifier::Write, CURL_CSELECT_OUT);
        if (!out) drop(w.write);
    }
};

HttpTransport::HttpTransport() : multi_(std::make_unique<Multi>(this)) {
    startCurlOnce();
    CURLM* m = curl_multi_init();
    multi_->handle = m;
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Multi::onSocket);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, multi_.get());
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Multi::onTimer);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, multi_.get());
    // A camera's small web server meets every request of a screen at once: a few connections,
    // each used again, as a browser would.
    curl_multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, long(kMaxHttpHostConnections));
    multi_->timer.setSingleShot(true);
    connect(&multi_->timer, &QTimer::timeout, this, [this] { socketAction(int(CURL_SOCKET_TIMEOUT), 0); });
}

HttpTransport::~HttpTransport() {
    // Each end takes its connection with it; then the kept ones close with the handle.
    const std::vector<HttpTransfer*> running = multi_->transfers;
    for (HttpTransfer* t : running) t->abort(true);
    for (HttpTransfer* t : multi_->transfers) {
        remove(t);
        t->transport_ = nullptr;
    }
    multi_->transfers.clear();
    multi_->toRemove.clear();
    if (multi_->handle) curl_multi_cleanup(multi_->handle);
    for (auto& [s, w] : multi_->sockets) {
        Multi::drop(w.read);
        Multi::drop(w.write);
    }
}

void HttpTransport::release(HttpTransport* transport) {
    if (!transport) return;
    if (transport->multi_->depth == 0) {
        delete transport;
        return;
    }
    // Inside curl: its transfers end now, the handle goes once curl has returned.
    transport->multi_->released = true;
    const std::vector<HttpTransfer*> running = transport->multi_->transfers;
    for (HttpTransfer* t : running) t->abort(true);
}

void HttpTransport::add(HttpTransfer* transfer) {
    Multi& m = *multi_;
    if (std::find(m.transfers.begin(), m.transfers.end(), transfer) == m.transfers.end())
        m.transfers.push_back(transfer);
    if (m.depth > 0) {
        m.toAdd.push_back(transfer);
        return;
    }
    if (curl_multi_add_handle(m.handle, transfer->easy_->handle) == CURLM_OK) {
        transfer->easy_->inMulti = true;
    } else {
        transfer->finish(HttpTransfer::End::connectionFailed,
                         QStringLiteral("curl could not take the request"));
    }
}

void HttpTransport::remove(HttpTransfer* transfer) {
    Multi& m = *multi_;
    std::erase(m.toAdd, transfer);
    if (!transfer->easy_->inMulti) return;
    if (m.depth > 0) {
        if (std::find(m.toRemove.begin(), m.toRemove.end(), transfer) == m.toRemove.end())
            m.toRemove.push_back(transfer);
        return;
    }
    std::erase(m.toRemove, transfer);
    curl_multi_remove_handle(m.handle, transfer->easy_->handle);
    transfer->easy_->inMulti = false;
}

void HttpTransport::forget(HttpTransfer* transfer) {
    std::erase(multi_->transfers, transfer);
    std::erase(multi_->toAdd, transfer);
    std::erase(multi_->toRemove, transfer);
}

void HttpTransport::socketAction(int socket, int events) {
    Multi& m = *multi_;
    if (m.released) return;
    if (socket != int(CURL_SOCKET_TIMEOUT)) {
        // Bytes move on this connection: its transfer's stall limit starts again.
        for (HttpTransfer* t : m.transfers) {
            if (t->isFinished() || !t->easy_->inMulti || !t->easy_->connected) continue;
            curl_socket_t active = CURL_SOCKET_BAD;
            curl_easy_getinfo(t->easy_->handle, CURLINFO_ACTIVESOCKET, &active);
            if (active == curl_socket_t(socket)) t->moved();
        }
    }
    ++m.depth;
    int running = 0;
    curl_multi_socket_action(m.handle, curl_socket_t(socket), events, &running);
    --m.depth;
    afterCurl();
}

void HttpTransport::afterCurl() {
    Multi& m = *multi_;
    if (m.depth > 0) return;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        HttpTransfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        const CURLcode result = msg->data.result;
        if (!t) continue;
        if (t->isFinished()) {
            remove(t);
        } else {
            t->curlDone(int(result));
        }
    }
    const std::vector<HttpTransfer*> ended = std::exchange(m.toRemove, {});
    for (HttpTransfer* t : ended) remove(t);
    if (m.released) {
        deleteLater();
        return;
    }
    for (HttpTransfer* t : m.transfers) t->checkFirstByte();
    const std::vector<HttpTransfer*> adding = std::exchange(m.toAdd, {});
    for (HttpTransfer* t : adding) {
        if (!t->isFinished()) add(t);
    }
}

}  // namespace zv
