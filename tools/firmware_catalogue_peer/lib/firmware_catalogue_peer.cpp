/*
 * Runs a small HTTP/1.1 server on a loopback address that answers firmware catalogue requests from
 * a JSON fixture and can spoil its answers on demand. A connection carries one request:
 * onNewConnection gathers head and body, then handle picks at most one fault and asks the added
 * routes, the driver registry and the catalogue, in that order. send applies the fault and writes
 * the reply, and finish stores, logs and signals the request. Catalogue, faults and routes are
 * members shared by the connections, and the socket and timer work depends on a running Qt event
 * loop.
 */
#include "firmware_catalogue_peer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <zlib.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace fwpeer {

using Json = nlohmann::ordered_json;

namespace {

// Largest request head, 65536 bytes, that may pile up while its closing blank line has not
// arrived; one byte more is answered with 431.
constexpr qsizetype kMaxHead = 64 * 1024;

// Lenient lookup: a missing key, a value that is not a string, or a j that is not an object gives
// the fallback instead of an exception. A numeric "version": 2 therefore reads as an empty string.
QString str(const Json& j, const char* key, const QString& fallback = {}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

// Gives -1 for a character that is not a hex digit, which percentDecode uses to recognise a broken
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes are collected first and read as UTF-8 only at the end, because one character can span
// several escapes: "%C3%A9" is two bytes but one letter. "%2F" becomes 2 * 16 + 15 = 47, a slash.
// A broken or shortened escape such as "%zz" or a final "%4" stays as written, and "+" is not
// turned into a space.
QString percentDecode(const QByteArray& raw) {
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            out.append(char(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2])));
            i += 2;
        } else {
            out.append(raw[i]);
        }
    }
    return QString::fromUtf8(out);
}

// The path stays percent-encoded here: fault patterns are matched against this form, while routing
// works on the decoded segments.
QByteArray rawPathOf(const QByteArray& target) {
    QByteArray path = target;
    const qsizetype q = path.indexOf('?');
    if (q >= 0) path.truncate(q);
    return path;
}

// Split first, decode each segment after: an encoded "/" stays inside its segment.
QStringList decodeSegments(const QByteArray& rawPath) {
    // Only one leading slash is dropped and empty pieces are kept, so "/files/a.img" gives two
    // segments, "/files/" also gives two with the last one empty, and "/" gives a single empty
    // one. The segment counts tested in catalogueAnswer rest on this.
    QByteArray path = rawPath;
    if (path.startsWith('/')) path.remove(0, 1);
    QStringList segments;
    for (const QByteArray& raw : path.split('/')) segments << percentDecode(raw);
    return segments;
}

QRegularExpression globToRegex(const QString& pattern) {
    QString rx;
    for (const QChar c : pattern)
        rx += c == '*' ? QStringLiteral(".*") : QRegularExpression::escape(QString(c));
    return QRegularExpression(QRegularExpression::anchoredPattern(rx));
}

// A status not listed here, which a fault or a route may well use, still gets a non-empty phrase,
// so the status line keeps its usual three parts.
QByteArray reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

QByteArray jsonBytes(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// The Content-Encoding a fault's "encoding" sends; nullopt for a name the peer does not know.
std::optional<QByteArray> encodingName(const QString& encoding) {
    if (encoding == QLatin1String("gzip") || encoding == QLatin1String("gzip-members")) return "gzip";
    if (encoding == QLatin1String("deflate")) return "deflate";
    return std::nullopt;
}

// The bytes compressed whole: windowBits 31 gives a gzip member, -15 raw deflate.
QByteArray compressed(const QByteArray& bytes, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case size for this stream, so a single deflate call with
    // Z_FINISH can complete it without an output loop.
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    // zlib declares next_in without const in its default build, hence the cast; deflate only reads
    // the input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    // Anything short of Z_STREAM_END means an incomplete stream, and the caller then gets an empty
    // array rather than a truncated one.
    return result == Z_STREAM_END ? out : QByteArray();
}

// "gzip-members" compresses the two halves separately and joins them, so a client that stops after
// the first member sees only half the body: 5 bytes are split into 2 and 3. Names other than the
// two tested here get a single gzip member.
QByteArray encoded(const QByteArray& body, const QString& encoding) {
    if (encoding == QLatin1String("deflate")) return compressed(body, -15);
    if (encoding == QLatin1String("gzip-members")) {
        const qsizetype half = body.size() / 2;
        return compressed(body.left(half), 31) + compressed(body.mid(half), 31);
    }
    return compressed(body, 31);
}

RouteAnswer notFound(const QString& what) {
    return {404, jsonBytes(Json{{"detail", (what + QStringLiteral(" not found")).toStdString()}})};
}

// Each UTF-16 unit outside the allowed set becomes one underscore, so "Cam A/1" gives "Cam_A_1".
// Different texts can end up as the same name.
QString safeFileName(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        out += ok ? c : QChar('_');
    }
    return out;
}

}  // namespace

// The first of several equal keys wins. An absent key and a key with an empty value both come back
// empty, so callers cannot tell them apart.
QString RequestRecord::queryValue(const QString& key) const {
    for (const auto& [k, v] : query) {
        if (k == key) return v;
    }
    return {};
}

// Header names compare without regard to case, as HTTP requires, while the stored list keeps the
// client's spelling. The first match wins when a header is repeated.
QByteArray RequestRecord::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

// All or nothing: one bad entry discards the whole list and sets error. An empty document list
// also returns an empty list, so only the error text tells the two apart, and it is left untouched
// on success.
QList<Fault> parseFaults(const QByteArray& json, QString* error) {
    QList<Fault> faults;
    try {
        const Json doc = Json::parse(json.constBegin(), json.constEnd());
        if (!doc.is_array()) throw std::runtime_error("the faults document must be a JSON list");
        for (const Json& f : doc) {
            if (!f.is_object() || !f.contains("path") || !f["path"].is_string())
                throw std::runtime_error("every fault needs a \"path\" pattern");
            Fault fault;
            fault.pathPattern = str(f, "path");
            // -1 means the fault never runs out; handle counts a positive value down to 0, at
            // which point the fault is skipped.
            fault.count = f.value("count", -1);
            // Optional knobs are set only when their key is present, so "body": "" (send an empty
            // body) differs from no "body" at all. A value of the wrong type, such as "status":
            // "500", throws and ends up in the catch below, whereas the keys read through str
            // would just count as absent.
            if (f.contains("status")) fault.status = f["status"].get<int>();
            fault.emptyBody = f.value("empty", false);
            fault.jsonNull = f.value("null", false);
            fault.jsonList = f.value("list", false);
            if (f.contains("body")) fault.rawBody = QByteArray::fromStdString(f["body"].get<std::string>());
            fault.delayMs = f.value("delay_ms", 0);
            fault.stall = f.value("stall", false);
            if (f.contains("cut_after")) fault.cutAfter = f["cut_after"].get<qint64>();
            fault.trickleMs = f.value("trickle_ms", 0);
            fault.wrongDigest = f.value("wrong_digest", false);
            fault.redirectTo = str(f, "redirect_to");
            if (f.contains("flood_bytes")) fault.floodBytes = f["flood_bytes"].get<qint64>();
            fault.floodUnannounced = f.value("flood_unannounced", false);
            fault.nestDepth = f.value("nest_depth", 0);
            fault.endlessHead = str(f, "endless_head");
            if (!fault.endlessHead.isEmpty() && fault.endlessHead != "line" && fault.endlessHead != "lines")
                throw std::runtime_error("\"endless_head\" must be \"line\" or \"lines\"");
            fault.encoding = str(f, "encoding");
            if (!fault.encoding.isEmpty() && !encodingName(fault.encoding))
                throw std::runtime_error("\"encoding\" must be \"gzip\", \"deflate\" or \"gzip-members\"");
            faults << fault;
        }
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return {};
    }
    return faults;
}

// ---------------------------------------------------------------------------------------------

struct FirmwareCataloguePeer::Catalogue {
    Json products = Json::array();
    Json series = Json::array();
    std::map<QString, QByteArray> files;  // artifact name -> bytes

    // The returned pointer refers into products and is valid only as long as this catalogue is
    // neither changed nor replaced. With duplicate names the first entry wins.
    const Json* product(const QString& name) const {
        for (const Json& p : products) {
            if (str(p, "product") == name) return &p;
        }
        return nullptr;
    }
    const Json* seriesByKey(const QString& key) const {
        for (const Json& s : series) {
            if (str(s, "series_key") == key) return &s;
        }
        return nullptr;
    }

    // buildFiles stores under this name and catalogueAnswer builds links from it, so both must
    // derive it here to agree. A given "artifact_name" is used unchanged. Otherwise product "Cam
    // A", kind "uvc", version "1.2" and mcu "ti" give "Cam_A_uvc_1.2_TI.img"; an MCU type other
    // than TI or NXP adds no suffix.
    static QString artifactName(const QString& product, const QString& kind, const Json& v) {
        const QString given = str(v, "artifact_name");
        if (!given.isEmpty()) return given;
        const QString mcu = str(v, "mcu_type", QStringLiteral("NONE")).toUpper();
        QString name = safeFileName(product) + '_' + kind + '_' + safeFileName(str(v, "version"));
        if (mcu == "TI" || mcu == "NXP") name += '_' + mcu;
        return name + (kind == "uvc" ? QStringLiteral(".img") : QStringLiteral(".bin"));
    }

    // The content depends only on the arguments, so the same fixture yields the same bytes and
    // digests on each load. "image_kind" changes the kind written in the header line but not the
    // one in the file name, which lets an image claim to be something other than its listing says.
    static QByteArray imageBytes(const QString& product, const QString& kind, const Json& v) {
        const QString mcu = str(v, "mcu_type", QStringLiteral("NONE")).toUpper();
        const QString imageKind = str(v, "image_kind", kind);
        // The four-argument arg() replaces all placeholders in one pass, so a product or version
        // that itself contains "%1" is not expanded again.
        QByteArray bytes = QStringLiteral("ZVFW1 kind=%1 version=%2 mcu=%3 product=%4\n")
                               .arg(imageKind, str(v, "version"),
                                    mcu == "TI" || mcu == "NXP" ? mcu : QStringLiteral("none"), product)
                               .toUtf8();
        // "size" is the total length including the header line, 4096 by default. The header is
        // never shortened: with a smaller "size" the loop does not run and the image is just the
        // header.
        const qint64 size = v.value("size", qint64(4096));
        // A repeating, position-dependent pattern: a cut or shifted copy never looks whole.
        for (qint64 i = bytes.size(); i < size; ++i) bytes.append(char((i * 31 + 7) & 0xFF));
        return bytes;
    }

    // Entries of the wrong shape are skipped rather than reported. Images with their own "url"
    // live elsewhere and get no bytes here. Two entries that lead to the same name share one slot
    // and the later one overwrites the earlier, for instance one version listed in both stable and
    // beta.
    void buildFiles() {
        files.clear();
        for (const Json& p : products) {
            const QString product = str(p, "product");
            for (const char* kind : {"uvc", "sensor"}) {
                if (!p.contains(kind) || !p[kind].is_object()) continue;
                for (const auto& [channel, list] : p[kind].items()) {
                    if (!list.is_array()) continue;
                    for (const Json& v : list) {
                        if (!v.is_object() || v.contains("url")) continue;
                        files[artifactName(product, kind, v)] = imageBytes(product, kind, v);
                    }
                }
            }
        }
    }
};

// The built-in fixture is loaded at once, so a peer can be started without calling loadFixture
// first.
FirmwareCataloguePeer::FirmwareCataloguePeer(QObject* parent)
    : QObject(parent), catalogue_(std::make_unique<Catalogue>()) {
    loadFixture(builtInFixture());
}

FirmwareCataloguePeer::~FirmwareCataloguePeer() { stop(); }

// The new catalogue is built completely beside the old one and swapped in only at the end, so a
// failed load leaves the previous data in service. Requests already waiting out a delay keep the
// answer computed before the swap.
bool FirmwareCataloguePeer::loadFixture(const QByteArray& json, QString* error) {
    try {
        Json doc = Json::parse(json.constBegin(), json.constEnd());
        if (!doc.is_object()) throw std::runtime_error("the fixture must be a JSON object");
        auto next = std::make_unique<Catalogue>();
        if (doc.contains("products")) {
            if (!doc["products"].is_array()) throw std::runtime_error("\"products\" must be a list");
            for (const Json& p : doc["products"]) {
                if (!p.is_object() || str(p, "product").isEmpty())
                    throw std::runtime_error("every product needs a \"product\" name");
            }
            next->products = doc["products"];
        }
        if (doc.contains("series")) {
            if (!doc["series"].is_array()) throw std::runtime_error("\"series\" must be a list");
            next->series = doc["series"];
        }
        next->buildFiles();
        catalogue_ = std::move(next);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = QStringLiteral("fixture: ") + QString::fromUtf8(e.what());
        return false;
    }
}

// The address is checked before anything is touched, so a refused one leaves a running server as
// it was. After that check the old server is stopped first, and a failed listen leaves the peer
// stopped.
bool FirmwareCataloguePeer::start(const QString& address, quint16 port, QString* error) {
    QHostAddress host;
    if (!host.setAddress(address) || !host.isLoopback()) {
        if (error)
            *error =
                QStringLiteral("refusing to listen on %1: only loopback addresses are allowed").arg(address);
        return false;
    }
    stop();
    server_ = new QTcpServer(this);
    if (!server_->listen(host, port)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(address)
                         .arg(port)
                         .arg(server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QTcpServer::newConnection, this, &FirmwareCataloguePeer::onNewConnection);
    return true;
}

// onNewConnection makes the accepted sockets children of the peer, not of the server, so deleting
// the server would not end them; they are aborted by hand. This also ends stalled and endless
// replies. Calling it when nothing runs does nothing.
void FirmwareCataloguePeer::stop() {
    if (!server_) return;
    server_->close();
    for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->abort();
    delete server_;
    server_ = nullptr;
}

bool FirmwareCataloguePeer::isRunning() const { return server_ && server_->isListening(); }
// If start was given port 0 the system chooses a free one, and this returns the port actually
// bound; 0 means no server.
quint16 FirmwareCataloguePeer::port() const { return server_ ? server_->serverPort() : 0; }

QString FirmwareCataloguePeer::baseUrl() const {
    if (!server_) return {};
    const QHostAddress a = server_->serverAddress();
    const QString host =
        a.protocol() == QAbstractSocket::IPv6Protocol ? '[' + a.toString() + ']' : a.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(port());
}

void FirmwareCataloguePeer::addFault(const Fault& fault) { faults_ << fault; }
void FirmwareCataloguePeer::setFaults(const QList<Fault>& faults) { faults_ = faults; }
void FirmwareCataloguePeer::clearFaults() { faults_.clear(); }
void FirmwareCataloguePeer::addRoute(const Route& route) { routes_ << route; }

// The trial open shows at once whether the file can be written, and creates it if it does not
// exist. On failure the previous log path stays in force; an empty path turns logging off.
bool FirmwareCataloguePeer::setLogFile(const QString& path, QString* error) {
    if (!path.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::Append)) {
            if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
            return false;
        }
    }
    logPath_ = path;
    return true;
}

// Names come out sorted, since files is an ordered map.
QStringList FirmwareCataloguePeer::artifactNames() const {
    QStringList names;
    for (const auto& [name, bytes] : catalogue_->files) names << name;
    return names;
}

std::optional<QByteArray> FirmwareCataloguePeer::artifactBytes(const QString& name) const {
    auto it = catalogue_->files.find(name);
    if (it == catalogue_->files.end()) return std::nullopt;
    return it->second;
}

QByteArray FirmwareCataloguePeer::sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void FirmwareCataloguePeer::onNewConnection() {
    // Several connections may be waiting behind one newConnection signal, so the queue is drained
    // completely.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // By default the socket belongs to the server; under the peer it is found by stop() and
        // survives until its own disconnected signal schedules its deletion.
        socket->setParent(this);
        // One request per connection: its head, then as many body bytes as its Content-Length says.
        struct Pending {
            QByteArray buffer;
            // Set as soon as a reply is decided; data arriving later is read and thrown away, so a
            // second request on the same connection is not parsed.
            bool handed = false;
            // Filled once the head has been parsed, which also marks that the buffer is now only
            // waiting for body bytes.
            std::optional<RequestRecord> record;
            qsizetype bodyStart = 0;
            qint64 bodyLength = 0;
        };
        auto pending = std::make_shared<Pending>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] {
            Pending& p = *pending;
            if (p.handed) {
                socket->readAll();  // one request per connection: what follows is dropped
                return;
            }
            // TCP may deliver the request in arbitrary pieces, so each call adds to the buffer and
            // returns until the head, and then the body, is complete.
            p.buffer.append(socket->readAll());
            if (!p.record) {
                const qsizetype end = p.buffer.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (p.buffer.size() > kMaxHead) {
                        p.handed = true;
                        socket->write("HTTP/1.1 431 " + reason(431) +
                                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                    }
                    return;
                }
                QList<QByteArray> lines = p.buffer.left(end).split('\n');
                for (QByteArray& l : lines) {
                    if (l.endsWith('\r')) l.chop(1);
                }
                // A request line that does not have exactly three parts leaves the method empty,
                // which handle later answers with 400.
                const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
                RequestRecord record;
                if (requestLine.size() == 3) {
                    record.method = requestLine[0];
                    record.rawTarget = requestLine[1];
                }
                for (const QByteArray& l : lines) {
                    const qsizetype colon = l.indexOf(':');
                    // Splits at the first colon only, so "Host: localhost:80" keeps "localhost:80"
                    // as its value. Lines without a name before the colon are dropped.
                    if (colon > 0) record.headers.append({l.left(colon), l.mid(colon + 1).trimmed()});
                }
                const QByteArray length = record.header("Content-Length");
                bool ok = true;
                const qint64 bodyLength = length.isEmpty() ? 0 : length.toLongLong(&ok);
                if (!ok || bodyLength < 0 || bodyLength > kMaxRequestBody) {
                    p.handed = true;
                    // A readable length above kMaxRequestBody gives 413; text that is not a
                    // number, such as "abc", and a negative number give 400. The reply goes out
                    // before any body is awaited.
                    record.status = ok && bodyLength > 0 ? 413 : 400;
                    const QByteArray body = jsonBytes(Json{
                        {"detail", record.status == 413 ? "Request body too large" : "Bad Content-Length"}});
                    socket->write("HTTP/1.1 " + QByteArray::number(record.status) + ' ' +
                                  reason(record.status) +
                                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                    finish(std::move(record));
                    return;
                }
                // Skips the four bytes of the blank line; body bytes that arrived together with
                // the head already sit in the buffer from here on.
                p.bodyStart = end + 4;
                p.bodyLength = bodyLength;
                p.record = std::move(record);
            }
            if (p.buffer.size() - p.bodyStart < p.bodyLength) return;
            p.handed = true;
            RequestRecord record = std::move(*p.record);
            record.body = p.buffer.mid(p.bodyStart, p.bodyLength);
            handle(socket, std::move(record));
        });
    }
}

// Decides which fault applies and what the undisturbed answer would be, then passes both to send,
// at once or after the fault's delay. The answer is computed before the delay, so a later change
// of fixture or routes does not affect it.
void FirmwareCataloguePeer::handle(QTcpSocket* socket, RequestRecord record) {
    const QByteArray rawPath = rawPathOf(record.rawTarget);
    record.pathSegments = decodeSegments(rawPath);
    const qsizetype q = record.rawTarget.indexOf('?');
    if (q >= 0) {
        const QUrlQuery query(QString::fromUtf8(record.rawTarget.mid(q + 1)));
        for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded)) {
            record.queryKeys << k;
            record.query.append({k, v});
        }
    }

    const Fault* fault = nullptr;
    for (Fault& f : faults_) {
        if (f.count == 0) continue;
        if (!globToRegex(f.pathPattern).match(QString::fromUtf8(rawPath)).hasMatch()) continue;
        if (f.count > 0) --f.count;
        fault = &f;
        break;
    }
    // A copy: the knob may be replaced while a delayed answer waits.
    std::optional<Fault> shaping;
    if (fault) shaping = *fault;

    RouteAnswer answer;
    bool isArtifact = false;
    if (record.method.isEmpty()) {
        answer = {400, jsonBytes(Json{{"detail", "Malformed request line"}})};
    } else {
        std::optional<RouteAnswer> routed;
        // Added routes come first and can therefore replace built-in answers. The driver registry
        // is asked before the method check because it also answers POST; only the catalogue is
        // limited to GET.
        for (const Route& r : routes_) {
            routed = r(record);
            if (routed) break;
        }
        if (!routed) routed = driverRegistry_.answer(record, baseUrl());
        if (routed) {
            isArtifact = routed->artifact;
        } else if (record.method != "GET") {
            routed = RouteAnswer{405, jsonBytes(Json{{"detail", "Only GET is served"}})};
        } else {
            // Marks the answer as image bytes, which is what allows the wrong_digest fault to
            // alter it.
            isArtifact = record.pathSegments.size() == 2 && record.pathSegments[0] == "files";
            routed = catalogueAnswer(record);
        }
        answer = routed.value_or(notFound(QStringLiteral("Route")));
    }

    // The client may leave during a delay and its socket be deleted; the guarded pointer then
    // turns null and the request is still recorded through finish.
    QPointer<QTcpSocket> guarded(socket);
    auto go = [this, guarded, record, answer, shaping, isArtifact]() mutable {
        if (!guarded) {
            finish(record);
            return;
        }
        // The fault pointer refers to the copy inside this lambda and is valid only during the
        // call, so what send leaves running on timers or signals must capture values, not the
        // fault.
        send(guarded, std::move(record), std::move(answer), shaping ? &*shaping : nullptr, isArtifact);
    };
    // With the peer as context object, the timer does not fire once the peer is destroyed.
    if (shaping && shaping->delayMs > 0) {
        QTimer::singleShot(shaping->delayMs, this, go);
    } else {
        go();
    }
}

// Knobs are applied in a fixed order. First the answer is reshaped in place; then redirect_to,
// endless_head and flood_bytes each take over the whole reply, the earlier one winning; encoding,
// stall, cut_after and trickle shape what remains. Each path sets the status and the list of
// applied knobs before calling finish, because finish stores a copy.
void FirmwareCataloguePeer::send(QTcpSocket* socket, RequestRecord record, RouteAnswer answer,
                                 const Fault* fault, bool isArtifact) {
    QStringList knobs;
    if (fault) {
        if (fault->status) {
            answer.status = *fault->status;
            answer.body = jsonBytes(Json{{"detail", "Simulated failure"}});
            answer.contentType = "application/json";
            knobs << QStringLiteral("status");
        }
        // Body knobs overwrite one another, the last one in this order winning, though each is
        // noted. They also replace the body set by "status": status 500 with body "x" sends a 500
        // containing "x" and is recorded as "status,body".
        if (fault->emptyBody) answer.body.clear(), knobs << QStringLiteral("empty");
        if (fault->jsonNull) answer.body = "null", knobs << QStringLiteral("null");
        if (fault->jsonList) answer.body = "[]", knobs << QStringLiteral("list");
        if (fault->rawBody) answer.body = *fault->rawBody, knobs << QStringLiteral("body");
        // Flipping the last byte keeps the length, so only a digest check, not a size check, can
        // notice the change.
        if (fault->wrongDigest && isArtifact && !answer.body.isEmpty()) {
            answer.body[answer.body.size() - 1] = char(answer.body.back() ^ 0xFF);
            knobs << QStringLiteral("wrong_digest");
        }
        // The wait itself has already taken place in handle; here it is only noted.
        if (fault->delayMs > 0) knobs << QStringLiteral("delay");
        // Replaces any body chosen above with valid JSON whose "notes" is nested this deep: depth
        // 3 gives [[[]]].
        if (fault->nestDepth > 0) {
            const QByteArray depth = QByteArray::number(fault->nestDepth);
            answer.body =
                R"({"product":"P","version":"1.0","items":[{"version":"1.0","artifact_name":"a.img",)"
                R"("url":"http://127.0.0.1/files/a.img","notes":)" +
                QByteArray(fault->nestDepth, '[') + QByteArray(fault->nestDepth, ']') + "}]}";
            knobs << QStringLiteral("nest_depth");
        }
    }

    if (fault && !fault->redirectTo.isEmpty()) {
        knobs << QStringLiteral("redirect_to");
        record.status = 302;
        record.fault = knobs.join(',');
        socket->write("HTTP/1.1 302 " + reason(302) + "\r\nLocation: " + fault->redirectTo.toUtf8() +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        finish(record);
        return;
    }
    if (fault && !fault->endlessHead.isEmpty()) {
        knobs << QStringLiteral("endless_head");
        record.status = answer.status;
        record.fault = knobs.join(',');
        const bool line = fault->endlessHead == QLatin1String("line");
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) +
                      "\r\nContent-Type: " + answer.contentType + "\r\n" + (line ? "X-Padding: " : ""));
        // One piece is 512 * 128 = 65536 bytes of a single header line, or 512 lines of 113 bytes
        // each, 57856 in all. The blank line that would end the head is never sent.
        QByteArray piece;
        for (int i = 0; i < 512; ++i)
            piece += line ? QByteArray(128, 'a') : "X-Padding: " + QByteArray(100, 'a') + "\r\n";
        // Written only as fast as the client reads, until it goes.
        auto more = [socket, piece] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
                socket->write(piece);
        };
        // Each bytesWritten refills the buffer up to the limit, so the reply continues without a
        // loop that would block the event thread. The socket is the context, so the connection
        // ends with it.
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++endlessHeadsClosed_; });
        more();
        finish(record);
        return;
    }
    if (fault && fault->floodBytes) {
        knobs << QStringLiteral("flood_bytes");
        record.status = answer.status;
        record.fault = knobs.join(',');
        const qint64 total = *fault->floodBytes;
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) +
                      "\r\nContent-Type: " + answer.contentType + "\r\n" +
                      (fault->floodUnannounced ? QByteArray()
                                               : "Content-Length: " + QByteArray::number(total) + "\r\n") +
                      "Connection: close\r\n\r\n");
        // Written only as fast as the client reads, so the peer itself never holds the flood.
        auto left = std::make_shared<qint64>(total);
        auto more = [this, socket, left] {
            while (*left > 0 && socket->bytesToWrite() < 256 * 1024) {
                const qint64 n = std::min<qint64>(*left, 64 * 1024);
                socket->write(QByteArray(n, 'x'));
                *left -= n;
            }
            // The flood counts as written through only when the socket's own buffer is empty too,
            // not as soon as the last chunk is queued. A client that leaves earlier is not
            // counted.
            if (*left == 0 && socket->bytesToWrite() == 0) {
                *left = -1;  // counted once
                ++floodsWrittenThrough_;
                socket->disconnectFromHost();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, [more](qint64) { more(); });
        more();
        finish(record);
        return;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty()) head += "Content-Type: " + answer.contentType + "\r\n";
    if (fault && !fault->encoding.isEmpty()) {
        knobs << QStringLiteral("encoding");
        // Encoding comes after the body knobs and before the length is taken, so Content-Length,
        // cut_after and trickle all refer to the compressed bytes.
        answer.body = encoded(answer.body, fault->encoding);
        head += "Content-Encoding: " + encodingName(fault->encoding).value_or("identity") + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    record.status = answer.status;

    if (fault && fault->stall) {
        knobs << QStringLiteral("stall");
        record.fault = knobs.join(',');
        // The head announces the full length, but only the first cut_after bytes follow, none by
        // default, and the client is left waiting for the rest.
        socket->write(head + answer.body.left(fault->cutAfter.value_or(0)));
        finish(record);
        return;  // kept open until the client gives up or the peer stops
    }
    QByteArray body = answer.body;
    bool cut = false;
    // The head keeps the full length, so a 4096-byte body with cut_after 1000 announces 4096 and
    // delivers 1000. A limit at or beyond the body's size has no effect and is not noted.
    if (fault && fault->cutAfter && *fault->cutAfter < body.size()) {
        body.truncate(*fault->cutAfter);
        cut = true;
        knobs << QStringLiteral("cut_after");
    }
    if (fault && fault->trickleMs > 0) {
        knobs << QStringLiteral("trickle");
        record.fault = knobs.join(',');
        socket->write(head);
        // The timer belongs to the socket, so it goes away with it if the client leaves early.
        auto* timer = new QTimer(socket);
        auto rest = std::make_shared<QByteArray>(body);
        connect(timer, &QTimer::timeout, socket, [socket, timer, rest, cut] {
            // Sends 64 bytes per tick, so 4096 bytes take 64 ticks. An empty body still waits for
            // one tick before the connection closes.
            socket->write(rest->left(64));
            rest->remove(0, 64);
            if (rest->isEmpty()) {
                timer->stop();
                if (cut)
                    socket->flush(), socket->abort();
                else
                    socket->disconnectFromHost();
            }
        });
        timer->start(fault->trickleMs);
        // The request is recorded as soon as the trickle starts, not when its last byte has left.
        finish(record);
        return;
    }
    record.fault = knobs.join(',');
    socket->write(head + body);
    if (cut) {
        // abort() discards unsent data, so flush() first hands the kept bytes to the system. The
        // normal path uses disconnectFromHost(), which waits until pending data is written.
        socket->flush();
        socket->abort();
    } else {
        socket->disconnectFromHost();
    }
    finish(record);
}

// Ends the handling of a request: stored in memory first, then written as one JSON line if a log
// is set, then signalled, so a slot on requestHandled already finds it in requests_. The log is
// opened anew for each request, and if that fails the line is skipped without stopping the rest.
void FirmwareCataloguePeer::finish(RequestRecord record) {
    requests_ << record;
    if (!logPath_.isEmpty()) {
        QFile f(logPath_);
        if (f.open(QIODevice::Append)) {
            Json headers = Json::array();
            // Headers are logged as a list of [name, value] pairs, which keeps their order and any
            // repeated names that an object would merge.
            for (const auto& [k, v] : record.headers) headers.push_back({k.toStdString(), v.toStdString()});
            Json keys = Json::array();
            for (const QString& k : record.queryKeys) keys.push_back(k.toStdString());
            const Json line{{"method", record.method.toStdString()},
                            {"target", record.rawTarget.toStdString()},
                            {"query", keys},
                            {"headers", headers},
                            {"body", record.body.toStdString()},
                            {"status", record.status},
                            {"fault", record.fault.toStdString()}};
            // A body that is not UTF-8 is logged with replacement characters.
            f.write(QByteArray::fromStdString(line.dump(-1, ' ', false, Json::error_handler_t::replace)) +
                    '\n');
        }
    }
    emit requestHandled(record);
}

// Answers from the decoded segments: nullopt leaves the path to handle's general 404, while a
// known prefix with an unknown name gets a 404 saying what was not found. Since segments are
// counted exactly, a trailing slash adds an empty one and changes the result.
std::optional<RouteAnswer> FirmwareCataloguePeer::catalogueAnswer(const RequestRecord& r) const {
    const QStringList& s = r.pathSegments;
    const Catalogue& c = *catalogue_;
    if (s.size() == 2 && s[0] == "files") {
        // Looks only in the in-memory map; the requested name is never used as a path on disk.
        auto it = c.files.find(s[1]);
        if (it == c.files.end()) return notFound(QStringLiteral("File"));
        return RouteAnswer{200, it->second, "application/octet-stream"};
    }
    if (s.size() < 4 || s[0] != "api" || s[1] != "v1") return std::nullopt;

    if (s[2] == "series" && s.size() == 4) {
        const Json* series = c.seriesByKey(s[3]);
        if (!series) return notFound(QStringLiteral("Series"));
        return RouteAnswer{200, jsonBytes(*series)};
    }
    if (s[2] != "products") return std::nullopt;
    const Json* product = c.product(s[3]);
    if (!product) return notFound(QStringLiteral("Product"));
    const QString productName = s[3];

    if (s.size() == 4) {
        Json out{{"product", productName.toStdString()},
                 {"interface", product->value("interface", "")},
                 {"firmware_family", product->value("firmware_family", "")},
                 {"has_multi_mcu", product->value("has_multi_mcu", false)}};
        if (product->contains("series")) out["series"] = (*product)["series"];
        return RouteAnswer{200, jsonBytes(out)};
    }
    if (s.size() < 6 || s[5] != "versions" || (s[4] != "uvc" && s[4] != "sensor"))
        return notFound(QStringLiteral("Route"));
    const QString kind = s[4];
    // Anything but exactly "beta", including a missing parameter, means stable.
    const QString channel =
        r.queryValue(QStringLiteral("channel")) == "beta" ? QStringLiteral("beta") : QStringLiteral("stable");
    const QString mcu = r.queryValue(QStringLiteral("mcu")).toUpper();
    // listOf returns a reference, so a missing list needs an object that outlives the call; this
    // one lives as long as the lambdas using it.
    const Json empty = Json::array();
    const Json* lists = product->contains(kind.toStdString()) ? &(*product)[kind.toStdString()] : nullptr;
    auto listOf = [&](const QString& ch) -> const Json& {
        if (!lists || !lists->is_object()) return empty;
        auto it = lists->find(ch.toStdString());
        return it != lists->end() && it->is_array() ? *it : empty;
    };
    auto matches = [&](const Json& v) {
        // An image without an MCU variant serves every variant.
        const QString m = str(v, "mcu_type", QStringLiteral("NONE")).toUpper();
        // No mcu parameter accepts all variants. With mcu=ti, entries marked "TI" or "NONE" or
        // left unmarked pass, and "NXP" ones do not.
        return v.is_object() && (mcu.isEmpty() || m == mcu || m == QStringLiteral("NONE"));
    };
    const QString base = baseUrl();
    // An image with its own "url" is listed with that address and without digest or size. For the
    // others both are taken from the stored bytes, so they describe what /files/ delivers rather
    // than the fixture's "size".
    auto artifact = [&](const Json& v) {
        Json a{{"version", v.value("version", "")},
               {"artifact_name", Catalogue::artifactName(productName, kind, v).toStdString()},
               {"mcu_type", v.value("mcu_type", "NONE")}};
        if (v.contains("url")) {
            a["url"] = v["url"];
        } else {
            const QString name = Catalogue::artifactName(productName, kind, v);
            // The name is percent-encoded so that a slash or space in it stays inside one segment,
            // which decodeSegments turns back into the same name.
            a["url"] = (base + QStringLiteral("/files/") + QString::fromUtf8(QUrl::toPercentEncoding(name)))
                           .toStdString();
            auto it = c.files.find(name);
            if (it != c.files.end()) {
                a["sha256"] = sha256Hex(it->second).toStdString();
                a["size"] = it->second.size();
            }
        }
        a["date"] = v.value("date", "");
        a["notes"] = v.contains("notes") ? v["notes"] : Json::array();
        return a;
    };

    if (s.size() == 6) {
        Json out{{"product", productName.toStdString()},
                 {"has_multi_mcu", product->value("has_multi_mcu", false)}};
        // Both channel keys are present in the reply, but only the requested one is filled; the
        // other stays an empty list.
        for (const char* ch : {"stable", "beta"}) {
            Json list = Json::array();
            if (channel == ch) {
                for (const Json& v : listOf(ch)) {
                    if (matches(v))
                        list.push_back(
                            {{"version", v.value("version", "")}, {"mcu_type", v.value("mcu_type", "NONE")}});
                }
            }
            out[ch] = list;
        }
        out["factory"] = Json::array();
        return RouteAnswer{200, jsonBytes(out)};
    }
    // "latest" is the first matching entry in fixture order; versions are not compared, so the
    // fixture has to list the newest first. No match gives 200 with empty "items", unlike the
    // request for a given version below.
    if (s.size() == 7 && s[6] == "latest") {
        Json items = Json::array();
        for (const Json& v : listOf(channel)) {
            if (!matches(v)) continue;
            items.push_back(artifact(v));
            break;
        }
        return RouteAnswer{200, jsonBytes(Json{{"product", productName.toStdString()},
                                               {"channel", channel.toStdString()},
                                               {"items", items}})};
    }
    if (s.size() == 7) {
        Json items = Json::array();
        // One version can have an entry per MCU: with TI and NXP images of "1.2", a request
        // without mcu returns two items and one with mcu=TI returns one.
        for (const Json& v : listOf(channel)) {
            if (matches(v) && str(v, "version") == s[6]) items.push_back(artifact(v));
        }
        if (items.empty()) return notFound(QStringLiteral("Version"));
        return RouteAnswer{200, jsonBytes(Json{{"product", productName.toStdString()},
                                               {"version", s[6].toStdString()},
                                               {"items", items}})};
    }
    return notFound(QStringLiteral("Route"));
}

}  // namespace fwpeer
