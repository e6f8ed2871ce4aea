#include "features/capture_tools/data/services/capture_frame_encoder.h"

#include <cstdint>
#include <cstring>

#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "stillgrab/stillgrab.h"

namespace zv {

QCoro::Task<QString> CaptureFrameEncoder::downloadDirectory() const {
    auto stillgrab = stillgrab_;
    auto asking = stillgrab->getDownloadDirectory();
    const QString folder = co_await std::move(asking);
    co_return folder;
}

void CaptureFrameEncoder::encodeSnapshot(const QByteArray& bytes, int width, int height, int pixelFormat,
                                         SavedImageFormat imageFormat) const {
    const int formatAnswer = stillgrab_->setImageFormatPreference(nativeCode(imageFormat));
    if (formatAnswer != 0) {
        throw CaptureToolException(QStringLiteral("Failed to set image format preference."), formatAnswer);
    }
    // The plug-in gets memory the encoder owns, zero-filled, freed on every path when this returns.
    const auto length = static_cast<std::size_t>(bytes.size());
    std::unique_ptr<std::uint8_t[]> native(new std::uint8_t[length > 0 ? length : 1]());
    if (length > 0) std::memcpy(native.get(), bytes.constData(), length);
    const int answer = stillgrab_->captureImage(native.get(), static_cast<int>(length), width, height, pixelFormat);
    if (answer != 0) throw CaptureToolException(QStringLiteral("Failed to encode snapshot frame."), answer);
}

}  // namespace zv
