// FFmpeg's side of an RTSP stream, in a library of its own (libframepost_rtsp.so) that the plug-in
// opens with the first stream: the application maps FFmpeg only once a network camera plays.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <time.h>
#include <vector>

#include "rtsp_shared.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

namespace zv::framepost {

namespace {

using SteadyClock = std::chrono::steady_clock;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// "10 s" or "1500 ms".
std::string limitText(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Why FFmpeg's call failed: the interruption's reason when the interrupt callback ended it (a stop
// has its own answer), else FFmpeg's own text. `late` says what did not happen within the limit.
std::string failureText(const RtspStream::Shared& s, int code, const std::string& late, int limitMs) {
    switch (s.interruption) {
        case RtspStream::Shared::Interruption::headTooLarge:
            return "the RTSP answer's header is larger than " +
                   std::to_string(kMaxRtspAnswerHeadBytes / 1024) + " KiB";
        case RtspStream::Shared::Interruption::deadline:
            return late + " within " + limitText(limitMs);
        case RtspStream::Shared::Interruption::stop:
        case RtspStream::Shared::Interruption::none:
            break;
    }
    return avErrorText(code);
}

}  // namespace

namespace {

int interruptCallback(void* opaque) {
    return static_cast<RtspStream::Shared*>(opaque)->shouldInterrupt() ? 1 : 0;
}

// Everything FFmpeg hands out for one stream, freed in one place.
struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    bool fullRange = false;
    int scalerWidth = 0;
    int scalerHeight = 0;
    std::vector<std::uint8_t> scaled;  // planes of a picture scaled before its conversion

    ~Decoding() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);  // also frees a context that never opened
    }
};

// Opens the address and the decoder of its video; an error text when that fails.
std::optional<std::string> open(RtspStream::Shared& s, Decoding& d) {
    d.format = avformat_alloc_context();
    if (!d.format) return "Out of memory";
    d.format->interrupt_callback.callback = interruptCallback;
    d.format->interrupt_callback.opaque = &s;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    // Nothing but the RTSP session and its media may be opened, whatever the address names.
    av_dict_set(&options, "protocol_whitelist", "rtsp,rtp,tcp,udp", 0);
    av_dict_set(&options, "format_whitelist", "rtsp", 0);
    // The picture should appear soon after the camera answers: a few pictures tell the stream's shape.
    av_dict_set(&options, "fpsprobesize", "3", 0);
    av_dict_set(&options, "analyzeduration", "2000000", 0);
    // The socket's own time-out is a backstop only: the deadline the interrupt callback watches ends
    // the opening after the open limit and a stalled stream after the read limit. It must not cut the
    // opening short, as a camera that sets its stream up slowly answers DESCRIBE only after seconds.
    const int socketLimitMs = std::max(s.limits.readTimeoutMs, s.limits.openTimeoutMs);
    av_dict_set(&options, "timeout", std::to_string(static_cast<std::int64_t>(socketLimitMs) * 1000).c_str(),
                0);
    const AVInputFormat* rtsp = av_find_input_format("rtsp");
    // The session's set-up reads nothing but answers: their headers are counted.
    s.armDeadline(s.limits.openTimeoutMs, true);
    const auto openStarted = std::chrono::steady_clock::now();
    int rc = avformat_open_input(&d.format, s.uri.c_str(), rtsp, &options);
    av_dict_free(&options);
    if (rc < 0) {
        return "Cannot open " + s.uri + ": " +
               failureText(s, rc, "the RTSP session was not set up", s.limits.openTimeoutMs);
    }
    // The first pictures, within what is left of the open limit. Their packets are read in one
    // call, so answers arriving among them are bounded by the time limit alone.
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - openStarted);
    s.armDeadline(std::max(0, s.limits.openTimeoutMs - static_cast<int>(spent.count())), false);
    rc = avformat_find_stream_info(d.format, nullptr);
    if (rc < 0) {
        return "Cannot read the stream of " + s.uri + ": " +
               failureText(s, rc, "its first pictures did not come", s.limits.openTimeoutMs);
    }

    const AVCodec* decoder = nullptr;
    d.streamIndex = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.streamIndex < 0 || !decoder) return "No video stream in " + s.uri;
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec) return "Out of memory";
    avcodec_parameters_to_context(d.codec, d.format->streams[d.streamIndex]->codecpar);
    // One thread: the worker's CPU time is then the whole cost of a picture.
    d.codec->thread_count = 1;
    rc = avcodec_open2(d.codec, decoder, nullptr);
    if (rc < 0) return "Cannot open the " + std::string(decoder->name) + " decoder: " + avErrorText(rc);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame) return "Out of memory";
    return std::nullopt;
}

// Motion JPEG decodes to the full-range "J" formats, which libswscale wants named as their plain
// twins with the range given apart.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            fullRange = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            fullRange = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            fullRange = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            fullRange = true;
            return AV_PIX_FMT_YUV440P;
        default:
            return format;
    }
}

// Planar 4:2:0 and 4:2:2 (what cameras send) go through libyuv: scaled as YUV (bilinear), then
// converted at the shown size. The matrix is BT.601, as swscale's default was.
bool fillPlanar(Decoding& d, const AVFrame* f, AVPixelFormat source, bool fullRange, std::uint8_t* rgba,
                int width, int height) {
    const bool is420 = source == AV_PIX_FMT_YUV420P;
    const libyuv::YuvConstants* matrix = fullRange ? &libyuv::kYvuJPEGConstants : &libyuv::kYvuI601Constants;
    const std::uint8_t* y = f->data[0];
    const std::uint8_t* u = f->data[1];
    const std::uint8_t* v = f->data[2];
    int yStride = f->linesize[0];
    int uStride = f->linesize[1];
    int vStride = f->linesize[2];
    if (width != f->width || height != f->height) {
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = is420 ? (height + 1) / 2 : height;
        const std::size_t luma = static_cast<std::size_t>(width) * height;
        const std::size_t chroma = static_cast<std::size_t>(chromaWidth) * chromaHeight;
        d.scaled.resize(luma + 2 * chroma);
        std::uint8_t* sy = d.scaled.data();
        std::uint8_t* su = sy + luma;
        std::uint8_t* sv = su + chroma;
        const int rc =
            is420 ? libyuv::I420Scale(y, yStride, u, uStride, v, vStride, f->width, f->height, sy, width, su,
                                      chromaWidth, sv, chromaWidth, width, height, libyuv::kFilterBilinear)
                  : libyuv::I422Scale(y, yStride, u, uStride, v, vStride, f->width, f->height, sy, width, su,
                                      chromaWidth, sv, chromaWidth, width, height, libyuv::kFilterBilinear);
        if (rc != 0) return false;
        y = sy;
        u = su;
        v = sv;
        yStride = width;
        uStride = chromaWidth;
        vStride = chromaWidth;
    }
    // RGBA in memory is libyuv's ABGR: its ARGB kernels with U and V (and the matrix) swapped.
    const int rc = is420 ? libyuv::I420ToARGBMatrix(y, yStride, v, vStride, u, uStride, rgba, width * 4,
                                                    matrix, width, height)
                         : libyuv::I422ToARGBMatrix(y, yStride, v, vStride, u, uStride, rgba, width * 4,
                                                    matrix, width, height);
    return rc == 0;
}

// Anything else goes through swscale, fast bilinear.
bool fillOther(Decoding& d, const AVFrame* f, AVPixelFormat source, bool fullRange, std::uint8_t* rgba,
               int width, int height) {
    SwsContext* before = d.scaler;
    d.scaler = sws_getCachedContext(d.scaler, f->width, f->height, source, width, height, AV_PIX_FMT_RGBA,
                                    SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) return false;
    if (d.scaler != before || fullRange != d.fullRange || width != d.scalerWidth ||
        height != d.scalerHeight) {
        d.fullRange = fullRange;
        d.scalerWidth = width;
        d.scalerHeight = height;
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0;
        int dstRange = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        if (sws_getColorspaceDetails(d.scaler, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0) {
            sws_setColorspaceDetails(d.scaler, inverse, fullRange ? 1 : 0, table, 1, brightness, contrast,
                                     saturation);
        }
    }
    std::uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    return sws_scale(d.scaler, f->data, f->linesize, 0, f->height, planes, strides) == height;
}

void showFrame(RtspStream::Shared& s, Decoding& d) {
    const AVFrame* f = d.frame;
    if (s.stopRequested.load() || f->width <= 0 || f->height <= 0) return;
    bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat source = plainFormat(static_cast<AVPixelFormat>(f->format), fullRange);
    const bool planar = source == AV_PIX_FMT_YUV420P || source == AV_PIX_FMT_YUV422P;
    bool shown = false;
    s.sink(s.width, s.height, [&](std::uint8_t* rgba, int width, int height) {
        shown = planar ? fillPlanar(d, f, source, fullRange, rgba, width, height)
                       : fillOther(d, f, source, fullRange, rgba, width, height);
        return shown;
    });
    if (shown) {
        std::lock_guard lock(s.mutex);
        ++s.stats.framesShown;
    }
}

void play(RtspStream::Shared& s, Decoding& d) {
    const double cpuAtOpen = threadCpuSeconds();
    std::optional<SteadyClock::time_point> firstPicture;
    std::string endReason;
    while (!s.stopRequested.load()) {
        // One picture's packets, and any answer among them, per step.
        s.armDeadline(s.limits.readTimeoutMs, true);
        const int rc = av_read_frame(d.format, d.packet);
        if (rc < 0) {
            endReason = failureText(s, rc, "no data", s.limits.readTimeoutMs);
            break;
        }
        if (d.packet->stream_index == d.streamIndex && avcodec_send_packet(d.codec, d.packet) == 0) {
            while (avcodec_receive_frame(d.codec, d.frame) == 0) {
                const auto now = SteadyClock::now();
                if (!firstPicture) firstPicture = now;
                {
                    std::lock_guard lock(s.mutex);
                    ++s.stats.framesDecoded;
                }
                showFrame(s, d);
                av_frame_unref(d.frame);
                std::lock_guard lock(s.mutex);
                s.stats.cpuSeconds = threadCpuSeconds() - cpuAtOpen;
                s.stats.playSeconds = std::chrono::duration<double>(now - *firstPicture).count();
            }
        }
        av_packet_unref(d.packet);
    }
    if (!s.stopRequested.load()) {
        // The worker has no application log; the developer log is stderr.
        std::fprintf(stderr, "framepost: RTSP stream %s ended: %s\n", s.uri.c_str(), endReason.c_str());
    }
}

// The worker's part once the decoder is loaded: open, answer, play.
void playStream(RtspStream::Shared& s) {
    Decoding d;
    const std::optional<std::string> failure = open(s, d);
    if (failure) {
        std::fprintf(stderr, "framepost: RTSP session %s not opened: %s\n", s.uri.c_str(),
                     s.stopRequested.load() ? "stopped" : failure->c_str());
        if (s.stopRequested.load()) {
            s.opened("RTSP_STOPPED", "The stream was stopped before it opened");
        } else {
            s.opened("RTSP_OPEN_FAILED", *failure);
        }
        return;
    }
    s.opened(std::nullopt, {});
    play(s, d);
}

}  // namespace

}  // namespace zv::framepost

extern "C" __attribute__((visibility("default"))) void framepost_rtsp_play_v1(
    zv::framepost::RtspStream::Shared& s) {
    zv::framepost::playStream(s);
}
