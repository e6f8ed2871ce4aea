/*
 * Runs one simulated camera: an HTTP server on a loopback address and, beside it, at most one RTSP
 * server. handleRequest logs and matches a request, takeFault decides whether applyFault or answer
 * deals with it, and finish then updates the log entry and emits requestHandled. syncVideo
 * compares state_ with what is running and starts or drops RTSP servers to suit; a timer and the
 * request path both call it. Live events count frames from the same streamStartMs_ that is handed
 * to the video, which ties the two together. Connections are children of the camera, and work that
 * waits on a connection is bound to its lifetime.
 */
#include "sim_camera.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "camera_routes.h"
#include "endless_head.h"
#include "http_connection.h"
#include "inference_events.h"
#include "rtsp_video_server.h"

namespace bralixsim {

namespace {

// Has to match the key that matchRoute gives for the event stream, since answer compares the two
// as text.
const QString kEventStreamRoute = "GET /ai/inference/stream";

// A reading that walks through [lo, hi] one stride per call, so consecutive readings differ.
int sweep(qint64 n, int lo, int hi) {
    // Accepts the limits in either order, as a client may have set the minimum above the maximum.
    if (hi < lo) std::swap(lo, hi);
    const qint64 span = qint64(hi) - lo;
    if (span == 0) return lo;
    // An eighth of the range per step, and at least 1. For 0 to 100 the stride is 12: reading 8 is
    // 96 and reading 9 wraps to 108 % 101 = 7. The modulus is span + 1, so that hi itself can be
    // reached.
    const qint64 stride = std::max<qint64>(1, span / 8);
    return int(lo + (n * stride) % (span + 1));
}

}  // namespace

// Takes literal IPv4 addresses only: "localhost" doesn't parse and "::1" has the wrong protocol,
// so both give false.
bool isLoopbackAddress(const QString& address) {
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol) return false;
    const quint32 ip = host.toIPv4Address();
    return (ip >> 24) == 127 && ip != 0x7F000000u && ip != 0x7FFFFFFFu;
}

// Only copies the configuration; no port is opened before start().
SimCamera::SimCamera(const CameraConfig& config, QObject* parent)
    : QObject(parent),
      address_(config.address),
      configuredPort_(config.httpPort),
      rtspPort_(config.rtspPort),
      state_(config.state) {}

// QObject deletes children after this class's members are gone. stop() removes the connections
// while the members their callbacks use still exist.
SimCamera::~SimCamera() { stop(); }

// Before start() this is the configured port, which can be 0.
quint16 SimCamera::httpPort() const {
    return server_ && server_->isListening() ? server_->serverPort() : configuredPort_;
}

QString SimCamera::baseUrl() const { return QString("http://%1:%2").arg(address_).arg(httpPort()); }

// An explicit host in the state wins over the localhost switch, and that one over the camera's own
// address.
QString SimCamera::rtspUrl() const {
    const QString host = !state_.rtspUrlHost.isEmpty() ? state_.rtspUrlHost
                         : state_.rtspHostLocalhost    ? QString("localhost")
                                                       : address_;
    return QString("rtsp://%1:%2/stream").arg(host).arg(rtspPort_);
}

bool SimCamera::listening() const { return server_ && server_->isListening(); }

// A port free now, so that the stream's URL is known before the stream first runs.
static quint16 unusedPort(const QString& address) {
    // The probe closes on return, which leaves the number to the RTSP server. 0 means that not
    // even the probe could listen.
    QTcpServer probe;
    return probe.listen(QHostAddress(address), 0) ? probe.serverPort() : 0;
}

// Does nothing and succeeds if the camera already listens. On failure server_ is never left
// listening, and error, if given, holds the reason.
bool SimCamera::start(QString* error) {
    if (listening()) return true;
    if (!isLoopbackAddress(address_)) {
        if (error)
            *error =
                QString("Refusing %1: the simulated camera binds only 127.0.0.0/8 addresses").arg(address_);
        return false;
    }
    delete server_;
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress(address_), configuredPort_)) {
        if (error)
            *error = QString("Cannot listen on %1:%2: %3")
                         .arg(address_)
                         .arg(configuredPort_)
                         .arg(server_->errorString());
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (server_->hasPendingConnections()) {
            QTcpSocket* socket = server_->nextPendingConnection();
            if (!isLoopbackAddress(socket->peerAddress().toString())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // The camera as parent is what lets openConnections() and stop() find the connection
            // among its children.
            new HttpConnection(
                socket, [this](HttpConnection* c) { handleRequest(c); }, this);
        }
    });
    // Chosen once: a later start finds the port set and keeps the same stream URL.
    if (rtspPort_ == 0) rtspPort_ = unusedPort(address_);
    videoWatch_ = new QTimer(this);
    connect(videoWatch_, &QTimer::timeout, this, [this] { syncVideo(false); });
    videoWatch_->start(50);
    syncVideo(false);
    return true;
}

void SimCamera::stop() {
    if (server_) {
        // Remembers the port actually bound, so that a camera configured with port 0 comes back at
        // the same URL after a restart. It must be read before close().
        configuredPort_ = server_->serverPort() ? server_->serverPort() : configuredPort_;
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    // Deleting a connection also drops its timers, and with them pending delayed answers, script
    // steps and live events.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
    eventStreams_.clear();
    delete videoWatch_;
    videoWatch_ = nullptr;
    // With server_ gone listening() is false, so this call takes the first branch of syncVideo and
    // shuts down the RTSP side.
    syncVideo(false);
}

// A format selected during a stream doesn't apply until the next start request, so the running
// video's own format comes first.
StreamFormat SimCamera::runningFormat() const { return video_ ? video_->format() : state_.selectedFormat; }

// Safe to repeat: with an unchanged state it leaves a running server and its clients alone. The
// cases are checked in the order stopped, refused, endless header, video, and each drops the
// servers of the others, because they share rtspPort_.
void SimCamera::syncVideo(bool startRequested) {
    if (!listening() || !state_.running) {
        video_.reset();
        endlessRtsp_.reset();
        wasRunning_ = false;
        videoTried_ = false;
        return;
    }
    RtspVideoServer::prepare();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A new stream: its pictures, and the events' frame ids with them, count from zero.
    auto restartCount = [&] {
        streamStartMs_ = now;
        // -1 lets the first event be number 0.
        frameId_ = -1;
    };
    // The first sync that sees the stream running begins the count, even if RTSP is refused or
    // fails to start, because live events need it too.
    if (!wasRunning_) {
        wasRunning_ = true;
        restartCount();
        videoTried_ = false;
    }
    // A start while running applies a changed format or codec: a new stream.
    if (startRequested &&
        (!video_ || video_->format() != state_.selectedFormat || video_->codec() != state_.selectedCodec)) {
        // Without a video there is nothing to replace: the request merely permits another attempt
        // after a failed one, and the count goes on.
        if (video_) restartCount();
        // The old server has to release the port before the new one, created further down, can
        // bind it.
        video_.reset();
        videoTried_ = false;
    }
    if (state_.rtspRefused) {
        video_.reset();
        endlessRtsp_.reset();
        // Forgets the earlier attempt, so the video is tried again once the refusal is lifted.
        videoTried_ = false;
        return;
    }
    if (state_.rtspEndlessHead != EndlessHead::none) {
        video_.reset();
        videoTried_ = false;
        // Replaced only when the kind changes; otherwise each sync would cut off the clients
        // connected to it.
        if (!endlessRtsp_ || endlessRtsp_->kind() != state_.rtspEndlessHead) {
            endlessRtsp_.reset();
            auto server =
                std::make_unique<RtspEndlessHeadServer>(address_, rtspPort_, state_.rtspEndlessHead);
            // After a failure endlessRtsp_ stays empty, so the next sync tries again, unlike the
            // video below.
            if (server->start(&videoError_)) endlessRtsp_ = std::move(server);
        }
        return;
    }
    endlessRtsp_.reset();
    if (!video_ && !videoTried_) {
        // Until GStreamer is set up the port refuses; the watch timer comes back.
        if (!RtspVideoServer::isPrepared()) return;
        // Set before the attempt, so a failure is logged once and not at every tick of the timer.
        videoTried_ = true;
        auto server = std::make_unique<RtspVideoServer>(address_, rtspPort_, state_.selectedFormat,
                                                        state_.selectedCodec);
        if (server->start(&videoError_)) {
            rtspPort_ = server->port();
            video_ = std::move(server);
            videoError_.clear();
        } else {
            qWarning("bralix_camera_sim: %s", qPrintable(videoError_));
        }
    }
    if (!video_) return;
    // Handed over at each sync, so a new device name, model or stall setting reaches the running
    // stream without a restart.
    VideoSettings settings;
    settings.deviceName = state_.deviceName;
    const ModelRecord* model = state_.loadedModel();
    // The same model conditions as in eventStreamLive(), so the video is given a type exactly when
    // the model can produce events.
    if (model && model->metadataSupported && model->metadataType && isMetadataType(*model->metadataType))
        settings.metadataType = *model->metadataType;
    settings.streamStartMs = streamStartMs_;
    settings.stallAfterFrames = state_.rtspStallAfterFrames;
    settings.describeDelayMs = state_.rtspDescribeDelayMs;
    video_->setSettings(settings);
}

void SimCamera::setFault(const QString& route, const HttpFault& fault) {
    // Setting a fault again also restarts its call count.
    faults_[route] = FaultSlot{fault, 0};
}

void SimCamera::clearFault(const QString& route) { faults_.remove(route); }

void SimCamera::clearFaults() { faults_.clear(); }

void SimCamera::queueSseScript(const SseScript& script) { sseScripts_.append(script); }

int SimCamera::openEventStreams() const {
    int n = 0;
    // An entry turns null when its connection is deleted, hence the test before isOpen().
    for (const auto& c : eventStreams_) n += c && c->isOpen() ? 1 : 0;
    return n;
}

int SimCamera::openRtspConnections() const {
    if (video_) return video_->openConnections();
    return endlessRtsp_ ? endlessRtsp_->openConnections() : 0;
}

int SimCamera::openConnections() const {
    int n = 0;
    for (const HttpConnection* c : findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly))
        n += c->isOpen() ? 1 : 0;
    return n;
}

QList<RequestRecord> SimCamera::requestsFor(const QString& route) const {
    QList<RequestRecord> out;
    for (const RequestRecord& r : requests_) {
        if (r.route == route) out.append(r);
    }
    return out;
}

int SimCamera::nextCurrentExposure() {
    const ImageSetting* mode = state_.setting("exposure_mode");
    // Mode 1 moves between the exposure limits, and each call uses up one reading. In other modes,
    // or if a limit is missing, the fixed exposure time is the answer, or 0 without one.
    if (mode && mode->value == 1) {
        const ImageSetting* lo = state_.setting("exposure_min_time");
        const ImageSetting* hi = state_.setting("exposure_max_time");
        if (lo && hi) return sweep(exposureReadings_++, lo->value, hi->value);
    }
    const ImageSetting* time = state_.setting("exposure_time");
    return time ? time->value : 0;
}

int SimCamera::nextCurrentGain() {
    const ImageSetting* mode = state_.setting("exposure_mode");
    const ImageSetting* gain = state_.setting("exposure_gain");
    if (!gain) return 0;
    // Gain moves in modes 1 and 2, over the setting's own min and max, with a counter separate
    // from the exposure's.
    if (mode && (mode->value == 1 || mode->value == 2)) return sweep(gainReadings_++, gain->min, gain->max);
    return gain->value;
}

std::optional<HttpFault> SimCamera::takeFault(const QString& route) {
    auto it = faults_.find(route);
    // A route with its own fault never falls back to "*", not even once that fault is used up. The
    // "*" slot keeps one count for all the routes that share it.
    if (it == faults_.end()) it = faults_.find("*");
    if (it == faults_.end()) return std::nullopt;
    // Counts calls that are let through as well. With afterCalls 2 and times 1, calls 1 and 2
    // pass, call 3 fails and later ones pass again; a negative times never runs out.
    const int n = ++it->seen;
    const HttpFault& f = it->fault;
    if (n <= f.afterCalls) return std::nullopt;
    if (f.times >= 0 && n > f.afterCalls + f.times) return std::nullopt;
    return f;
}

void SimCamera::handleRequest(HttpConnection* connection) {
    // Catches up with state changed since the last tick before the request is handled.
    syncVideo(false);
    HttpRequestParser& parsed = connection->request();
    RequestRecord record;
    record.sequence = ++sequence_;
    record.method = parsed.method;
    record.rawPath = parsed.target;
    record.headers = parsed.headers;
    record.body = parsed.body;
    if (!parsed.target.isEmpty()) record.segments = decodePathSegments(parsed.target);

    // A request that couldn't be parsed is neither matched nor given a fault. Its record is
    // complete when stored, so finish() isn't needed.
    if (connection->requestFailed()) {
        record.status = parsed.errorStatus;
        requests_.append(record);
        connection->respond(parsed.errorStatus, errorBody(parsed.errorText));
        emit requestHandled(record);
        return;
    }
    const RouteMatch match = matchRoute(record.method, record.segments);
    record.route = match.key;
    // Stored before any answer, so that hanging and delayed requests appear in the log at once;
    // finish() fills in the outcome later.
    requests_.append(record);

    // Requests that match no route skip faults, "*" included, and get their 404 or 405.
    const auto fault = match.key.isEmpty() ? std::nullopt : takeFault(match.key);
    if (!fault) {
        answer(connection, record);
        return;
    }
    if (fault->delayMs > 0) {
        // Bound to the connection: a client that gives up takes the pending answer with it. Precise,
        // so that a client's time limits can be tested against the delay.
        QTimer::singleShot(fault->delayMs, Qt::PreciseTimer, connection,
                           [this, connection, f = *fault, record] { applyFault(connection, f, record); });
    } else {
        applyFault(connection, *fault, record);
    }
}

// The first effect set wins, in the order of the branches. The record is a copy because the call
// may come after a delay, when the log has changed.
void SimCamera::applyFault(HttpConnection* connection, const HttpFault& fault, RequestRecord record) {
    if (fault.hang) {
        // Nothing is written and the connection stays open, yet the request counts as handled.
        record.fault = "hang";
        finish(record);
    } else if (fault.close) {
        record.fault = "close";
        connection->closeSilently();
        finish(record);
    } else if (fault.raw) {
        record.fault = "raw";
        connection->writeRawAndClose(*fault.raw);
        finish(record);
    } else if (fault.floodBytes) {
        record.fault = "flood";
        record.status = 200;
        const qint64 total = *fault.floodBytes;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        // Left out, the client can't know the size in advance and must read until the connection
        // closes.
        if (!fault.floodUnannounced) head += "Content-Length: " + QByteArray::number(total) + "\r\n";
        connection->writeEventBytes(head + "Connection: close\r\n\r\n");
        // Spaces are valid JSON whitespace, so a reader can't reject the body early by its syntax.
        connection->flood(QByteArray(64 * 1024, ' '), total, [this](qint64 n) { flooded_ += n; });
        finish(record);
    } else if (fault.endlessHead != EndlessHead::none) {
        record.fault = "endless_head";
        record.status = 200;
        connection->writeEventBytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" +
                                    endlessHeadStart(fault.endlessHead));
        connection->flood(endlessHeadPiece(fault.endlessHead), std::nullopt,
                          [this](qint64 n) { flooded_ += n; });
        finish(record);
    } else if (fault.nestDepth > 0) {
        record.fault = "nest";
        record.status = 200;
        // Valid JSON that is merely deep: a depth of 3 gives {"models":[[[]]]}.
        connection->respond(
            200, "{\"models\":" + QByteArray(fault.nestDepth, '[') + QByteArray(fault.nestDepth, ']') + "}");
        finish(record);
    } else if (fault.status || fault.body) {
        record.fault = fault.status ? "status" : "body";
        record.status = fault.status.value_or(200);
        // A fault with only a status gets the standard error body, and one with only a body is
        // sent with status 200.
        connection->respond(record.status, fault.body.value_or(errorBody("Simulated failure")),
                            fault.contentType);
        finish(record);
    } else {
        // No other effect is set, so the normal answer follows, late if there was a delay.
        record.fault = "delay";
        answer(connection, record);
    }
}

void SimCamera::answer(HttpConnection* connection, RequestRecord record) {
    if (record.route.isEmpty()) {
        const RouteMatch match = matchRoute(record.method, record.segments);
        record.status = match.wrongMethod ? 405 : 404;
        connection->respond(record.status, errorBody(match.wrongMethod ? "Method not allowed" : "Not found"));
        finish(record);
        return;
    }
    // Each new event stream uses up one queued script, oldest first. The route's handler is
    // skipped, so a script plays even while no stream is running.
    if (record.route == kEventStreamRoute && !sseScripts_.isEmpty()) {
        record.status = 200;
        connection->beginEventStream();
        trackEventStream(connection);
        runSseScript(connection, sseScripts_.takeFirst(), 0);
        finish(record);
        return;
    }
    const RouteMatch match = matchRoute(record.method, record.segments);
    const RouteAnswer result = runRoute(*this, match, record);
    record.status = result.status;
    // The handler may have changed the state, so the video is adjusted before the client sees the
    // answer. Only a successful start request may replace a running stream.
    syncVideo(record.route == "POST /stream/start" && result.status == 200);
    if (result.eventStream) {
        connection->beginEventStream();
        trackEventStream(connection);
        startLiveEvents(connection);
    } else {
        connection->respond(result.status, result.body);
    }
    finish(record);
}

void SimCamera::finish(const RequestRecord& record) {
    for (RequestRecord& stored : requests_) {
        // Looked up by sequence number, as other requests may have been logged meanwhile. If the
        // log was cleared, nothing is stored but the signal is still sent.
        if (stored.sequence == record.sequence) {
            stored = record;
            break;
        }
    }
    emit requestHandled(record);
}

void SimCamera::runSseScript(HttpConnection* connection, const SseScript& script, int step) {
    if (step >= script.steps.size()) {
        // A flood takes precedence over closing; with neither, the stream stays open and silent
        // after the last step.
        if (!script.floodUnit.isEmpty()) {
            connection->flood(script.floodUnit, std::nullopt, [this](qint64 n) { flooded_ += n; });
        } else if (script.closeAtEnd) {
            connection->closeAfterWriting();
        }
        return;
    }
    const SseStep& s = script.steps[step];
    // Each step schedules the next, so delays add up. The script is captured by value because it
    // must outlive this call, and the timer is bound to the connection, so deleting that ends the
    // script.
    QTimer::singleShot(s.delayMs, connection, [this, connection, script, step] {
        connection->writeEventBytes(script.steps[step].bytes);
        runSseScript(connection, script, step + 1);
    });
}

void SimCamera::trackEventStream(HttpConnection* connection) {
    // Clears out entries of deleted connections, which keeps the list from growing with every
    // stream opened.
    eventStreams_.removeIf([](const QPointer<HttpConnection>& c) { return c.isNull(); });
    eventStreams_.append(connection);
}

bool SimCamera::eventStreamLive() const {
    const ModelRecord* model = state_.loadedModel();
    return state_.running && model && model->metadataSupported && model->metadataType &&
           isMetadataType(*model->metadataType);
}

void SimCamera::startLiveEvents(HttpConnection* connection) {
    // As a child of the connection the timer dies with it, so tick never runs on a deleted
    // connection.
    auto* timer = new QTimer(connection);
    auto tick = [this, connection, timer] {
        if (!connection->isOpen()) {
            timer->stop();
            return;
        }
        // The stream ends with the streaming or the model.
        if (!eventStreamLive()) {
            timer->stop();
            connection->closeAfterWriting();
            return;
        }
        // The moment of the event names the picture of the same moment: its frame number and scene.
        const ModelRecord* model = state_.loadedModel();
        const StreamFormat format = runningFormat();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // 2500 ms into a stream of 30 frames per second this is picture 75.
        const qint64 pictureNumber = (now - streamStartMs_) * std::max(1, format.framerate) / 1000;
        // Keeps ids rising when two events fall within the same picture: after 75 comes 76, even
        // if picture 75 is still showing. The counter is shared by all open event streams.
        frameId_ = std::max(frameId_ + 1, pictureNumber);
        const QByteArray frame =
            inferenceFrameJson(*model->metadataType, frameId_, format.width, format.height, now * 1000);
        connection->writeEventBytes(inferenceEvent(frame));
        // Read again after each event, so a changed interval applies to streams already open. The
        // minimum of 1 prevents a zero interval, which would fire without pause.
        timer->setInterval(std::max(1, state_.sseIntervalMs));
    };
    connect(timer, &QTimer::timeout, connection, tick);
    // Started before the first tick, because tick may stop the timer; in the reverse order a
    // stream that had just ended would be set going again.
    timer->start(std::max(1, state_.sseIntervalMs));
    tick();
}

}  // namespace bralixsim
