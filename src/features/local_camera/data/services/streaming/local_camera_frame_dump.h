#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "features/local_camera/domain/entities/local_camera_stream_request.h"

namespace zv {

// Writes the first QZ_DUMP_CAMERA_FRAME_COUNT regular frames from frame QZ_DUMP_CAMERA_FRAME_START_INDEX
// on into QZ_DUMP_CAMERA_FRAMES_DIR, each as .raw with a .txt description. Count and start index are
// read once, when the dump is made; the folder at every dump.
class LocalCameraFrameDump {
public:
    using Now = std::function<QDateTime()>;

    explicit LocalCameraFrameDump(Now now = {});

    // buffer/size: a view of the frame, valid during the call only.
    void dumpRegularFrameIfRequested(const std::uint8_t* buffer, std::int64_t size,
                                     const LocalCameraStreamRequest& request, double fps);

    std::int64_t frameCounter() const { return frameCounter_; }
    std::int64_t dumpCount() const { return dumpCount_; }
    std::int64_t dumpStartIndex() const { return dumpStartIndex_; }

    // Mean absolute difference across the vertical centre line of packed 4:2:2 data; none for
    // other formats or too little data.
    static std::optional<double> seamMean(const QByteArray& bytes, std::int64_t format, std::int64_t height,
                                          std::int64_t width);
    // Local time as 2024-05-06T07-08-09-123 (plus three microsecond digits when not 0).
    static QString fileTimestamp(const QDateTime& time, int microseconds = 0);

private:
    void fail(const QString& error, const LocalCameraStreamRequest& request);

    Now now_;
    std::int64_t frameCounter_ = 0;
    std::int64_t dumpCount_ = 0;
    std::int64_t dumpStartIndex_ = 0;
};

}  // namespace zv
