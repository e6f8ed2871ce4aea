#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "avi_file.h"
#include "camera_frame_convert.h"

namespace clipwright {

namespace {

// Everything FFmpeg needs for one file; touched only by the recorder's thread once started.
struct FfmpegAviFile final : AviFile {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpen = false;
    std::int64_t encoded = 0;
    std::vector<std::uint8_t> bgra;

    ~FfmpegAviFile() override {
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

    bool addPicture(const std::uint8_t* data, std::size_t size, int width, int height,
                    int pixelFormat) override {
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
        picture->pts = encoded;
        if (!encode(picture)) return false;
        ++encoded;
        return true;
    }

    bool finish() override {
        const bool flushed = encode(nullptr);
        const bool trailer = av_write_trailer(format) == 0;
        return flushed && trailer;
    }

    std::int64_t framesEncoded() const override { return encoded; }
};

std::int32_t openAviFile(const char* outputPath, Codec codec, int width, int height, int fps,
                         AviFile** file) {
    auto session = std::make_unique<FfmpegAviFile>();
    if (avformat_alloc_output_context2(&session->format, nullptr, "avi", outputPath) < 0 ||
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

    if (avio_open(&session->format->pb, outputPath, AVIO_FLAG_WRITE) < 0) return kInitializationFailed;
    session->fileOpen = true;
    if (avformat_write_header(session->format, nullptr) < 0) return kInitializationFailed;

    session->picture = av_frame_alloc();
    session->packet = av_packet_alloc();
    if (!session->picture || !session->packet) return kInitializationFailed;
    session->picture->format = ctx->pix_fmt;
    session->picture->width = ctx->width;
    session->picture->height = ctx->height;
    if (av_frame_get_buffer(session->picture, 0) < 0) return kInitializationFailed;
    *file = session.release();
    return kSuccess;
}

}  // namespace

}  // namespace clipwright

extern "C" __attribute__((visibility("default"))) std::int32_t clipwright_open_avi_file_v1(
    const char* outputPath, clipwright::Codec codec, int width, int height, int fps,
    clipwright::AviFile** file) {
    return clipwright::openAviFile(outputPath, codec, width, height, fps, file);
}
