#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include "driver_registry.h"

class QTcpServer;
class QTcpSocket;

namespace fwpeer {

// Bytes a request's body may hold; a longer Content-Length is answered with 413.
constexpr qint64 kMaxRequestBody = 1024 * 1024;

// One request as it arrived.
struct RequestRecord {
    QByteArray method;
    QByteArray rawTarget;                  // exactly as sent, query included
    QStringList pathSegments;              // split on "/", then each percent-decoded
    QStringList queryKeys;                 // in the order sent
    QList<QPair<QString, QString>> query;  // decoded, in the order sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;  // as long as its Content-Length says (at most kMaxRequestBody)
    int status = 0;   // 0: no answer (stalled or cut before the head)
    QString fault;    // the fault knob that shaped the answer, if any

    QString queryValue(const QString& key) const;
    QByteArray header(const QByteArray& name) const;
};

// How to misbehave on requests whose raw path (no query) matches `pathPattern` ("*" matches any
// run of characters, "/" included). `count` answers are shaped, then the knob is spent; -1 never
// runs out. Knobs combine: e.g. a delay before a cut body.
struct Fault {
    Fault(QString pattern = {}, int count = -1) : pathPattern(std::move(pattern)), count(count) {}
    QString pathPattern;
    int count = -1;
    std::optional<int> status;          // answer with this status (body as below or a short error)
    bool emptyBody = false;             // 200 with no body
    bool jsonNull = false;              // 200 with the body "null"
    bool jsonList = false;              // 200 with the body "[]"
    std::optional<QByteArray> rawBody;  // 200 (or `status`) with exactly these bytes
    int delayMs = 0;                    // wait before answering
    bool stall = false;                 // send the head and part of the body (cutAfter bytes, else
                                        // none), then keep the connection open without a byte more
    std::optional<qint64> cutAfter;     // announce the full length, send this many body bytes, close
    int trickleMs = 0;                  // body in 64-byte pieces, this far apart
    bool wrongDigest = false;           // artifact bytes changed (same length); answers announce the
                                        // real digest
    QString redirectTo;                 // 302 to this address (any; the client must not follow)
    std::optional<qint64> floodBytes;   // a body of this many bytes, made as the socket drains
    bool floodUnannounced = false;      // ... without Content-Length (ends when the peer closes)
    int nestDepth = 0;                  // a version answer whose notes nest this many lists deep
    // "line" or "lines": the status line, then a header that never ends (one header line without
    // end, or header lines without end), written as fast as the client reads until it goes.
    QString endlessHead;
    // The body sent with this Content-Encoding: "gzip", "deflate" (raw deflate, as some servers
    // send it) or "gzip-members" (gzip, in two members of about half the body each).
    QString encoding;
};

// Parses a faults document (a JSON list of fault objects; see README). Empty list on error.
QList<Fault> parseFaults(const QByteArray& json, QString* error);

// A route: given the decoded path segments and the record, answers status, body and content type;
// nullopt when the path is not its own (the next route is tried).
struct RouteAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool artifact = false;  // a file a digest is announced for: the wrong_digest knob changes it
};
using Route = std::function<std::optional<RouteAnswer>(const RequestRecord&)>;

// The maker's firmware catalogue service, simulated on loopback: the product, series, versions,
// latest and version-detail GETs, and the artifact files at absolute URLs pointing back to it; and
// beside it the driver registry.
// Plain HTTP/1.1, one request per connection. Runs on the event loop of the thread that owns it.
class FirmwareCataloguePeer : public QObject {
    Q_OBJECT
public:
    explicit FirmwareCataloguePeer(QObject* parent = nullptr);
    ~FirmwareCataloguePeer() override;

    // The built-in catalogue (README lists it).
    static QByteArray builtInFixture();

    // Replaces the catalogue; false (and why) when the document cannot be used.
    bool loadFixture(const QByteArray& json, QString* error = nullptr);

    // Binds to a loopback address only (127.0.0.0/8 or ::1); port 0 takes a free one.
    bool start(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 0,
               QString* error = nullptr);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", no trailing "/".
    QString baseUrl() const;

    void addFault(const Fault& fault);
    void setFaults(const QList<Fault>& faults);
    void clearFaults();

    // Routes tried first, in the order added, for every method; then the driver registry's paths,
    // then the catalogue's (GET only: other methods are answered 405).
    void addRoute(const Route& route);

    // The driver registry at the same base address (README: "Driver registry").
    DriverRegistry& driverRegistry() { return driverRegistry_; }
    const DriverRegistry& driverRegistry() const { return driverRegistry_; }

    const QList<RequestRecord>& requests() const { return requests_; }
    // Flood answers written to their last byte: far more than loopback's socket buffers hold, so a
    // flood ends only when its client read it through; a client that cuts it leaves this at 0.
    int floodsWrittenThrough() const { return floodsWrittenThrough_; }
    // Answers with an endless header whose client closed the connection.
    int endlessHeadsClosedByClient() const { return endlessHeadsClosed_; }
    void clearRequests() { requests_.clear(); }
    // Appends one JSON line per request to this file; empty stops.
    bool setLogFile(const QString& path, QString* error = nullptr);

    // The artifact file names the catalogue offers, and one file's bytes and SHA-256 (hex).
    QStringList artifactNames() const;
    std::optional<QByteArray> artifactBytes(const QString& name) const;
    static QByteArray sha256Hex(const QByteArray& bytes);

signals:
    void requestHandled(const fwpeer::RequestRecord& record);

private:
    struct Catalogue;
    void onNewConnection();
    void handle(QTcpSocket* socket, RequestRecord record);
    std::optional<RouteAnswer> catalogueAnswer(const RequestRecord& record) const;
    void send(QTcpSocket* socket, RequestRecord record, RouteAnswer answer, const Fault* fault,
              bool isArtifact);
    void finish(RequestRecord record);

    QTcpServer* server_ = nullptr;
    std::unique_ptr<Catalogue> catalogue_;
    QList<Fault> faults_;
    QList<Route> routes_;
    DriverRegistry driverRegistry_;
    QList<RequestRecord> requests_;
    QString logPath_;
    int floodsWrittenThrough_ = 0;
    int endlessHeadsClosed_ = 0;
};

}  // namespace fwpeer
