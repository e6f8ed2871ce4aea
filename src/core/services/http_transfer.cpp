#include "core/services/http_transfer.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <QIODevice>
#include <QSocketNotifier>
#include <QTimer>

#include "core/services/http_content_decoding.h"
#include "core/services/http_proxy_environment.h"
#include "core/utils/app_logger.h"

// The oldest libcurl whose options the client uses (CURLOPT_QUICK_EXIT came last); CMake asks for
// the same one, and the library loaded at run time is checked against it too.
#define ZV_OLDEST_CURL 0x075700
#define ZV_OLDEST_CURL_TEXT "7.87.0"
static_assert(LIBCURL_VERSION_NUM >= ZV_OLDEST_CURL, "libcurl " ZV_OLDEST_CURL_TEXT " or newer");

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

// curl and its TLS library start once per process, with the first transfer (a client that sends
// nothing never starts them). Empty when they run, else why they do not.
const QString& curlStartProblem() {
    static const QString problem = [] {
        const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (started != CURLE_OK)
            return QStringLiteral("curl could not start: ") + QString::fromUtf8(curl_easy_strerror(started));
        const curl_version_info_data* loaded = curl_version_info(CURLVERSION_NOW);
        if (!loaded || loaded->version_num < ZV_OLDEST_CURL) {
            return QStringLiteral("libcurl %1 is older than %2, which the HTTP client needs")
                .arg(QString::fromLatin1(loaded ? loaded->version : "?"),
                     QStringLiteral(ZV_OLDEST_CURL_TEXT));
        }
        return QString();
    }();
    return problem;
}

QString optionName(CURLoption option) {
    const curl_easyoption* known = curl_easy_option_by_id(option);
    return known ? QStringLiteral("CURLOPT_") + QString::fromLatin1(known->name)
                 : QStringLiteral("option %1").arg(int(option));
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

// How an HTTP/1.1 answer's body is framed by its Transfer-Encoding, as curl reads it: chunked when
// "chunked" is the last coding. A list that names it elsewhere, or more than once, leaves no
// telling where the answer ends.
enum class Framing { plain, chunked, unclear };
Framing framingOf(const HttpAnswerHead& head, bool http11) {
    const std::optional<QByteArray> codings = head.list("Transfer-Encoding");
    if (!codings || !http11) return Framing::plain;
    const QList<QByteArray> list = codings->split(',');
    int chunked = 0;
    for (const QByteArray& coding : list) {
        if (coding.trimmed().compare("chunked", Qt::CaseInsensitive) == 0) ++chunked;
    }
    if (chunked == 0) return Framing::plain;
    const bool last = list.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
    return chunked == 1 && last ? Framing::chunked : Framing::unclear;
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

// --- the client's multi handle ---------------------------------------------------------------

struct HttpTransport::Multi {
    HttpTransport* owner;
    CURLM* handle = nullptr;  // made with the first transfer
    QString problem;          // why curl could not start; every transfer fails with it
    QTimer timer;
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        CURL* easy = nullptr;  // whose transfer moves bytes on it now
    };
    std::unordered_map<curl_socket_t, Watch> sockets;
    std::unordered_set<curl_socket_t> opened;  // every connection curl holds, kept or in use
    std::vector<HttpTransfer*> transfers;      // registered, running or not
    std::vector<HttpTransfer*> toAdd;          // started while curl was running
    std::vector<HttpTransfer*> toRemove;       // ended while curl was running
    // The handles of transfers deleted while curl was running: they leave curl once it has returned.
    std::vector<std::unique_ptr<HttpTransfer::Easy>> orphans;
    int depth = 0;  // > 0 while curl runs (its callbacks may run handlers, which may turn the loop)
    bool released = false;
    // What came while curl was running (a handler turned the event loop): made once it returned.
    std::unordered_map<curl_socket_t, int> socketsLater;
    bool timeoutLater = false;
    bool laterQueued = false;

    explicit Multi(HttpTransport* t) : owner(t) {}

    bool start();
    void removeHandle(HttpTransfer::Easy& easy);

    static int onSocket(CURL* easy, curl_socket_t s, int what, void* self, void*) {
        static_cast<Multi*>(self)->watch(easy, s, what);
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
    // Connections are opened and closed here so that a kept one can be looked at before it is
    // used again. The data is the multi's own: a connection may outlive the transfer that opened it.
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address) {
        const curl_socket_t s =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (s != CURL_SOCKET_BAD && purpose == CURLSOCKTYPE_IPCXN)
            static_cast<Multi*>(self)->opened.insert(s);
        return s;
    }
    static int onCloseSocket(void* self, curl_socket_t s) {
        static_cast<Multi*>(self)->opened.erase(s);
        return ::close(s);
    }

    // Whether the connection at this local port holds bytes (or its peer's end) that arrived
    // while it was kept, before any request was sent on it again.
    bool holdsUnaskedBytes(int localPort) const {
        for (const curl_socket_t s : opened) {
            sockaddr_storage address{};
            socklen_t size = sizeof address;
            if (::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) continue;
            const int port = address.ss_family == AF_INET6
                                 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port)
                                 : ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
            if (port != localPort) continue;
            char byte = 0;
            if (::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0) return true;
        }
        return false;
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

    void watch(CURL* easy, curl_socket_t s, int what) {
        if (what == CURL_POLL_REMOVE) {
            auto it = sockets.find(s);
            if (it == sockets.end()) return;
            drop(it->second.read);
            drop(it->second.write);
            sockets.erase(it);
            return;
        }
        Watch& w = sockets[s];
        w.easy = easy;
        const bool in = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool out = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        // A socket whose call waits for curl to return stays quiet until then.
        const bool quiet = socketsLater.count(s) > 0;
        if (in && !w.read) w.read = notifier(s, QSocketNotifier::Read, CURL_CSELECT_IN);
        if (!in) drop(w.read);
        if (out && !w.write) w.write = notifier(s, QSocketNotifier::Write, CURL_CSELECT_OUT);
        if (!out) drop(w.write);
        if (quiet) setAwake(s, false);
    }

    void setAwake(curl_socket_t s, bool awake) {
        auto it = sockets.find(s);
        if (it == sockets.end()) return;
        for (QSocketNotifier* n : {it->second.read, it->second.write}) {
            if (n) n->setEnabled(awake);
        }
    }

    // A call curl cannot take now, because it is running: made again once it has returned. The
    // socket stays quiet meanwhile, so that a loop turned inside curl does not spin on it.
    void later(int socket, int events) {
        if (socket == int(CURL_SOCKET_TIMEOUT)) {
            timeoutLater = true;
            return;
        }
        socketsLater[curl_socket_t(socket)] |= events;
        setAwake(curl_socket_t(socket), false);
    }
};

// --- the transfer's curl handle --------------------------------------------------------------

struct HttpTransfer::Easy {
    // Null once the transfer was deleted while curl ran it: its handle waits for curl to return,
    // and every callback refuses.
    HttpTransfer* owner;
    CURL* handle = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    QString refusal;  // the first option curl refused
    HttpTransferRequest request;
    bool inMulti = false;
    bool connected = false;        // connected (TLS and a proxy's tunnel too) and about to send
    bool firstByte = false;        // the answer began
    bool staleConnection = false;  // the kept connection curl chose holds bytes nobody asked for
    bool freshConnection = false;  // sent again, on a connection of its own
    bool http11 = false;           // the answer's status line says HTTP/1.1
    // The upload: `body`, then the file, then `bodyTail`, as one run of bytes.
    qint64 uploadSize = 0;
    qint64 fileSize = 0;
    qint64 uploadAt = 0;
    // The head as its lines arrive.
    HttpAnswerHead reading;
    qsizetype headBytes = 0;     // of the heads so far (a proxy's, interim ones, the final one)
    qsizetype trailerBytes = 0;  // of trailers curl hands on as header lines
    std::optional<HttpChunkedBody> chunks;
    qint64 wireBytes = 0;  // of the body as it came over the wire

    explicit Easy(HttpTransfer* t) : owner(t) {}
    ~Easy() {
        if (handle) curl_easy_cleanup(handle);
        if (headerList) curl_slist_free_all(headerList);
    }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;

    // Sets an option of the handle; the first one curl refuses is kept, and the transfer then
    // fails with it rather than run without it.
    template <class V>
    void set(CURLoption option, V value) {
        if (!refusal.isEmpty()) return;
        const CURLcode result = curl_easy_setopt(handle, option, value);
        if (result != CURLE_OK) {
            refusal = QStringLiteral("curl refused %1 for the request: %2")
                          .arg(optionName(option), QString::fromUtf8(curl_easy_strerror(result)));
        }
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        return static_cast<Easy*>(self)->header(QByteArray::fromRawData(data, qsizetype(size * count)))
                   ? size * count
                   : 0;
    }
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        return static_cast<Easy*>(self)->wire(data, qsizetype(size * count)) ? size * count : 0;
    }
    static size_t onUpload(char* buffer, size_t size, size_t count, void* self) {
        return static_cast<Easy*>(self)->upload(buffer, size * count);
    }
    static int onSeek(void* self, curl_off_t offset, int origin) {
        return static_cast<Easy*>(self)->seek(offset, origin) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    }
    static int onConnected(void* self, char*, char*, int, int localPort) {
        return static_cast<Easy*>(self)->requestGoesOut(localPort) ? CURL_PREREQFUNC_OK
                                                                   : CURL_PREREQFUNC_ABORT;
    }

    bool header(const QByteArray& line);
    bool wire(const char* data, qsizetype size);
    size_t upload(char* buffer, size_t room);
    bool seek(curl_off_t offset, int origin);
    bool requestGoesOut(int localPort);
};

// The connection is up (or curl chose a kept one) and the request is about to go out. A kept
// connection that holds bytes already would hand this request an answer it never asked for: the
// transfer ends here, which closes that connection, and is sent again on a fresh one.
bool HttpTransfer::Easy::requestGoesOut(int localPort) {
    if (!owner || owner->isFinished()) return false;
    HttpTransfer& t = *owner;
    long madeConnections = 0;
    const bool kept = curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &madeConnections) == CURLE_OK &&
                      madeConnections == 0;
    if (kept && t.transport_ && t.transport_->multi_->holdsUnaskedBytes(localPort)) {
        staleConnection = true;
        return false;
    }
    connected = true;
    if (t.stallTimer_) t.stallTimer_->start();
    return true;
}

// Every line of every head goes through here, the unfinished one aside: curl keeps it (and refuses
// one past its own larger bound), so a line that never ends is cut there.
bool HttpTransfer::Easy::header(const QByteArray& line) {
    if (!owner) return false;
    HttpTransfer& t = *owner;
    if (t.isFinished()) return false;
    t.moved();
    if (t.head_) {
        // Trailers, where curl hands them on as header lines: bounded, then dropped.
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
    // The answer's first byte: the head's time limit runs from here, never while the request goes
    // out or the peer thinks (the stall and overall limits bound those).
    if (!firstByte) {
        firstByte = true;
        if (t.headTimer_) t.headTimer_->start();
    }
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    if (text.isEmpty()) {
        // A head ended: an interim one (100 Continue, 103) is read past, the final one is the answer's.
        if (reading.statusCode < 200 && reading.statusCode != 101) {
            reading = {};
            return true;
        }
        curl_off_t length = -1;
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        const Framing framing = framingOf(reading, http11);
        if (framing == Framing::unclear) {
            t.finish(End::malformedHead,
                     QStringLiteral("its Transfer-Encoding leaves no telling where it ends"));
            return false;
        }
        const bool chunked = framing == Framing::chunked;
        // curl reads the first of "45, 46" and the last of two fields: lengths that disagree leave
        // no telling where this answer ends and the connection's next one begins.
        if (!chunked && !isOneLength(reading.list("Content-Length"))) {
            t.finish(End::malformedHead, QStringLiteral("it has a bad body length"));
            return false;
        }
        if (length >= 0 && !chunked) reading.contentLength = qint64(length);
        if (chunked) chunks.emplace(t.limits_.headBytes);
        t.head_ = std::move(reading);
        if (t.headTimer_) t.headTimer_->stop();
        if (!t.disposed_ && t.handlers_.head) {
            const bool goOn = t.handlers_.head(*t.head_);
            if (!owner) return false;  // the handler deleted its transfer
            if (!goOn) {
                t.finish(End::stoppedByReader);
                return false;
            }
        }
        if (!t.isFinished() && t.limits_.wireBytes > 0 && t.head_->contentLength &&
            *t.head_->contentLength > t.limits_.wireBytes) {
            t.finish(End::bodyTooLarge);
        }
        return !t.isFinished();
    }
    if (text.startsWith("HTTP/")) {
        reading = {};
        const QList<QByteArray> parts = text.split(' ');
        http11 = parts[0] == "HTTP/1.1";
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

// The body as it comes over the wire: counted against its bound, its chunk framing taken off.
bool HttpTransfer::Easy::wire(const char* data, qsizetype size) {
    if (!owner || owner->isFinished()) return false;
    HttpTransfer& t = *owner;
    t.moved();
    wireBytes += size;
    if (t.limits_.wireBytes > 0 && wireBytes > t.limits_.wireBytes) {
        t.finish(End::bodyTooLarge);
        return false;
    }
    if (!chunks) return t.takeBody(QByteArray(data, size));
    const bool read = chunks->feed(data, size, [this](const char* at, qsizetype n) {
        return owner && owner->takeBody(QByteArray(at, n));
    });
    if (!owner) return false;
    if (!read && !owner->isFinished()) owner->finish(End::unreadableBody, chunks->problem());
    return !owner->isFinished();
}

size_t HttpTransfer::Easy::upload(char* buffer, size_t room) {
    if (!owner || owner->isFinished()) return CURL_READFUNC_ABORT;
    HttpTransfer& t = *owner;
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
    if (!owner || origin != SEEK_SET || offset < 0 || offset > uploadSize) return false;
    const qint64 bodySize = request.body.size();
    if (request.bodyFile) {
        const qint64 inFile = std::clamp<qint64>(offset - bodySize, 0, fileSize);
        if (!request.bodyFile->seek(inFile)) return false;
    }
    uploadAt = offset;
    return true;
}

// --- the transfer ----------------------------------------------------------------------------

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
    if (transport_) transport_->detach(this);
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
    if (const QString& problem = curlStartProblem(); !problem.isEmpty()) {
        finish(End::connectionFailed, problem);
        return;
    }
    CURL* h = curl_easy_init();
    if (!h) {
        finish(End::connectionFailed, QStringLiteral("curl could not start"));
        return;
    }
    easy_->handle = h;
    Easy* e = easy_.get();
    HttpTransport::Multi* m = transport_->multi_.get();
    e->set(CURLOPT_PRIVATE, e);
    e->set(CURLOPT_URL, url_.toEncoded(QUrl::RemoveFragment).constData());
    e->set(CURLOPT_PROTOCOLS_STR, "http,https");
    e->set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A redirect is an answer the caller refuses: a checked address must not hand the request on.
    e->set(CURLOPT_FOLLOWLOCATION, 0L);
    e->set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The body arrives as sent: the client decodes it, every gzip member and raw deflate included,
    // its limit counting what comes out; its chunk framing is read here (Easy::wire), bounded.
    e->set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    e->set(CURLOPT_HTTP_TRANSFER_DECODING, 0L);
    e->set(CURLOPT_NOSIGNAL, 1L);
    // A name lookup still running when the transfer ends is left to finish on its own thread;
    // curl would otherwise wait for it on this one.
    e->set(CURLOPT_QUICK_EXIT, 1L);
    // user:password in the address answer a Basic challenge; sent with the request, as asked.
    e->set(CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    e->set(CURLOPT_SSL_VERIFYPEER, 1L);
    e->set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caBundlePath.isEmpty())
        e->set(CURLOPT_CAINFO, request.caBundlePath.toLocal8Bit().constData());
    if (limits_.connectMs > 0) e->set(CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connectMs));
    e->set(CURLOPT_ERRORBUFFER, e->errorText);
    e->set(CURLOPT_HEADERFUNCTION, &Easy::onHeader);
    e->set(CURLOPT_HEADERDATA, e);
    e->set(CURLOPT_WRITEFUNCTION, &Easy::onBody);
    e->set(CURLOPT_WRITEDATA, e);
    e->set(CURLOPT_PREREQFUNCTION, &Easy::onConnected);
    e->set(CURLOPT_PREREQDATA, e);
    e->set(CURLOPT_OPENSOCKETFUNCTION, &HttpTransport::Multi::onOpenSocket);
    e->set(CURLOPT_OPENSOCKETDATA, m);
    e->set(CURLOPT_CLOSESOCKETFUNCTION, &HttpTransport::Multi::onCloseSocket);
    e->set(CURLOPT_CLOSESOCKETDATA, m);

    // The proxy (http_proxy, https_proxy, no_proxy ...) is curl's, from the environment.
    for (const auto& [name, value] : request.headers) {
        if (isHeaderCurlSets(name)) continue;
        // "Name;" is curl's form of a field sent empty; "Name:" would remove it.
        const QByteArray field = value.isEmpty() ? name + ';' : name + ": " + value;
        curl_slist* longer = curl_slist_append(e->headerList, field.constData());
        if (!longer) {
            finish(End::connectionFailed, QStringLiteral("curl could not take the request's headers"));
            return;
        }
        e->headerList = longer;
    }
    // A body goes out at once, without waiting for "100 Continue".
    curl_slist* longer = curl_slist_append(e->headerList, "Expect:");
    if (!longer) {
        finish(End::connectionFailed, QStringLiteral("curl could not take the request's headers"));
        return;
    }
    e->headerList = longer;
    e->set(CURLOPT_HTTPHEADER, e->headerList);

    const bool sendsBody = request.method != "GET" && request.method != "HEAD";
    if (request.method == "GET") {
        e->set(CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        e->set(CURLOPT_NOBODY, 1L);
    } else {
        e->set(CURLOPT_POST, 1L);
        if (request.method != "POST") e->set(CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    if (sendsBody) {
        e->fileSize = request.bodyFile ? std::max<qint64>(request.bodyFile->size(), 0) : 0;
        e->uploadSize = request.body.size() + e->fileSize + request.bodyTail.size();
        e->set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(e->uploadSize));
        e->set(CURLOPT_READFUNCTION, &Easy::onUpload);
        e->set(CURLOPT_READDATA, e);
        e->set(CURLOPT_SEEKFUNCTION, &Easy::onSeek);
        e->set(CURLOPT_SEEKDATA, e);
    }
    if (!e->refusal.isEmpty()) {
        finish(End::connectionFailed, e->refusal);
        return;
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

// A piece of the body, its framing off; false ends the transfer. A handler may delete the transfer:
// then nothing here is touched after it.
bool HttpTransfer::takeBody(const QByteArray& bytes) {
    bodyBytes_ += bytes.size();
    if (disposed_ || !handlers_.body) return true;
    const Easy* e = easy_.get();
    const bool goOn = handlers_.body(bytes);
    if (!e->owner) return false;
    if (!goOn) {
        finish(End::stoppedByReader);
        return false;
    }
    return !isFinished();
}

// Bytes moved: the stall limit starts again.
void HttpTransfer::moved() {
    if (stallTimer_ && easy_->connected && !isFinished()) stallTimer_->start();
}

// The request had not gone out yet: it goes now on a connection of its own.
void HttpTransfer::startAgainOnAFreshConnection() {
    Easy& e = *easy_;
    transport_->remove(this);
    e.staleConnection = false;
    e.freshConnection = true;
    e.connected = false;
    e.firstByte = false;
    e.reading = {};
    e.headBytes = 0;
    e.chunks.reset();
    e.wireBytes = 0;
    e.errorText[0] = '\0';
    e.uploadAt = 0;
    if (e.request.bodyFile && !e.request.bodyFile->seek(0)) {
        finish(End::bodySourceFailed, e.request.bodyFile->errorString());
        return;
    }
    e.set(CURLOPT_FRESH_CONNECT, 1L);
    if (!e.refusal.isEmpty()) {
        finish(End::connectionFailed, e.refusal);
        return;
    }
    transport_->add(this);
}

void HttpTransfer::curlDone(int code) {
    if (isFinished()) return;
    const auto result = static_cast<CURLcode>(code);
    Easy& e = *easy_;
    const QString closedEarly = QStringLiteral("The connection closed without an answer");
    if (result == CURLE_OK) {
        if (!head_) {
            finish(End::connectionFailed, closedEarly);
        } else if (e.chunks && e.wireBytes > 0 && !e.chunks->ended()) {
            finish(End::unreadableBody, HttpChunkedBody::unreadable());
        } else {
            finish(End::complete);
        }
        return;
    }
    long osError = 0;
    if (curl_easy_getinfo(e.handle, CURLINFO_OS_ERRNO, &osError) != CURLE_OK) osError = 0;
    switch (result) {
        case CURLE_ABORTED_BY_CALLBACK:
            if (e.staleConnection && !e.freshConnection) {
                startAgainOnAFreshConnection();
                return;
            }
            break;
        case CURLE_OPERATION_TIMEDOUT:
            // curl keeps only the connect limit; the others are the transfer's own timers.
            if (!e.connected) {
                finish(End::connectTimeout);
                return;
            }
            break;
#if LIBCURL_VERSION_NUM >= 0x080600
        case CURLE_TOO_LARGE:
#endif
        case CURLE_OUT_OF_MEMORY:
            // curl's own bound of one header line (curl 7.88 says "out of memory" for it): a line
            // that never ends.
            if (!head_) {
                finish(End::headTooLarge);
                return;
            }
            break;
        case CURLE_PARTIAL_FILE:
            if (head_) {
                finish(End::cutShort);
                return;
            }
            break;
        case CURLE_GOT_NOTHING:
            finish(End::connectionFailed, closedEarly);
            return;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
            if (!head_ && e.connected) {
                // Before a status line, no HTTP at all; after one, a field curl cannot take, in
                // practice a Content-Length that is no number.
                finish(
                    End::malformedHead,
                    e.reading.statusCode == 0
                        ? QStringLiteral("it is not an HTTP answer")
                        : QStringLiteral("it has a bad body length or a header field that cannot be read"));
                return;
            }
            break;
        case CURLE_RECV_ERROR:
            if (!e.connected && osError == 0) {
                // curl gave up on a proxy's answer to CONNECT: cut short, or a line past its bound.
                finish(End::connectionFailed, QStringLiteral("The proxy's answer cannot be read"));
                return;
            }
            break;
        default:
            break;
    }
    if (osError != 0 &&
        (result == CURLE_COULDNT_CONNECT || result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR)) {
        // The system's word for it ("Connection refused"), as the socket reported it.
        finish(End::connectionFailed, QString::fromLocal8Bit(std::strerror(int(osError))));
        return;
    }
    const QString why = e.errorText[0] ? QString::fromUtf8(e.errorText).trimmed()
                                       : QString::fromUtf8(curl_easy_strerror(result));
    // curl names a proxy by its address, which may hold its password.
    finish(End::connectionFailed, AppLogger::maskUrlUserInfo(withoutProxyCredentials(why)));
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

// --- the transport ---------------------------------------------------------------------------

// curl and the multi handle start with the first transfer; a refusal of any option fails every
// transfer with the reason.
bool HttpTransport::Multi::start() {
    if (handle) return true;
    if (!problem.isEmpty()) return false;
    problem = curlStartProblem();
    if (!problem.isEmpty()) return false;
    handle = curl_multi_init();
    if (!handle) {
        problem = QStringLiteral("curl could not start its connections");
        return false;
    }
    auto set = [this](CURLMoption option, const char* name, auto value) {
        if (!problem.isEmpty()) return;
        const CURLMcode result = curl_multi_setopt(handle, option, value);
        if (result != CURLM_OK) {
            problem = QStringLiteral("curl refused %1: %2")
                          .arg(QString::fromLatin1(name), QString::fromUtf8(curl_multi_strerror(result)));
        }
    };
    set(CURLMOPT_SOCKETFUNCTION, "CURLMOPT_SOCKETFUNCTION", &Multi::onSocket);
    set(CURLMOPT_SOCKETDATA, "CURLMOPT_SOCKETDATA", this);
    set(CURLMOPT_TIMERFUNCTION, "CURLMOPT_TIMERFUNCTION", &Multi::onTimer);
    set(CURLMOPT_TIMERDATA, "CURLMOPT_TIMERDATA", this);
    // A camera's small web server meets every request of a screen at once: a few connections,
    // each used again, as a browser would.
    set(CURLMOPT_MAX_HOST_CONNECTIONS, "CURLMOPT_MAX_HOST_CONNECTIONS", long(kMaxHttpHostConnections));
    if (!problem.isEmpty()) {
        curl_multi_cleanup(handle);
        handle = nullptr;
        return false;
    }
    return true;
}

void HttpTransport::Multi::removeHandle(HttpTransfer::Easy& easy) {
    if (!easy.inMulti) return;
    const CURLMcode result = curl_multi_remove_handle(handle, easy.handle);
    if (result != CURLM_OK)
        devLogWarning(QStringLiteral("curl kept a transfer: ") +
                      QString::fromUtf8(curl_multi_strerror(result)));
    easy.inMulti = false;
}

HttpTransport::HttpTransport() : multi_(std::make_unique<Multi>(this)) {
    multi_->timer.setSingleShot(true);
    connect(&multi_->timer, &QTimer::timeout, this, [this] { socketAction(int(CURL_SOCKET_TIMEOUT), 0); });
}

HttpTransport::~HttpTransport() {
    Multi& m = *multi_;
    // Each end takes its connection with it; then the kept ones close with the handle.
    const std::vector<HttpTransfer*> running = m.transfers;
    for (HttpTransfer* t : running) t->abort(true);
    for (HttpTransfer* t : m.transfers) {
        remove(t);
        t->transport_ = nullptr;
    }
    m.transfers.clear();
    m.toAdd.clear();
    m.toRemove.clear();
    for (auto& orphan : m.orphans) m.removeHandle(*orphan);
    m.orphans.clear();
    if (m.handle) curl_multi_cleanup(m.handle);
    for (auto& [s, w] : m.sockets) {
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
    if (!m.start()) {
        transfer->finish(HttpTransfer::End::connectionFailed, m.problem);
        return;
    }
    const CURLMcode result = curl_multi_add_handle(m.handle, transfer->easy_->handle);
    if (result == CURLM_OK) {
        transfer->easy_->inMulti = true;
    } else {
        transfer->finish(HttpTransfer::End::connectionFailed,
                         QStringLiteral("curl could not take the request: ") +
                             QString::fromUtf8(curl_multi_strerror(result)));
    }
}

void HttpTransport::remove(HttpTransfer* transfer) {
    Multi& m = *multi_;
    std::erase(m.toAdd, transfer);
    if (!transfer->easy_ || !transfer->easy_->inMulti) return;
    if (m.depth > 0) {
        if (std::find(m.toRemove.begin(), m.toRemove.end(), transfer) == m.toRemove.end())
            m.toRemove.push_back(transfer);
        return;
    }
    std::erase(m.toRemove, transfer);
    m.removeHandle(*transfer->easy_);
}

// The transfer is being deleted. Inside curl (a handler deleted it) its handle is still curl's:
// it leaves curl, and goes, once curl has returned.
void HttpTransport::detach(HttpTransfer* transfer) {
    Multi& m = *multi_;
    std::erase(m.transfers, transfer);
    std::erase(m.toAdd, transfer);
    std::erase(m.toRemove, transfer);
    if (!transfer->easy_ || !transfer->easy_->inMulti) return;
    if (m.depth == 0) {
        m.removeHandle(*transfer->easy_);
        return;
    }
    transfer->easy_->owner = nullptr;
    m.orphans.push_back(std::move(transfer->easy_));
}

void HttpTransport::socketAction(int socket, int events) {
    Multi& m = *multi_;
    if (m.released || !m.handle) return;
    if (m.depth > 0) {
        // A handler running inside curl turned the event loop: curl takes no call until it returns.
        m.later(socket, events);
        return;
    }
    if (socket != int(CURL_SOCKET_TIMEOUT)) {
        // Bytes move on this connection: its transfer's stall limit starts again.
        const auto watched = m.sockets.find(curl_socket_t(socket));
        CURL* easy = watched == m.sockets.end() ? nullptr : watched->second.easy;
        for (HttpTransfer* t : m.transfers) {
            if (easy && t->easy_ && t->easy_->handle == easy) t->moved();
        }
    }
    ++m.depth;
    int running = 0;
    const CURLMcode result = curl_multi_socket_action(m.handle, curl_socket_t(socket), events, &running);
    --m.depth;
    if (result == CURLM_RECURSIVE_API_CALL) {
        m.later(socket, events);
    } else if (result != CURLM_OK && result != CURLM_BAD_SOCKET) {
        devLogWarning(QStringLiteral("curl refused to go on: ") +
                      QString::fromUtf8(curl_multi_strerror(result)));
    }
    afterCurl();
}

void HttpTransport::afterCurl() {
    Multi& m = *multi_;
    if (m.depth > 0) return;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        HttpTransfer::Easy* e = nullptr;
        if (curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &e) != CURLE_OK) e = nullptr;
        const CURLcode result = msg->data.result;
        if (!e || !e->owner) continue;  // an orphan: it goes below
        HttpTransfer* t = e->owner;
        if (t->isFinished()) {
            remove(t);
        } else {
            t->curlDone(int(result));
        }
    }
    for (auto& orphan : m.orphans) m.removeHandle(*orphan);
    m.orphans.clear();
    const std::vector<HttpTransfer*> ended = std::exchange(m.toRemove, {});
    for (HttpTransfer* t : ended) remove(t);
    if (m.released) {
        deleteLater();
        return;
    }
    const std::vector<HttpTransfer*> adding = std::exchange(m.toAdd, {});
    for (HttpTransfer* t : adding) {
        if (!t->isFinished()) add(t);
    }
    if ((m.timeoutLater || !m.socketsLater.empty()) && !m.laterQueued) {
        m.laterQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                Multi& later = *multi_;
                later.laterQueued = false;
                const auto sockets = std::exchange(later.socketsLater, {});
                const bool timeout = std::exchange(later.timeoutLater, false);
                for (const auto& [s, events] : sockets) {
                    later.setAwake(s, true);
                    socketAction(int(s), events);
                }
                if (timeout) socketAction(int(CURL_SOCKET_TIMEOUT), 0);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace zv
