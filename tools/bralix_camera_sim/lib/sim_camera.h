#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QObject>
#include <QPointer>

#include "sim_types.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace bralixsim {

class HttpConnection;
class RtspEndlessHeadServer;
class RtspVideoServer;

struct CameraConfig {
    QString address;       // 127.0.0.0/8 only; empty: the next free one from 127.0.0.2 on
    quint16 httpPort = 0;  // 0: a free port
    quint16 rtspPort = 0;  // 0: a port free when the camera starts, kept from then on
    CameraState state;     // defaultCameraState(n) when left empty (no device name)
};

// The default camera number n (1, 2, ...): name, formats, codecs, image settings, demo models.
CameraState defaultCameraState(int number);
QList<ImageSetting> defaultImageSettings();
QList<ModelRecord> demoModels();

// The routes every camera answers, as "METHOD /path/{parameter}", in a fixed order.
QStringList routeKeys();

// Only 127.0.0.0/8 host addresses (not the network's own or its broadcast address).
bool isLoopbackAddress(const QString& address);

// One simulated camera: its HTTP server on its own loopback address, its state, faults, scripts and
// request log. Created by BralixCameraSim; lives on the thread of its event loop.
class SimCamera : public QObject {
    Q_OBJECT
public:
    ~SimCamera() override;

    QString address() const { return address_; }
    quint16 httpPort() const;                       // the bound port once started
    quint16 rtspPort() const { return rtspPort_; }  // once started, the port chosen for 0
    QString baseUrl() const;                        // "http://<address>:<port>"
    // "rtsp://<address or localhost>:<rtsp port>/stream"
    QString rtspUrl() const;

    // The RTSP server of the running stream; nullptr while the stream is stopped or refused
    // (knob rtspRefused), when it could not start (the reason is in videoError()), and for the
    // moments GStreamer takes to set itself up at the first stream of a process.
    const RtspVideoServer* video() const { return video_.get(); }
    QString videoError() const { return videoError_; }
    // RTSP client connections open now: the video's, or those of the endless-header answers
    // (knob rtspEndlessHead).
    int openRtspConnections() const;
    // When the running stream started (milliseconds since the epoch): its frame numbers, and the
    // inference events' "frame_id", count from here.
    qint64 streamStartMs() const { return streamStartMs_; }
    // Brings the video in line with the state now. Runs by itself before and after every request
    // and every 50 ms, so a test that changes the state directly need not call it.
    void syncVideo() { syncVideo(false); }

    CameraState& state() { return state_; }
    const CameraState& state() const { return state_; }

    // route: a key of routeKeys(), or "*" for every route (a route's own fault wins).
    void setFault(const QString& route, const HttpFault& fault);
    void clearFault(const QString& route);
    void clearFaults();

    void queueSseScript(const SseScript& script);
    int queuedSseScripts() const { return int(sseScripts_.size()); }
    int openEventStreams() const;
    // Client connections open now (event streams, hanging and unanswered requests included).
    int openConnections() const;

    const QList<RequestRecord>& requests() const { return requests_; }
    // Bytes the camera's sockets took of flood answers and flooding event streams (heads included).
    qint64 floodedBytes() const { return flooded_; }
    // The requests that matched a route ("GET /system/status").
    QList<RequestRecord> requestsFor(const QString& route) const;
    void clearRequests() { requests_.clear(); }

    // The readings a live exposure or gain request would answer next; they move while the
    // exposure is automatic.
    int nextCurrentExposure();
    int nextCurrentGain();

    bool listening() const;

Q_SIGNALS:
    // A request was answered, refused by a fault, or left hanging.
    void requestHandled(const bralixsim::RequestRecord& record);

private:
    friend class BralixCameraSim;
    friend class HttpConnection;

    SimCamera(const CameraConfig& config, QObject* parent);
    bool start(QString* error);
    void stop();

    void handleRequest(HttpConnection* connection);
    void applyFault(HttpConnection* connection, const HttpFault& fault, RequestRecord record);
    void answer(HttpConnection* connection, RequestRecord record);
    void finish(const RequestRecord& record);
    std::optional<HttpFault> takeFault(const QString& route);
    void runSseScript(HttpConnection* connection, const SseScript& script, int step);
    void startLiveEvents(HttpConnection* connection);
    void trackEventStream(HttpConnection* connection);
    bool eventStreamLive() const;
    void syncVideo(bool startRequested);
    StreamFormat runningFormat() const;

    QString address_;
    quint16 configuredPort_ = 0;
    quint16 rtspPort_ = 8554;
    CameraState state_;
    QTcpServer* server_ = nullptr;

    struct FaultSlot {
        HttpFault fault;
        int seen = 0;
    };
    QHash<QString, FaultSlot> faults_;
    QList<SseScript> sseScripts_;
    QList<RequestRecord> requests_;
    QList<QPointer<HttpConnection>> eventStreams_;
    qint64 sequence_ = 0;
    qint64 exposureReadings_ = 0;
    qint64 gainReadings_ = 0;
    qint64 frameId_ = -1;  // the last event's; the next one names at least the one after it
    qint64 flooded_ = 0;

    std::unique_ptr<RtspVideoServer> video_;
    std::unique_ptr<RtspEndlessHeadServer> endlessRtsp_;
    QTimer* videoWatch_ = nullptr;
    QString videoError_;
    bool wasRunning_ = false;
    bool videoTried_ = false;  // for this run, format and codec: a failed start is not repeated
    qint64 streamStartMs_ = 0;
};

}  // namespace bralixsim
