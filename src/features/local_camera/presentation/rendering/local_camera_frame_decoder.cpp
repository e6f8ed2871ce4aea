#include "features/local_camera/presentation/rendering/local_camera_frame_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <QBuffer>
#include <QFuture>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorosignal.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/presentation/rendering/local_camera_yuv_converter.h"

namespace zv {

namespace {

const std::uint8_t* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

// Image memory comes back here when its image goes away. A preview decodes one size over and over,
// and fresh pages for every frame (the kernel faults and clears each one) would cost more than
// the decoding itself. A few buffers are kept, the most recently returned first.
class ImageBufferRecycler {
public:
    static ImageBufferRecycler& instance() {
        static auto* recycler = new ImageBufferRecycler();  // never destroyed: images may outlive statics
        return *recycler;
    }

    // Null when the memory cannot be had.
    std::uint8_t* take(std::size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = spare_.begin(); it != spare_.end(); ++it) {
                if (it->bytes == bytes) {
                    std::uint8_t* data = it->data;
                    spare_.erase(it);
                    return data;
                }
            }
        }
        return static_cast<std::uint8_t*>(std::malloc(bytes));
    }

    void give(std::uint8_t* data, std::size_t bytes) {
        std::uint8_t* dropped = nullptr;
        {
            std::lock_guard lock(mutex_);
            spare_.insert(spare_.begin(), Buffer{data, bytes});
            if (spare_.size() > kSpareBuffers) {
                dropped = spare_.back().data;
                spare_.pop_back();
            }
        }
        std::free(dropped);
    }

private:
    static constexpr std::size_t kSpareBuffers = 2;
    struct Buffer {
        std::uint8_t* data;
        std::size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Buffer> spare_;
};

struct RecycledBuffer {
    std::uint8_t* data;
    std::size_t bytes;
};

QImage newRgbaImage(int width, int height) {
    // Rows of width x 4 bytes are always 4-byte aligned, so the buffer is one tight block.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    std::uint8_t* data = ImageBufferRecycler::instance().take(bytes);
    if (data == nullptr)
        throw StateError(QStringLiteral("Could not allocate a %1x%2 image.").arg(width).arg(height));
    auto* buffer = new RecycledBuffer{data, bytes};
    QImage image(
        data, width, height, qsizetype(width) * 4, QImage::Format_RGBA8888,
        [](void* context) {
            auto* b = static_cast<RecycledBuffer*>(context);
            ImageBufferRecycler::instance().give(b->data, b->bytes);
            delete b;
        },
        buffer);
    if (image.isNull()) {
        // QImage refused the size; it took nothing over.
        ImageBufferRecycler::instance().give(data, bytes);
        delete buffer;
        throw StateError(QStringLiteral("Could not allocate a %1x%2 image.").arg(width).arg(height));
    }
    return image;
}

// The image is laid over the bytes themselves (shared, not copied); it keeps them alive and is
// read-only, so nothing can write through it into a frame another holder still sees.
QImage decodeRgba(const QByteArray& data, int width, int height) {
    const qint64 expected = qint64(width) * height * 4;
    if (data.size() != expected) {
        throw FormatException(
            QStringLiteral("RGBA frame has %1 bytes; expected %2.").arg(data.size()).arg(expected));
    }
    if (reinterpret_cast<quintptr>(data.constData()) % 4 != 0) {
        // Scan lines must start on 32-bit boundaries; such bytes are copied instead.
        QImage image = newRgbaImage(width, height);
        std::memcpy(image.bits(), data.constData(), size_t(expected));
        return image;
    }
    auto* kept = new QByteArray(data);
    return QImage(
        reinterpret_cast<const uchar*>(kept->constData()), width, height, qsizetype(width) * 4,
        QImage::Format_RGBA8888, [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, kept);
}

QImage decodePacked422(const QByteArray& data, int width, int height, bool uyvy) {
    const qint64 minimum = qint64(width) * height * 2;
    if (data.size() < minimum || data.size() % 2 != 0) {
        throw FormatException(QStringLiteral("Packed YUV frame has %1 bytes; expected at least %2.")
                                  .arg(data.size())
                                  .arg(minimum));
    }
    QImage image = newRgbaImage(width, height);
    const qint64 pixels = qint64(width) * height;
    // A pixel that no whole group reaches (odd pixel count) stays transparent black.
    const qint64 reached = std::min(pixels, data.size() / 4 * 2);
    uchar* bits = image.bits();
    std::memset(bits + reached * 4, 0, size_t((pixels - reached) * 4));
    LocalCameraYuvConverter::packed422(bytesOf(data), data.size(), uyvy, bits, pixels);
    return image;
}

QImage decodeNv12(const QByteArray& data, int width, int height) {
    const qint64 w = width;
    const qint64 pixels = w * height;
    qint64 minimum = pixels + pixels / 2;
    // With an odd width or height the last row or column reaches one chroma pair further than
    // width x height x 1.5 bytes; ask for it rather than read past the frame.
    const qint64 lastChromaByte = pixels + ((w / 2) * ((height - 1) / 2) + (w - 1) / 2) * 2 + 1;
    if (lastChromaByte + 1 > minimum) minimum = lastChromaByte + 1;
    if (data.size() < minimum) {
        throw FormatException(
            QStringLiteral("NV12 frame has %1 bytes; expected at least %2.").arg(data.size()).arg(minimum));
    }
    QImage image = newRgbaImage(width, height);
    LocalCameraYuvConverter::nv12(bytesOf(data), width, height, image.bits());
    return image;
}

QImage decodeMjpg(const QByteArray& data) {
    if (data.isEmpty()) throw FormatException(QStringLiteral("MJPEG frame is empty."));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    QImage image = reader.read();
    if (image.isNull()) throw PlainException(QStringLiteral("Invalid image data: ") + reader.errorString());
    return image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

LocalCameraFrameDecodeResult LocalCameraFrameDecodeResult::success(QImage image) {
    LocalCameraFrameDecodeResult r;
    r.success_ = true;
    r.image_ = std::move(image);
    return r;
}

LocalCameraFrameDecodeResult LocalCameraFrameDecodeResult::failure(QString message,
                                                                   std::exception_ptr cause) {
    LocalCameraFrameDecodeResult r;
    r.message_ = std::move(message);
    r.cause_ = std::move(cause);
    return r;
}

std::optional<QString> LocalCameraFrameDecodeResult::causeText() const {
    if (!cause_) return std::nullopt;
    return errorText(cause_);
}

const LocalCameraFrameDecoder& LocalCameraFrameDecoder::instance() {
    static const LocalCameraFrameDecoder decoder;
    return decoder;
}

LocalCameraFrameDecodeResult LocalCameraFrameDecoder::decodeNow(LocalCameraImageFormat format,
                                                                const QByteArray& frameData, int width,
                                                                int height) {
    if (width <= 0 || height <= 0) {
        return LocalCameraFrameDecodeResult::failure(QStringLiteral("Frame dimensions must be positive."));
    }
    // No camera frame comes near this; above it the byte counts below would leave 64 bits.
    if (width > kMaxFrameSide || height > kMaxFrameSide) {
        return LocalCameraFrameDecodeResult::failure(
            QStringLiteral("Frame dimensions %1x%2 are too large.").arg(width).arg(height));
    }
    const QString name = localCameraImageFormatName(format);
    try {
        switch (format) {
            case LocalCameraImageFormat::rgba:
                return LocalCameraFrameDecodeResult::success(decodeRgba(frameData, width, height));
            case LocalCameraImageFormat::yuy2:
                return LocalCameraFrameDecodeResult::success(
                    decodePacked422(frameData, width, height, false));
            case LocalCameraImageFormat::uyvy:
                return LocalCameraFrameDecodeResult::success(decodePacked422(frameData, width, height, true));
            case LocalCameraImageFormat::nv12:
                return LocalCameraFrameDecodeResult::success(decodeNv12(frameData, width, height));
            case LocalCameraImageFormat::mjpg:
                return LocalCameraFrameDecodeResult::success(decodeMjpg(frameData));
            default:
                return LocalCameraFrameDecodeResult::failure(
                    QStringLiteral("Unsupported local camera image format: ") + name + QStringLiteral("."));
        }
    } catch (...) {
        return LocalCameraFrameDecodeResult::failure(
            QStringLiteral("Failed to decode ") + name + QStringLiteral(" camera frame."),
            std::current_exception());
    }
}

QCoro::Task<LocalCameraFrameDecodeResult> LocalCameraFrameDecoder::decode(LocalCameraImageFormat format,
                                                                          QByteArray frameData, int width,
                                                                          int height) const {
    auto promise = std::make_shared<QPromise<LocalCameraFrameDecodeResult>>();
    QFuture<LocalCameraFrameDecodeResult> future = promise->future();
    // Watched before the work starts, so the result always arrives through the event loop, never
    // inside this call: callers see one behaviour whatever the decode takes.
    QFutureWatcher<LocalCameraFrameDecodeResult> watcher;
    watcher.setFuture(future);
    promise->start();
    QThreadPool::globalInstance()->start([promise, format, frameData, width, height] {
        try {
            promise->addResult(decodeNow(format, frameData, width, height));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    co_return future.result();
}

}  // namespace zv
