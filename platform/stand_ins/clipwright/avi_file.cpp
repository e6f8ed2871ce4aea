#include <array>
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
#include "media_frames/pixel_formats.h"

namespace clipwright {

namespace {

namespace pixel = zv::media::pixel;

// How the file stores a camera's pictures. FFV1 is the lossless choice: it keeps the camera's own
// chroma sampling (4:2:2 of YUY2 and UYVY, the full chroma of RGB) rather than halving it again.
// H.264 stays 4:2:0, the one sampling every player decodes. MJPG arrives decoded, so its sampling
// is not known here: 4:2:0.
AVPixelFormat storedPixelFormat(Codec codec, int cameraFormat) {
    if (codec != Codec::ffv1) return AV_PIX_FMT_YUV420P;
    switch (cameraFormat) {
        case pixel::yuy2:
        case pixel::uyvy:
            return AV_PIX_FMT_YUV422P;
        case pixel::bgra:
        case pixel::bgrx:
        case pixel::bgr:
        case pixel::rgb16:
        case pixel::rgb:
            return AV_PIX_FMT_YUV444P;
        default:
            return AV_PIX_FMT_YUV420P;
    }
}

// Full-range (JFIF) camera YUV mapped into the studio range, one table per plane kind.
struct StudioRange {
    std::array<std::uint8_t, 256> luma{};
    std::array<std::uint8_t, 256> chroma{};
    StudioRange() {
        for (int v = 0; v < 256; ++v) {
            luma[v] = static_cast<std::uint8_t>(16 + (v * 219 + 127) / 255);
            const int c = (v - 128) * 224;
            chroma[v] = static_cast<std::uint8_t>(128 + (c >= 0 ? (c + 127) / 255 : -((-c + 127) / 255)));
        }
    }
};

// Packed 4:2:2 (YUY2 or UYVY, even width) into the planes of yuv422p in the studio range. The
// scaler's own unscaled YUV-to-YUV paths copy the values without mapping their range.
void unpack422(const std::uint8_t* data, int width, int height, bool lumaFirst,
               std::vector<std::uint8_t>& out) {
    static const StudioRange range;
    const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
    out.resize(lumaSize * 2);
    std::uint8_t* y = out.data();
    std::uint8_t* u = y + lumaSize;
    std::uint8_t* v = u + lumaSize / 2;
    const int yAt = lumaFirst ? 0 : 1;
    const int cAt = lumaFirst ? 1 : 0;
    for (std::size_t pair = 0; pair < lumaSize / 2; ++pair) {
        const std::uint8_t* p = data + pair * 4;
        y[pair * 2] = range.luma[p[yAt]];
        y[pair * 2 + 1] = range.luma[p[yAt + 2]];
        u[pair] = range.chroma[p[cAt]];
        v[pair] = range.chroma[p[cAt + 2]];
    }
}

// NV12 (a luma plane, then interleaved U and V of half width and height, odd sides rounded up) into
// the planes of yuv420p in the studio range, for the same reason.
void unpackNv12(const std::uint8_t* data, int width, int height, std::vector<std::uint8_t>& out) {
    static const StudioRange range;
    const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
    const std::size_t chromaSize = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
    out.resize(lumaSize + chromaSize * 2);
    std::uint8_t* y = out.data();
    std::uint8_t* u = y + lumaSize;
    std::uint8_t* v = u + chromaSize;
    for (std::size_t i = 0; i < lumaSize; ++i) y[i] = range.luma[data[i]];
    const std::uint8_t* uv = data + lumaSize;
    for (std::size_t i = 0; i < chromaSize; ++i) {
        u[i] = range.chroma[uv[i * 2]];
        v[i] = range.chroma[uv[i * 2 + 1]];
    }
}

// Everything FFmpeg needs for one file; touched only by the recorder's thread once started. The
// file is opened at the start; the encoder and the file's header wait for the first frame, whose
// pixel format decides how the pictures are stored.
struct FfmpegAviFile final : AviFile {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    const AVCodec* codecImpl = nullptr;
    Codec codec = Codec::ffv1;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpen = false;
    bool begun = false;
    // The scaler's source the colour range was last set for.
    AVPixelFormat rangedSource = AV_PIX_FMT_NONE;
    int rangedWidth = 0;
    int rangedHeight = 0;
    std::int64_t encoded = 0;
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> planes;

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

    // Opens the encoder for the first frame's pixel format and writes the file's header.
    bool begin(int cameraFormat) {
        begun = true;
        encoder->pix_fmt = storedPixelFormat(codec, cameraFormat);
        // AVI cannot say that a stream is full range, so every player reads its YUV as the studio
        // range: the camera's full-range values are mapped into it.
        encoder->color_range = AVCOL_RANGE_MPEG;
        if (avcodec_open2(encoder, codecImpl, nullptr) < 0) return false;
        if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0) return false;
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = encoder->framerate;
        if (avformat_write_header(format, nullptr) < 0) return false;
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (!picture || !packet) return false;
        picture->format = encoder->pix_fmt;
        picture->width = encoder->width;
        picture->height = encoder->height;
        return av_frame_get_buffer(picture, 0) >= 0;
    }

    bool addPicture(const std::uint8_t* data, std::size_t size, int width, int height,
                    int pixelFormat) override {
        if (!begun && !begin(pixelFormat)) return false;
        if (!picture) return false;
        AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
        bool fullRangeSource = true;  // RGB by nature, camera YUV as JFIF has it
        const std::uint8_t* source[4] = {};
        int sourceStride[4] = {};
        const bool complete = size >= zv::media::rawFrameSize(pixelFormat, width, height);
        if ((pixelFormat == pixel::yuy2 || pixelFormat == pixel::uyvy) && complete && width % 2 == 0) {
            // The camera's chroma goes into the file without a detour through RGB.
            unpack422(data, width, height, pixelFormat == pixel::yuy2, planes);
            sourceFormat = AV_PIX_FMT_YUV422P;
            fullRangeSource = false;
            const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
            source[0] = planes.data();
            source[1] = planes.data() + lumaSize;
            source[2] = planes.data() + lumaSize + lumaSize / 2;
            sourceStride[0] = width;
            sourceStride[1] = sourceStride[2] = width / 2;
        } else if (pixelFormat == pixel::nv12 && complete) {
            unpackNv12(data, width, height, planes);
            sourceFormat = AV_PIX_FMT_YUV420P;
            fullRangeSource = false;
            const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
            const int chromaWidth = (width + 1) / 2;
            const std::size_t chromaSize = static_cast<std::size_t>(chromaWidth) * ((height + 1) / 2);
            source[0] = planes.data();
            source[1] = planes.data() + lumaSize;
            source[2] = planes.data() + lumaSize + chromaSize;
            sourceStride[0] = width;
            sourceStride[1] = sourceStride[2] = chromaWidth;
        } else {
            if (zv::media::toBgra(data, size, width, height, pixelFormat, bgra) !=
                zv::media::ConvertStatus::ok) {
                // An undecodable camera frame (a torn MJPG) is left out rather than ending the recording.
                std::fprintf(stderr, "clipwright: skipped a frame that could not be decoded\n");
                return true;
            }
            sourceFormat = AV_PIX_FMT_BGRA;
            source[0] = bgra.data();
            sourceStride[0] = width * 4;
        }
        scaler = sws_getCachedContext(scaler, width, height, sourceFormat, encoder->width, encoder->height,
                                      encoder->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler || av_frame_make_writable(picture) < 0) return false;
        if (sourceFormat != rangedSource || width != rangedWidth || height != rangedHeight) {
            const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler, bt601, fullRangeSource ? 1 : 0, bt601, 0, 0, 1 << 16, 1 << 16);
            rangedSource = sourceFormat;
            rangedWidth = width;
            rangedHeight = height;
        }
        sws_scale(scaler, source, sourceStride, 0, height, picture->data, picture->linesize);
        picture->pts = encoded;
        if (!encode(picture)) return false;
        ++encoded;
        return true;
    }

    bool finish() override {
        // A recording without a single frame is still a whole (empty) file.
        if (!begun && !begin(pixel::none)) return false;
        if (!picture) return false;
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
    session->codecImpl = encoder;
    session->codec = codec;
    session->stream = avformat_new_stream(session->format, nullptr);
    session->encoder = avcodec_alloc_context3(encoder);
    if (!session->stream || !session->encoder) return kInitializationFailed;

    AVCodecContext* ctx = session->encoder;
    // 4:2:0 H.264 needs even dimensions; the last odd row or column is scaled away.
    ctx->width = codec == Codec::h264 ? (width & ~1) : width;
    ctx->height = codec == Codec::h264 ? (height & ~1) : height;
    if (ctx->width == 0 || ctx->height == 0) return kInvalidArguments;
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
    if (avio_open(&session->format->pb, outputPath, AVIO_FLAG_WRITE) < 0) return kInitializationFailed;
    session->fileOpen = true;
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
