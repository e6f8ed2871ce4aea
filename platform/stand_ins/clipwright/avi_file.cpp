#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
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

// A 4:2:0 picture's full-range values mapped into the studio range in place.
void toStudioRange(AVFrame* picture, int width, int height) {
    static const StudioRange range;
    for (int row = 0; row < height; ++row) {
        std::uint8_t* y = picture->data[0] + static_cast<std::ptrdiff_t>(row) * picture->linesize[0];
        for (int x = 0; x < width; ++x) y[x] = range.luma[y[x]];
    }
    const int chromaWidth = (width + 1) / 2;
    for (int row = 0; row < (height + 1) / 2; ++row) {
        for (int plane = 1; plane <= 2; ++plane) {
            std::uint8_t* c =
                picture->data[plane] + static_cast<std::ptrdiff_t>(row) * picture->linesize[plane];
            for (int x = 0; x < chromaWidth; ++x) c[x] = range.chroma[c[x]];
        }
    }
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioBytes = const std::uint8_t*;
#else
using AvioBytes = std::uint8_t*;
#endif

// Room for the file's header, reserved when the file is made.
constexpr std::int64_t kHeaderRoom = 64 * 1024;
// The reservation grows by this much at a time, so a frame rarely asks the file system for room.
constexpr std::int64_t kRoomStep = 1 << 20;
// A frame's chunk header and padding byte.
constexpr std::int64_t kChunkOverhead = 9;

// The index of `frames` frames: idx1 (16 bytes a frame), the OpenDML standard index (8 bytes a frame)
// and the headers of the index chunks and of each further RIFF part.
std::int64_t indexRoom(std::int64_t frames) { return 24 * frames + 4096; }

std::string systemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string ffmpegReason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// Everything FFmpeg needs for one file; touched only by the recorder's thread once started. The
// file is opened at the start; the encoder and the file's header wait for the first frame, whose
// pixel format decides how the pictures are stored. FFmpeg writes through this object's own I/O, so
// that every write lands inside room already reserved: a full file system shows as a refused
// reservation before a frame goes in, never as a torn frame or an index that cannot be written.
struct FfmpegAviFile final : AviFile {
    // What ended the file early: room for the next frame, the encoder, or a write that failed.
    enum class Broken { no, room, encoder, write };

    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    const AVCodec* codecImpl = nullptr;
    Codec codec = Codec::ffv1;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    AVIOContext* io = nullptr;
    bool begun = false;
    bool headerWritten = false;
    // The scaler's source the colour range was last set for.
    AVPixelFormat rangedSource = AV_PIX_FMT_NONE;
    int rangedWidth = 0;
    int rangedHeight = 0;
    std::int64_t lastPts = -1;    // the slot of the last picture handed to the encoder
    std::int64_t packets = 0;     // frames with a picture in the file
    std::int64_t fileLength = 0;  // frames of the file, empty ones included
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> planes;

    std::string path;
    std::string name;  // the file's name, for the failure's sentence
    int fd = -1;
    bool created = false;  // made by this file: removed again when it ends holding no frame
    std::int64_t position = 0;
    std::int64_t end = 0;       // how far FFmpeg has written
    std::int64_t reserved = 0;  // how far the file system has given room
    bool reserving = true;      // false on a file system that reserves nothing: plain writes then
    Broken broken = Broken::no;
    std::string failureText;

    ~FfmpegAviFile() override {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        avformat_free_context(format);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
        if (fd >= 0) {
            if (reserved > end) (void)::ftruncate(fd, end);
            ::close(fd);
        }
    }

    bool fail(Broken kind, std::string text) {
        if (broken == Broken::no) {
            broken = kind;
            failureText = std::move(text);
        }
        return false;
    }
    std::string cannotWrite(int error) const { return "Cannot write " + name + ": " + systemReason(error); }

    static int writeOut(void* opaque, AvioBytes data, int size) {
        auto* self = static_cast<FfmpegAviFile*>(opaque);
        for (int done = 0; done < size;) {
            const ssize_t put =
                ::pwrite(self->fd, data + done, static_cast<std::size_t>(size - done), self->position + done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                const int error = put < 0 ? errno : EIO;
                self->fail(Broken::write, self->cannotWrite(error));
                return AVERROR(error);
            }
            done += static_cast<int>(put);
        }
        self->position += size;
        self->end = std::max(self->end, self->position);
        return size;
    }

    static std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<FfmpegAviFile*>(opaque);
        if (whence & AVSEEK_SIZE) return self->end;
        std::int64_t target = -1;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET:
                target = offset;
                break;
            case SEEK_CUR:
                target = self->position + offset;
                break;
            case SEEK_END:
                target = self->end + offset;
                break;
            default:
                break;
        }
        if (target < 0) return AVERROR(EINVAL);
        self->position = target;
        return target;
    }

    // Makes sure the file system has given room up to `upTo`; false (and why) when it has none.
    bool reserve(std::int64_t upTo) {
        if (!reserving || upTo <= reserved) return true;
        int error = 0;
        for (const std::int64_t target : {upTo + kRoomStep, upTo}) {
            int rc;
            do {
                rc = ::fallocate(fd, 0, reserved, target - reserved);
            } while (rc != 0 && errno == EINTR);
            if (rc == 0) {
                reserved = target;
                return true;
            }
            error = errno;
            if (error == EOPNOTSUPP || error == ENOSYS) {
                reserving = false;
                return true;
            }
        }
        return fail(Broken::room, cannotWrite(error));
    }

    // Made for this recording, or emptied when it was already there; kept open until finish.
    bool openFile(const char* outputPath) {
        path = outputPath;
        const std::size_t slash = path.find_last_of('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        fd = ::open(outputPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            created = true;
        } else if (errno == EEXIST) {
            fd = ::open(outputPath, O_WRONLY | O_TRUNC | O_CLOEXEC);
        }
        if (fd < 0) return fail(Broken::write, "Cannot create " + name + ": " + systemReason(errno));
        constexpr int kBufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &writeOut, &seekTo) : nullptr;
        if (!io) {
            av_free(buffer);
            return fail(Broken::write, cannotWrite(ENOMEM));
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A file system without room for the header and a first index refuses the recording at once.
        if (!reserve(kHeaderRoom + indexRoom(1))) {
            closeFile();
            return false;
        }
        return true;
    }

    // Gives the room kept ahead back, and removes a file this made that ended early without a frame.
    void closeFile() {
        if (fd < 0) return;
        if (reserved > end) (void)::ftruncate(fd, end);
        if (created && broken != Broken::no && packets == 0) {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
        }
        ::close(fd);
        fd = -1;
    }

    // Sends one picture (or the end, for nullptr) and writes every packet the encoder gives back.
    bool encode(AVFrame* frame) {
        if (const int sent = avcodec_send_frame(encoder, frame); sent < 0) {
            return fail(Broken::encoder, "The video encoder failed: " + ffmpegReason(sent));
        }
        while (true) {
            const int rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return fail(Broken::encoder, "The video encoder failed: " + ffmpegReason(rc));
            // The frame goes in only with room for it, for the empty frames before it (the muxer writes
            // one for each slot without a picture) and for the index of every frame so far.
            const std::int64_t slot = std::max(packet->dts, fileLength);
            const std::int64_t emptyBefore = slot - fileLength;
            if (!reserve(avio_tell(format->pb) + packet->size + kChunkOverhead * (1 + emptyBefore) +
                         indexRoom(slot + 1))) {
                av_packet_unref(packet);
                return false;
            }
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // One stream: nothing to interleave, and the frame is in the file when this returns.
            const int written = av_write_frame(format, packet);
            av_packet_unref(packet);
            avio_flush(format->pb);
            if (broken != Broken::no) return false;
            if (written < 0 || format->pb->error < 0) {
                return fail(Broken::write, "Cannot write " + name + ": " +
                                               ffmpegReason(written < 0 ? written : format->pb->error));
            }
            ++packets;
            fileLength = slot + 1;
        }
    }

    // Encodes the picture as the file's frame `slot`, or the next one after the last when that is
    // taken.
    bool encodeAt(std::int64_t slot) {
        picture->pts = std::max(slot, lastPts + 1);
        lastPts = picture->pts;
        return encode(picture);
    }

    // Opens the encoder for the first frame's pixel format and writes the file's header.
    bool begin(int cameraFormat) {
        begun = true;
        encoder->pix_fmt = storedPixelFormat(codec, cameraFormat);
        // AVI cannot say that a stream is full range, so every player reads its YUV as the studio
        // range: the camera's full-range values are mapped into it.
        encoder->color_range = AVCOL_RANGE_MPEG;
        if (const int rc = avcodec_open2(encoder, codecImpl, nullptr); rc < 0) {
            return fail(Broken::encoder, "The video encoder refused the recording: " + ffmpegReason(rc));
        }
        if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0) {
            return fail(Broken::encoder, "The video encoder's settings could not be stored");
        }
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = encoder->framerate;
        const int header = avformat_write_header(format, nullptr);
        avio_flush(format->pb);
        if (broken != Broken::no) return false;
        if (header < 0 || format->pb->error < 0) {
            return fail(Broken::write, "Cannot write " + name + ": " +
                                           ffmpegReason(header < 0 ? header : format->pb->error));
        }
        headerWritten = true;
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (!picture || !packet) return fail(Broken::encoder, "Out of memory");
        picture->format = encoder->pix_fmt;
        picture->width = encoder->width;
        picture->height = encoder->height;
        if (av_frame_get_buffer(picture, 0) < 0) return fail(Broken::encoder, "Out of memory");
        return true;
    }

    bool addPicture(const std::uint8_t* data, std::size_t size, int width, int height, int pixelFormat,
                    std::int64_t slot) override {
        // The file takes nothing after a failure: its frames stay as they are until finish.
        if (broken != Broken::no) return false;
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
        } else if (pixelFormat == pixel::mjpg && encoder->pix_fmt == AV_PIX_FMT_YUV420P &&
                   width == encoder->width && height == encoder->height) {
            // Decoded straight into the picture, as the file stores it: no detour through RGB and
            // no scaler, which at 1080p cost more than the encoding itself.
            if (av_frame_make_writable(picture) < 0) return fail(Broken::encoder, "Out of memory");
            if (zv::media::jpegToI420(data, size, width, height, picture->data[0], picture->linesize[0],
                                      picture->data[1], picture->linesize[1], picture->data[2],
                                      picture->linesize[2]) != zv::media::ConvertStatus::ok) {
                std::fprintf(stderr, "clipwright: skipped a frame that could not be decoded\n");
                return true;
            }
            toStudioRange(picture, width, height);
            return encodeAt(slot);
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
        if (!scaler || av_frame_make_writable(picture) < 0) {
            return fail(Broken::encoder, "The frame could not be scaled to the recording's size");
        }
        if (sourceFormat != rangedSource || width != rangedWidth || height != rangedHeight) {
            const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler, bt601, fullRangeSource ? 1 : 0, bt601, 0, 0, 1 << 16, 1 << 16);
            rangedSource = sourceFormat;
            rangedWidth = width;
            rangedHeight = height;
        }
        sws_scale(scaler, source, sourceStride, 0, height, picture->data, picture->linesize);
        return encodeAt(slot);
    }

    bool finish(std::int64_t length) override {
        // A recording without a single frame is still a whole (empty) file.
        if (broken == Broken::no && !begun) begin(pixel::none);
        // The last picture lasts until the recording's end: once more, as the file's last frame. The
        // picture still holds it (the scaler writes into a copy while the encoder keeps a reference).
        if (broken == Broken::no && picture && lastPts >= 0 && length - 1 > lastPts) encodeAt(length - 1);
        // The encoder's last frames, unless the file already ended.
        if (broken == Broken::no && picture) encode(nullptr);
        // Once room ran out or the encoder failed, the file holds whole frames only and the room for
        // their index is there; after a failed write nothing more can go in.
        bool indexed = false;
        if (headerWritten && broken != Broken::write) {
            const int trailer = av_write_trailer(format);
            indexed = trailer == 0 && format->pb->error >= 0 && broken != Broken::write;
            if (!indexed) {
                fail(Broken::write,
                     "Cannot write " + name + ": " + ffmpegReason(trailer < 0 ? trailer : format->pb->error));
            }
        }
        closeFile();
        return broken == Broken::no && indexed;
    }

    std::int64_t length() const override { return fileLength; }
    const char* failure() const override { return failureText.c_str(); }
};

std::int32_t openAviFile(const char* outputPath, Codec codec, int width, int height, int fps, AviFile** file,
                         char* why, std::size_t whySize) {
    auto refuse = [&](std::int32_t code, const std::string& reason) {
        if (why && whySize > 0) std::snprintf(why, whySize, "%s", reason.c_str());
        return code;
    };
    auto session = std::make_unique<FfmpegAviFile>();
    if (avformat_alloc_output_context2(&session->format, nullptr, "avi", outputPath) < 0 ||
        !session->format) {
        return refuse(kInitializationFailed, "The AVI writer is not available");
    }
    const AVCodec* encoder = codec == Codec::h264 ? avcodec_find_encoder_by_name("libx264") : nullptr;
    if (!encoder) encoder = avcodec_find_encoder(codec == Codec::h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_FFV1);
    if (!encoder) {
        return refuse(kInitializationFailed, codec == Codec::h264 ? "No H.264 encoder is available"
                                                                  : "No FFV1 encoder is available");
    }
    session->codecImpl = encoder;
    session->codec = codec;
    session->stream = avformat_new_stream(session->format, nullptr);
    session->encoder = avcodec_alloc_context3(encoder);
    if (!session->stream || !session->encoder) return refuse(kInitializationFailed, "Out of memory");

    AVCodecContext* ctx = session->encoder;
    // 4:2:0 H.264 needs even dimensions; the last odd row or column is scaled away.
    ctx->width = codec == Codec::h264 ? (width & ~1) : width;
    ctx->height = codec == Codec::h264 ? (height & ~1) : height;
    if (ctx->width == 0 || ctx->height == 0) return kInvalidArguments;
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->gop_size = fps;
    if (codec == Codec::ffv1) {
        // One core encodes a 1080p picture in tens of milliseconds; slices let FFV1 spread each
        // picture over several (slices need the format's version 3).
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        ctx->level = 3;
        ctx->slices = 16;
        ctx->thread_type = FF_THREAD_SLICE;
        ctx->thread_count = static_cast<int>(std::min(cores, 8u));
    }
    if (codec == Codec::h264) {
        // AVI has no presentation timestamps: no frame reordering.
        ctx->max_b_frames = 0;
        av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
        // The encoder's statistics would land on the application's standard error at every stop.
        av_opt_set(ctx->priv_data, "x264-params", "log=-1", 0);
    }
    if (session->format->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!session->openFile(outputPath)) return refuse(kInitializationFailed, session->failureText);
    *file = session.release();
    return kSuccess;
}

}  // namespace

}  // namespace clipwright

extern "C" __attribute__((visibility("default"))) std::int32_t clipwright_open_avi_file_v3(
    const char* outputPath, clipwright::Codec codec, int width, int height, int fps,
    clipwright::AviFile** file, char* why, std::size_t whySize) {
    return clipwright::openAviFile(outputPath, codec, width, height, fps, file, why, whySize);
}
