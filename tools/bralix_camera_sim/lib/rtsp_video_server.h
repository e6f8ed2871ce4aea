#pragma once

#include <memory>

#include <QString>

#include "sim_types.h"

namespace bralixsim {

// What the running video shows and how it misbehaves. The streaming threads read a copy, so a
// change reaches the next picture without waiting for the thread that made it.
struct VideoSettings {
    QString deviceName;
    QString metadataType;       // the loaded model's; empty: the scene is drawn without boxes
    qint64 streamStartMs = 0;   // when the camera's stream started; frame numbers count from it
    int stallAfterFrames = -1;  // the pictures stop after this many; -1: never
    int describeDelayMs = 0;    // DESCRIBE is answered this much later
};

// The RTSP server of one camera's running stream, at "rtsp://<address>:<port>/stream": the scene
// picture in H.264 ("h264") or Motion JPEG ("mjpeg") at the format's size and frame rate, RTP
// interleaved over the RTSP connection (no UDP, no multicast). One picture pipeline is shared by
// every client, as a camera encodes once. GStreamer's main loop runs on a thread of its own and
// never waits for the thread that owns this object. GStreamer stays out of this header.
class RtspVideoServer {
public:
    RtspVideoServer(QString address, quint16 port, StreamFormat format, QString codec);
    // Closes every connection and session, stops the thread and frees the port.
    ~RtspVideoServer();
    RtspVideoServer(const RtspVideoServer&) = delete;
    RtspVideoServer& operator=(const RtspVideoServer&) = delete;

    static bool isCodecServed(const QString& codec);
    // Starts GStreamer's one-time set-up in the background (seconds on a machine's first run, when
    // it scans its plug-ins); start() waits for it. isPrepared(): done, start() will not wait.
    static void prepare();
    static bool isPrepared();

    // Binds address:port (0: a free port) and starts serving. False, with the reason, for an
    // address outside 127.0.0.0/8, a codec it cannot encode, a format it cannot draw, a port in
    // use, or GStreamer elements that are not installed.
    bool start(QString* error = nullptr);
    bool isServing() const;
    quint16 port() const;  // the bound port once started
    const StreamFormat& format() const;
    const QString& codec() const;

    void setSettings(const VideoSettings& settings);
    // RTSP connections open now, and pictures made since the start (all clients share them).
    int openConnections() const;
    qint64 picturesMade() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace bralixsim
