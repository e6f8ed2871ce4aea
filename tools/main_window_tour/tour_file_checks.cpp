/*
 * Proves that saved files are usable by reading them through instead of trusting their names or
 * headers. Each check returns an empty string on success and otherwise a sentence naming the path
 * and the reason, so callers test for emptiness. Videos go through FFmpeg from demuxer to decoder,
 * archives through libarchive entry by entry, and pictures through Qt's image reader.
 */
#include "tour_file_checks.h"

#include <archive_entry.h>
#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <archive.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace zv::tour {

namespace {

QString ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// FFmpeg's closing and freeing functions take the address of a pointer and null it; here that is
// the deleter's own copy, which lets unique_ptr own these objects.
struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Takes every picture the decoder has ready; false on a decoding error.
bool drain(AVCodecContext* codec, AVFrame* frame, int& frames, QString& why) {
    for (;;) {
        const int rc = avcodec_receive_frame(codec, frame);
        // EAGAIN means the decoder wants another packet and EOF that it is fully flushed; both end
        // the draining without an error.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            why = QStringLiteral("picture %1 does not decode: %2").arg(frames + 1).arg(ffmpegError(rc));
            return false;
        }
        ++frames;
        av_frame_unref(frame);
    }
}

}  // namespace

QString checkVideoPlays(const QString& path, int minFrames, VideoFacts* facts) {
    const QFileInfo info(path);
    if (!info.isFile()) return QStringLiteral("%1 is not there").arg(path);
    if (info.size() == 0) return QStringLiteral("%1 is empty").arg(path);

    // A failed open leaves nothing to close, so the owning pointer takes over after success.
    AVFormatContext* rawInput = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (const int rc = avformat_open_input(&rawInput, name.constData(), nullptr, nullptr); rc < 0)
        return QStringLiteral("%1 does not open as a video: %2").arg(path, ffmpegError(rc));
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (const int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0)
        return QStringLiteral("%1 has no readable streams: %2").arg(path, ffmpegError(rc));
    const AVCodec* decoder = nullptr;
    // Picks the stream and its decoder in one call; the stream index later tells video packets
    // from audio and others.
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return QStringLiteral("%1 has no video stream it can decode").arg(path);

    std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), input->streams[stream]->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return QStringLiteral("%1: the %2 decoder does not open")
            .arg(path, QString::fromLatin1(decoder->name));
    }
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    int frames = 0;
    QString why;
    for (;;) {
        const int rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF) break;
        if (rc < 0)
            return QStringLiteral("%1 breaks off after %2 pictures: %3")
                .arg(path)
                .arg(frames)
                .arg(ffmpegError(rc));
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
        // The packet is released before the result is looked at, so every path out of the loop
        // body, including skipped streams, leaves it empty for the next read.
        av_packet_unref(packet.get());
        if (sent < 0)
            return QStringLiteral("%1: picture %2 does not decode: %3")
                .arg(path)
                .arg(frames + 1)
                .arg(ffmpegError(sent));
        // Draining after each packet keeps the decoder ready to accept the next one.
        if (ours && !drain(codec.get(), frame.get(), frames, why)) return path + QStringLiteral(": ") + why;
    }
    // A null packet starts the flush: decoders hold pictures back, for instance to reorder them,
    // and without this the last ones would be missing from the count.
    avcodec_send_packet(codec.get(), nullptr);
    if (!drain(codec.get(), frame.get(), frames, why)) return path + QStringLiteral(": ") + why;
    if (frames < minFrames)
        return QStringLiteral("%1 holds %2 pictures, fewer than %3").arg(path).arg(frames).arg(minFrames);
    if (facts) {
        // The duration is in units of AV_TIME_BASE, a millionth of a second: 2500000 gives 2.5. An
        // unknown duration is negative and becomes 0.
        const double seconds = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0.0;
        *facts = {frames, codec->width, codec->height, QString::fromLatin1(decoder->name), seconds};
    }
    return {};
}

QString checkZipHolds(const QString& path, const QString& entryName, QStringList* names) {
    // The deleter is a plain function pointer, so the reader is freed on every return.
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    const QByteArray native = QFile::encodeName(path);
    if (archive_read_open_filename(reader.get(), native.constData(), 64 * 1024) != ARCHIVE_OK)
        return QStringLiteral("%1 is no ZIP archive: %2")
            .arg(path, QString::fromUtf8(archive_error_string(reader.get())));
    QStringList found;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // Anything but ARCHIVE_OK ends the loop, a warning too, and then counts as a failure below
    // unless it is the regular end of the archive.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char* utf8 = archive_entry_pathname_utf8(entry);
        // The UTF-8 name is null when it cannot be converted; the raw name is used then.
        found << QString::fromUtf8(utf8 ? utf8 : archive_entry_pathname(entry));
        char buffer[65536];
        la_ssize_t n = 0;
        // The empty body is intended: the data is read just to bring out damage, which shows as a
        // negative n.
        while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
        }
        if (n < 0)
            return QStringLiteral("entry %1 of %2 does not read: %3")
                .arg(found.last(), path, QString::fromUtf8(archive_error_string(reader.get())));
    }
    if (status != ARCHIVE_EOF)
        return QStringLiteral("%1 does not read to its end: %2")
            .arg(path, QString::fromUtf8(archive_error_string(reader.get())));
    // Handed over before the search, so the caller gets the names even when the wanted entry is
    // not among them, but not after a read error.
    if (names) *names = found;
    // The whole entry name must match, folders and letter case included.
    if (!found.contains(entryName))
        return QStringLiteral("%1 holds no %2 (it holds %3)")
            .arg(path, entryName, found.join(QStringLiteral(", ")));
    return {};
}

QString checkPictureOpens(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return QStringLiteral("%1 is not there").arg(path);
    QImageReader reader(path);
    // Decodes the full picture, so a good header over broken data is not enough when the decoder
    // reports the damage.
    const QImage picture = reader.read();
    if (picture.isNull())
        return QStringLiteral("%1 does not open as a picture: %2").arg(path, reader.errorString());
    return {};
}

}  // namespace zv::tour
