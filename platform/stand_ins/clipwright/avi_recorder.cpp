#include "avi_recorder.h"

#include <cstdio>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "camera_frame_convert.h"
#include "media_frames/pixel_formats.h"

namespace clipwright {

// Everything FFmpeg needs for one file; touched only by the recorder's thread once started.
struct AviRecorder::Session {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpen = false;
    int fps = 0;
    std::int64_t framesEncoded = 0;
    std::vector<std::uint8_t> bgra;

    ~Session() {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (format && fileOpen) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // Sends one picture (or the end, for nullptr) and writes every packet the encoder gives back.
    bool encode(AVFrame* frame) {
        if (avcodec_send_frame(encoder, frame) < 0) return false;
        while (true) {
            const int rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (written < 0) return false;
        }
    }

    bool addPicture(const std::uint8_t* data, std::size_t size, int width, int height, int pixelFormat) {
        if (zv::media::toBgra(data, size, width, height, pixelFormat, bgra) != zv::media::ConvertStatus::ok) {
            // An undecodable camera frame (a torn MJPG) is left out rather than ending the recording.
            std::fprintf(stderr, "clipwright: skipped a frame that could not be decoded\n");
            return true;
        }
        scaler = sws_getCachedContext(scaler, width, height, AV_PIX_FMT_BGRA, encoder->width, encoder->height,
                                      encoder->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler || av_frame_make_writable(picture) < 0) return false;
        const std::uint8_t* source[1] = {bgra.data()};
        const int sourceStride[1] = {width * 4};
        sws_scale(scaler, source, sourceStride, 0, height, picture->data, picture->linesize);
        picture->pts = framesEncoded;
        if (!encode(picture)) return false;
        ++framesEncoded;
        return true;
    }

    bool finish() {
        const bool flushed = encode(nullptr);
        const bool trailer = av_write_trailer(format) == 0;
        return flushed && trailer;
    }
};

AviRecorder::~AviRecorder() { finishNow(); }

std::int32_t AviRecorder::setCodec(std::int32_t choice) {
    if (choice != static_cast<int>(Codec::ffv1) && choice != static_cast<int>(Codec::h264))
        return kInvalidArguments;
    std::lock_guard lock(mutex_);
    codec_ = static_cast<Codec>(choice);
    return kSuccess;
}

std::int32_t AviRecorder::start(const std::string& outputPath, int width, int height, int fps) {
    Codec codec;
    {
        std::lock_guard lock(mutex_);
        if (recording_) return kAlreadyRecording;
        codec = codec_;
    }
    // The previous recording may still be finishing its file.
    if (worker_.joinable()) worker_.join();
    if (outputPath.empty() || width <= 0 || height <= 0 || fps <= 0 || width > 16384 || height > 16384 ||
        fps > 1000) {
        return kInvalidArguments;
    }

    auto session = std::make_unique<Session>();
    session->fps = fps;
    if (avformat_alloc_output_context2(&session->format, nullptr, "avi", outputPath.c_str()) < 0 ||
        !session->format) {
        return kInitializationFailed;
    }
    const AVCodec* encoder = codec == Codec::h264 ? avcodec_find_encoder_by_name("libx264") : nullptr;
    if (!encoder) encoder = avcodec_find_encoder(codec == Codec::h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_FFV1);
    if (!encoder) return kInitializationFailed;
    session->stream = avformat_new_stream(session->format, nullptr);
    session->encoder = avcodec_alloc_context3(encoder);
    if (!session->stream || !session->encoder) return kInitializationFailed;

    AVCodecContext* ctx = session->encoder;
    // 4:2:0 H.264 needs even dimensions; the last odd row or column is scaled away.
    ctx->width = codec == Codec::h264 ? (width & ~1) : width;
    ctx->height = codec == Codec::h264 ? (height & ~1) : height;
    if (ctx->width == 0 || ctx->height == 0) return kInvalidArguments;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->gop_size = fps;
    if (codec == Codec::h264) {
        // AVI has no presentation timestamps: no frame reordering.
        ctx->max_b_frames = 0;
        av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
        // The encoder's statistics would land on the application's standard error at every stop.
        av_opt_set(ctx->priv_data, "x264-params", "log=-1", 0);
    }
    if (session->format->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(ctx, encoder, nullptr) < 0) return kInitializationFailed;
    if (avcodec_parameters_from_context(session->stream->codecpar, ctx) < 0) return kInitializationFailed;
    session->stream->time_base = ctx->time_base;
    session->stream->avg_frame_rate = ctx->framerate;

    if (avio_open(&session->format->pb, outputPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return kInitializationFailed;
    session->fileOpen = true;
    if (avformat_write_header(session->format, nullptr) < 0) return kInitializationFailed;

    session->picture = av_frame_alloc();
    session->packet = av_packet_alloc();
    if (!session->picture || !session->packet) return kInitializationFailed;
    session->picture->format = ctx->pix_fmt;
    session->picture->width = ctx->width;
    session->picture->height = ctx->height;
    if (av_frame_get_buffer(session->picture, 0) < 0) return kInitializationFailed;

    {
        std::lock_guard lock(mutex_);
        recording_ = true;
        stopRequested_ = false;
        failure_ = kSuccess;
        queue_.clear();
        onStopped_ = nullptr;
    }
    worker_ = std::thread(&AviRecorder::run, this, session.release());
    return kSuccess;
}

std::int32_t AviRecorder::addFrame(const std::uint8_t* data, std::int32_t size, std::int32_t width,
                                   std::int32_t height, std::int32_t pixelFormat) {
    {
        std::lock_guard lock(mutex_);
        if (!recording_) return kNotRecording;
        if (failure_ != kSuccess) return failure_;
    }
    if (data == nullptr || size <= 0 || width <= 0 || height <= 0 || !zv::media::isKnownFormat(pixelFormat)) {
        return kInvalidArguments;
    }
    if (pixelFormat != zv::media::pixel::mjpg &&
        static_cast<std::size_t>(size) < zv::media::rawFrameSize(pixelFormat, width, height)) {
        return kInvalidArguments;
    }
    // The caller may reuse its buffer as soon as this returns.
    Frame frame{std::vector<std::uint8_t>(data, data + size), width, height, pixelFormat};

    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [&] { return queue_.size() < kMaxQueuedFrames || failure_ != kSuccess || !recording_; });
    if (!recording_) return kNotRecording;
    if (failure_ != kSuccess) return failure_;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
    return kSuccess;
}

void AviRecorder::stop(std::function<void(StopOutcome)> done) {
    {
        std::lock_guard lock(mutex_);
        if (recording_) {
            recording_ = false;
            stopRequested_ = true;
            onStopped_ = std::move(done);
            changed_.notify_all();
            return;
        }
    }
    done(StopOutcome{kNotRecording, std::nullopt});
}

void AviRecorder::finishNow() {
    stop([](StopOutcome) {});
    if (worker_.joinable()) worker_.join();
}

void AviRecorder::run(Session* raw) {
    std::unique_ptr<Session> session(raw);
    bool ok = true;
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return !queue_.empty() || stopRequested_; });
        if (queue_.empty()) break;
        Frame frame = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        lock.unlock();
        if (ok) {
            ok = session->addPicture(frame.bytes.data(), frame.bytes.size(), frame.width, frame.height,
                                     frame.pixelFormat);
        }
        lock.lock();
        if (!ok && failure_ == kSuccess) {
            failure_ = kGeneralError;
            changed_.notify_all();
        }
    }
    lock.unlock();

    if (ok) ok = session->finish();
    StopOutcome outcome;
    if (ok) {
        outcome.durationMicroseconds = session->framesEncoded * 1'000'000 / session->fps;
    } else {
        outcome.code = kGeneralError;
    }
    session.reset();

    lock.lock();
    stopRequested_ = false;
    auto done = std::move(onStopped_);
    onStopped_ = nullptr;
    lock.unlock();
    if (done) done(outcome);
}

}  // namespace clipwright
