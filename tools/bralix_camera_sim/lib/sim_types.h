#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Value types of the simulated Bralix camera. Kept free of any JSON library so that tests and
// programs including this header stay cheap to compile.
namespace bralixsim {

struct ImageSetting {
    int id = 0;
    QString name;
    bool supported = true;
    int min = 0;
    int max = 0;
    int step = 1;
    int defaultValue = 0;
    int value = 0;
};

struct StreamFormat {
    QString format;
    int width = 0;
    int height = 0;
    int framerate = 0;
    bool operator==(const StreamFormat&) const = default;
};

struct Codec {
    QString name;
    QString description;
    bool available = true;
};

struct ValidationError {
    QString code;  // empty: the error is written with its message only
    QString message;
    bool operator==(const ValidationError&) const = default;
};

// One AI model as the camera lists it. Absent optional texts go out as JSON null.
struct ModelRecord {
    QString id;
    QString name;
    QString type;
    QString source = "demo";
    QString status = "ready";
    QString supportLevel = "full";
    bool canLoad = true;
    bool loaded = false;
    std::optional<QString> adapter;
    bool pipelineSupported = true;
    bool metadataSupported = true;
    std::optional<QString> metadataType;
    QList<ValidationError> validationErrors;
};

// An answer whose header never ends: after its status line, one header line that never ends, or
// header lines without end; written only as fast as the client reads, until the client goes.
enum class EndlessHead { none, line, lines };

// How one route misbehaves. A fault that replaces the answer (status, body, raw, hang, close)
// skips the route itself, so the camera's state does not change; a delay alone answers normally,
// late.
struct HttpFault {
    std::optional<int> status;       // answer with this status ({"error": ...} unless a body is given)
    std::optional<QByteArray> body;  // answer with these body bytes (status 200 unless given)
    QByteArray contentType = "application/json";
    std::optional<QByteArray> raw;     // write exactly these bytes (status line, headers and all), close
    int delayMs = 0;                   // answer (or apply the fault) this much later
    bool hang = false;                 // read the request, never answer, keep the connection open
    bool close = false;                // read the request, close without a byte
    int times = -1;                    // applies to the first N matching requests; -1 = always
    int afterCalls = 0;                // the first N matching requests are answered normally
    std::optional<qint64> floodBytes;  // a 200 body of this many bytes, written as fast as the client reads
    bool floodUnannounced = false;     // ... without Content-Length (ends when the camera closes)
    int nestDepth = 0;                 // a 200 body {"models": ...} whose value nests this many lists deep
    EndlessHead endlessHead = EndlessHead::none;  // a 200 status line, then a header that never ends
};

// A scripted inference event stream: the bytes of each step are written after its pause, then the
// connection is closed (or left open). Each new connection to the stream takes the next script.
struct SseStep {
    QByteArray bytes;
    int delayMs = 0;
};

struct SseScript {
    QList<SseStep> steps;
    bool closeAtEnd = true;
    // After the steps: these bytes again and again, as fast as the client reads, until it goes.
    QByteArray floodUnit;
};

// The knobs and the changing state of one camera. Tests may change it at any time; every request
// reads it afresh.
struct CameraState {
    QString deviceName;
    QString mac;
    bool initialized = true;
    bool discoverable = true;  // answers discovery probes

    QList<StreamFormat> formats;
    QList<Codec> codecs;
    bool running = false;
    StreamFormat selectedFormat;
    QString selectedCodec;

    QList<ImageSetting> settings;
    QList<ModelRecord> models;

    QByteArray profileConfig;  // compact JSON of the last profile upload; empty: none
    QByteArray ospProfile;     // compact JSON of the saved on-sensor profile; empty: built from the settings
    QString ospFlag = "disabled";

    bool clampWrites = false;            // out-of-range writes are clamped instead of refused with 400
    bool acceptInvalidPackages = false;  // an invalid package is stored as a model that cannot load
    bool rtspHostLocalhost = false;      // "rtsp_url" names the host "localhost"
    QString rtspUrlHost;                 // non-empty: "rtsp_url" names this host instead (a hostile camera)
    bool startNeverRuns = false;         // a start is acknowledged but the stream stays stopped
    bool startWithoutUrl = false;        // a running stream reports no "rtsp_url"
    bool stopKeepsRunning = false;       // a stop is acknowledged but the stream keeps running
    int sseIntervalMs = 200;             // pause between inference events
    bool rtspRefused = false;            // a running stream's RTSP port takes no connection
    int rtspStallAfterFrames = -1;       // the video's pictures stop after this many; -1: never
    int rtspDescribeDelayMs = 0;         // RTSP DESCRIBE is answered this much later
    // Every RTSP request of a running stream is answered with a header that never ends (no video).
    EndlessHead rtspEndlessHead = EndlessHead::none;

    ImageSetting* setting(const QString& name);
    const ImageSetting* setting(const QString& name) const;
    const ModelRecord* model(const QString& id) const;
    const ModelRecord* loadedModel() const;
};

struct MultipartPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
};

struct ZipEntryInfo {
    QString name;
    QString compression;  // "deflate", "store" or the archive reader's own description
    int mode = 0;         // permission bits, e.g. 0644
    qint64 size = 0;      // uncompressed size
};

// One HTTP request as the camera received it, and what became of it.
struct RequestRecord {
    qint64 sequence = 0;  // 1 for the camera's first request, and so on
    QByteArray method;
    QByteArray rawPath;    // the request target as sent, query included
    QStringList segments;  // the path split at "/", each segment percent-decoded
    QString route;         // e.g. "GET /image/settings/{name}"; empty when nothing matched
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;  // de-chunked
    QList<MultipartPart> parts;
    QList<ZipEntryInfo> zipEntries;  // of the uploaded package, in archive order
    QByteArray manifest;             // text of the package's manifest.json
    int status = 0;                  // status answered; 0 when no regular answer was sent
    // "status", "body", "raw", "delay", "hang", "close", "flood", "nest", "endless_head" or empty
    QString fault;

    // The value of the first header with this name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

struct UdpProbe {
    QString sender;
    quint16 senderPort = 0;
    QByteArray payload;
    bool answered = false;
    QList<QByteArray> sent;  // datagrams sent back, in order
    QStringList sentFrom;    // the address each of them was sent from
};

}  // namespace bralixsim
