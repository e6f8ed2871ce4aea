#include "rtsp_video_server.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <mutex>
#include <thread>

#include <QDateTime>

#include "scene_picture.h"
#include "sim_camera.h"

namespace bralixsim {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kMountPath = "/stream";

// GStreamer's set-up, once per process, on a thread of its own: on a machine's first run it scans
// its plug-ins for seconds, which must not hold up the camera's HTTP answers. Answers the reason
// when GStreamer cannot start.
std::shared_future<QString>& gstreamerSetUp() {
    static std::shared_future<QString> ready =
        std::async(std::launch::async, [] {
            GError* err = nullptr;
            if (!gst_init_check(nullptr, nullptr, &err)) {
                const QString why =
                    QString("GStreamer cannot start: %1").arg(err ? err->message : "unknown error");
                if (err) g_error_free(err);
                return why;
            }
            // Idle pool workers would outlive a stopped stream by seconds; let them end at once.
            g_thread_pool_set_max_unused_threads(0);
            return QString();
        }).share();
    return ready;
}

// The elements behind a codec: encoder and payloader, in a bin the media factory builds.
const char* launchLine(const QString& codec) {
    if (codec == "h264") {
        // Low latency, a key frame every second so that a late viewer sees a picture soon, and
        // the parameter sets with every key frame for the same reason. One slice per picture:
        // parameter sets repeated before each slice of a picture split it in two for a decoder.
        return "( appsrc name=src ! x264enc name=enc speed-preset=ultrafast tune=zerolatency "
               "bframes=0 threads=1 ! video/x-h264,profile=constrained-baseline ! "
               "rtph264pay name=pay0 pt=96 config-interval=-1 )";
    }
    if (codec == "mjpeg") return "( appsrc name=src ! jpegenc quality=85 ! rtpjpegpay name=pay0 pt=26 )";
    return nullptr;
}

QStringList elementsOf(const QString& codec) {
    if (codec == "h264") return {"appsrc", "x264enc", "rtph264pay"};
    return {"appsrc", "jpegenc", "rtpjpegpay"};
}

}  // namespace

// What the server's thread and the streaming threads share. Media that outlive the server (a
// shutdown that timed out) keep it alive through their own reference.
struct VideoShared {
    StreamFormat format;
    QString codec;
    std::mutex mutex;
    std::condition_variable wake;
    VideoSettings settings;  // guarded by mutex
    bool stopping = false;   // guarded by mutex
    std::atomic<int> connections{0};
    std::atomic<int> liveMedia{0};
    std::atomic<qint64> pictures{0};

    VideoSettings snapshot() {
        std::lock_guard lock(mutex);
        return settings;
    }
    // Waits up to ms, less when the server stops; false when it stops.
    bool pause(int ms) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }
    bool pauseFor(std::chrono::nanoseconds span) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, span, [this] { return stopping; });
    }
};

namespace {

// One picture pipeline (one media), fed on the appsrc's own streaming thread.
struct MediaFeed {
    std::shared_ptr<VideoShared> shared;
    qint64 made = 0;
    GstClockTime origin = GST_CLOCK_TIME_NONE;  // running time of the first picture
    guint64 slot = 0;                           // of the last picture, counted from origin
    Clock::time_point steadyOrigin = Clock::now();
};

// The pipeline's running time; the steady clock before the pipeline has a clock of its own.
GstClockTime runningTime(GstElement* src, const MediaFeed& feed) {
    if (GstClock* clock = gst_element_get_clock(src)) {
        const GstClockTime now = gst_clock_get_time(clock);
        const GstClockTime base = gst_element_get_base_time(src);
        gst_object_unref(clock);
        if (GST_CLOCK_TIME_IS_VALID(now) && GST_CLOCK_TIME_IS_VALID(base) && now >= base) return now - base;
    }
    return GstClockTime(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - feed.steadyOrigin).count());
}

void onNeedData(GstElement* src, guint, gpointer data) {
    auto* feed = static_cast<MediaFeed*>(data);
    VideoShared& shared = *feed->shared;
    const VideoSettings settings = shared.snapshot();
    // A stall: no more pictures for this pipeline; the flush of its teardown releases the source.
    if (settings.stallAfterFrames >= 0 && feed->made >= settings.stallAfterFrames) return;

    // Real time on a regular grid of frame slots, so that players read the frame rate off the
    // time stamps. A pipeline held back (before PLAY) goes on from the present slot instead of
    // catching up.
    const StreamFormat& format = shared.format;
    const GstClockTime interval = gst_util_uint64_scale_int(GST_SECOND, 1, format.framerate);
    const GstClockTime now = runningTime(src, *feed);
    if (!GST_CLOCK_TIME_IS_VALID(feed->origin)) {
        feed->origin = now;
        feed->slot = 0;
    } else {
        feed->slot =
            std::max<guint64>(feed->slot + 1, now > feed->origin ? (now - feed->origin) / interval : 0);
    }
    const GstClockTime pts = feed->origin + feed->slot * interval;
    if (pts > now && !shared.pauseFor(std::chrono::nanoseconds(pts - now))) return;

    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    PictureContent shown;
    shown.width = format.width;
    shown.height = format.height;
    shown.framerate = format.framerate;
    shown.deviceName = settings.deviceName;
    shown.codec = shared.codec;
    shown.metadataType = settings.metadataType;
    shown.timeMs = nowMs;
    shown.frameNumber = std::max<qint64>(0, (nowMs - settings.streamStartMs) * format.framerate / 1000);

    GstBuffer* buffer =
        gst_buffer_new_allocate(nullptr, gsize(i420Size(format.width, format.height)), nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        return;
    }
    drawScenePicture(map.data, shown);
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = interval;
    ++feed->made;
    ++shared.pictures;
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
}

void freeFeed(gpointer data) {
    auto* feed = static_cast<MediaFeed*>(data);
    --feed->shared->liveMedia;
    delete feed;
}

void onMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data) {
    auto& shared = *static_cast<std::shared_ptr<VideoShared>*>(data);
    GstElement* bin = gst_rtsp_media_get_element(media);
    GstElement* src = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "src");
    const StreamFormat& f = shared->format;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                        f.width, "height", G_TYPE_INT, f.height, "framerate",
                                        GST_TYPE_FRACTION, f.framerate, 1, nullptr);
    g_object_set(src, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    if (shared->codec == "h264") {
        GstElement* enc = gst_bin_get_by_name_recurse_up(GST_BIN(bin), "enc");
        g_object_set(enc, "key-int-max", guint(f.framerate), nullptr);
        gst_object_unref(enc);
    }

    auto* feed = new MediaFeed{shared};
    ++shared->liveMedia;
    g_object_set_data_full(G_OBJECT(media), "zv-feed", feed, freeFeed);
    g_signal_connect(src, "need-data", G_CALLBACK(onNeedData), feed);
    gst_object_unref(src);
    gst_object_unref(bin);
}

void onClientClosed(GstRTSPClient*, gpointer data) { --static_cast<VideoShared*>(data)->connections; }

GstRTSPStatusCode onPreDescribe(GstRTSPClient*, GstRTSPContext*, gpointer data) {
    auto* shared = static_cast<VideoShared*>(data);
    const int delay = shared->snapshot().describeDelayMs;
    if (delay > 0 && !shared->pause(delay)) return GST_RTSP_STS_SERVICE_UNAVAILABLE;
    return GST_RTSP_STS_OK;
}

void onClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
    auto* shared = static_cast<VideoShared*>(data);
    ++shared->connections;
    // Over TCP a full send queue must slow the pictures down, not lose parts of them.
    g_object_set(client, "drop-backlog", FALSE, nullptr);
    g_signal_connect(client, "closed", G_CALLBACK(onClientClosed), shared);
    g_signal_connect(client, "pre-describe-request", G_CALLBACK(onPreDescribe), shared);
}

GstRTSPFilterResult closeClient(GstRTSPServer*, GstRTSPClient* client, gpointer) {
    gst_rtsp_client_close(client);
    return GST_RTSP_FILTER_REMOVE;
}

GstRTSPFilterResult dropSession(GstRTSPSessionPool*, GstRTSPSession*, gpointer) {
    return GST_RTSP_FILTER_REMOVE;
}

}  // namespace

struct RtspVideoServer::Impl {
    QString address;
    quint16 configuredPort = 0;
    quint16 boundPort = 0;
    std::shared_ptr<VideoShared> shared = std::make_shared<VideoShared>();
    // A heap copy the factory's signal holds; freed with the factory.
    std::shared_ptr<VideoShared>* factoryRef = nullptr;

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GstRTSPServer* server = nullptr;
    GSource* listener = nullptr;
    std::thread thread;

    void shutdown();
};

RtspVideoServer::RtspVideoServer(QString address, quint16 port, StreamFormat format, QString codec)
    : d_(std::make_unique<Impl>()) {
    d_->address = std::move(address);
    d_->configuredPort = port;
    d_->shared->format = std::move(format);
    d_->shared->codec = std::move(codec);
}

RtspVideoServer::~RtspVideoServer() { d_->shutdown(); }

bool RtspVideoServer::isCodecServed(const QString& codec) { return launchLine(codec) != nullptr; }

void RtspVideoServer::prepare() { gstreamerSetUp(); }

bool RtspVideoServer::isPrepared() {
    return gstreamerSetUp().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool RtspVideoServer::start(QString* error) {
    Impl& d = *d_;
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        d.shutdown();
        return false;
    };
    if (d.thread.joinable()) return true;
    if (!isLoopbackAddress(d.address))
        return fail(QString("Refusing %1: the simulated camera's video binds only 127.0.0.0/8 addresses")
                        .arg(d.address));
    const StreamFormat& f = d.shared->format;
    const char* launch = launchLine(d.shared->codec);
    if (!launch) return fail(QString("The simulated camera cannot stream the codec %1").arg(d.shared->codec));
    if (f.width <= 0 || f.height <= 0 || f.framerate <= 0 || f.width > 8192 || f.height > 8192 ||
        f.framerate > 240)
        return fail(QString("The simulated camera cannot stream %1x%2 at %3")
                        .arg(f.width)
                        .arg(f.height)
                        .arg(f.framerate));
    if (const QString failure = gstreamerSetUp().get(); !failure.isEmpty()) return fail(failure);
    for (const QString& name : elementsOf(d.shared->codec)) {
        GstElementFactory* factory = gst_element_factory_find(name.toUtf8().constData());
        if (!factory) return fail(QString("GStreamer element %1 is not installed (scripts/setup)").arg(name));
        gst_object_unref(factory);
    }

    d.context = g_main_context_new();
    d.loop = g_main_loop_new(d.context, FALSE);
    d.server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(d.server, d.address.toUtf8().constData());
    gst_rtsp_server_set_service(d.server, QByteArray::number(d.configuredPort).constData());

    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launch);
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
    d.factoryRef = new std::shared_ptr<VideoShared>(d.shared);
    g_signal_connect_data(
        factory, "media-configure", G_CALLBACK(onMediaConfigure), d.factoryRef,
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<VideoShared>*>(data); },
        GConnectFlags(0));
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(d.server);
    gst_rtsp_mount_points_add_factory(mounts, kMountPath, factory);
    g_object_unref(mounts);
    g_signal_connect(d.server, "client-connected", G_CALLBACK(onClientConnected), d.shared.get());

    GError* err = nullptr;
    d.listener = gst_rtsp_server_create_source(d.server, nullptr, &err);
    if (!d.listener) {
        const QString why = QString("Cannot serve RTSP on %1:%2: %3")
                                .arg(d.address)
                                .arg(d.configuredPort)
                                .arg(err ? err->message : "unknown error");
        if (err) g_error_free(err);
        return fail(why);
    }
    g_source_attach(d.listener, d.context);
    d.boundPort = quint16(gst_rtsp_server_get_bound_port(d.server));
    d.thread = std::thread([context = d.context, loop = d.loop] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    return true;
}

void RtspVideoServer::Impl::shutdown() {
    {
        std::lock_guard lock(shared->mutex);
        shared->stopping = true;
    }
    shared->wake.notify_all();
    if (thread.joinable()) {
        // On the server's own thread: stop listening, close every connection and session, and
        // quit once the picture pipelines are gone (or after three seconds).
        struct Step {
            Impl* impl;
            Clock::time_point limit;
        };
        auto* step = new Step{this, Clock::now() + std::chrono::seconds(3)};
        GSource* first = g_idle_source_new();
        g_source_set_callback(
            first,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Step*>(data);
                Impl& d = *s->impl;
                g_source_destroy(d.listener);
                gst_rtsp_server_client_filter(d.server, closeClient, nullptr);
                GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(d.server);
                gst_rtsp_session_pool_filter(pool, dropSession, nullptr);
                g_object_unref(pool);
                GSource* wait = g_timeout_source_new(5);
                g_source_set_callback(
                    wait,
                    [](gpointer data) -> gboolean {
                        auto* s = static_cast<Step*>(data);
                        if (s->impl->shared->liveMedia > 0 && Clock::now() < s->limit)
                            return G_SOURCE_CONTINUE;
                        g_main_loop_quit(s->impl->loop);
                        return G_SOURCE_REMOVE;
                    },
                    s, [](gpointer data) { delete static_cast<Step*>(data); });
                g_source_attach(wait, g_main_context_get_thread_default());
                g_source_unref(wait);
                return G_SOURCE_REMOVE;
            },
            step, nullptr);
        g_source_attach(first, context);
        g_source_unref(first);
        thread.join();
        if (shared->liveMedia > 0)
            std::fputs("bralix_camera_sim: a video pipeline did not stop within 3 s\n", stderr);
    }
    if (listener) {
        if (!g_source_is_destroyed(listener)) g_source_destroy(listener);
        g_source_unref(listener);
        listener = nullptr;
    }
    if (server) {
        g_object_unref(server);
        server = nullptr;
    }
    if (loop) {
        g_main_loop_unref(loop);
        loop = nullptr;
    }
    if (context) {
        // Sources still attached (closed connections' watches) go with the context.
        g_main_context_unref(context);
        context = nullptr;
    }
}

bool RtspVideoServer::isServing() const { return d_->thread.joinable(); }

quint16 RtspVideoServer::port() const { return d_->boundPort ? d_->boundPort : d_->configuredPort; }

const StreamFormat& RtspVideoServer::format() const { return d_->shared->format; }

const QString& RtspVideoServer::codec() const { return d_->shared->codec; }

void RtspVideoServer::setSettings(const VideoSettings& settings) {
    std::lock_guard lock(d_->shared->mutex);
    d_->shared->settings = settings;
}

int RtspVideoServer::openConnections() const { return d_->shared->connections; }

qint64 RtspVideoServer::picturesMade() const { return d_->shared->pictures; }

}  // namespace bralixsim
