// One camera frame as the software preview decodes it: any bytes, declared as RGBA, YUY2, UYVY, NV12,
// MJPG (or a format it does not decode) of any declared size, tiny or far larger than the bytes.
// A frame whose bytes do not fit its size and format must end as a failure; a decoded one must be
// an RGBA image of the declared size (MJPG: of its own size). Reading or writing past the frame or
// the image, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>

#include "features/local_camera/presentation/rendering/local_camera_frame_decoder.h"
#include "fuzz_support.h"
#include "quiet_log.h"

using zv::LocalCameraImageFormat;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);  // Qt's image readers
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    zvfuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LocalCameraImageFormat kFormats[] = {
        LocalCameraImageFormat::rgba,   LocalCameraImageFormat::yuy2, LocalCameraImageFormat::uyvy,
        LocalCameraImageFormat::nv12,   LocalCameraImageFormat::mjpg, LocalCameraImageFormat::bgra,
        LocalCameraImageFormat::unknown};
    const uint8_t choice = zvfuzz::takeByte(data, size);
    const LocalCameraImageFormat format = kFormats[(choice & 0x7f) % std::size(kFormats)];
    const int width = zvfuzz::frameSide(data, size);
    const int height = zvfuzz::frameSide(data, size);
    QByteArray frame(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (choice & 0x80) {
        // Bytes that start off a 4-byte boundary, as a frame cut from a larger buffer may.
        frame.prepend('\0');
        frame.remove(0, 1);
    }
    const zv::LocalCameraFrameDecodeResult result =
        zv::LocalCameraFrameDecoder::decodeNow(format, frame, width, height);
    if (!result.isSuccess()) {
        if (result.message().isEmpty() || !result.image().isNull()) __builtin_trap();
        return 0;
    }
    const QImage& image = result.image();
    if (image.isNull() || image.format() != QImage::Format_RGBA8888) __builtin_trap();
    if (format != LocalCameraImageFormat::mjpg && (image.width() != width || image.height() != height))
        __builtin_trap();
    // Every byte of the image is read once: a decoder that wrote less than it claims shows here.
    unsigned sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (qsizetype x = 0; x < qsizetype(image.width()) * 4; ++x) sum += line[x];
    }
    if (sum == 0xFFFFFFFFu) __builtin_trap();  // keeps the reading from being dropped
    return 0;
}
