#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <QDateTime>
#include <QString>

#include "features/capture_tools/domain/services/main_preview_snapshot_service.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

class CaptureFrameEncoder;
class LocalCameraStreamFrameAccessController;

// Takes the next CPU-readable frame of a running preview stream into an image file. It only
// borrows frames, and its failures never end the stream. One sink serves every stream it is in
// and at most one pending snapshot per stream.
class MainPreviewSnapshotFrameSink : public LocalCameraFrameSink, public MainPreviewSnapshotService {
public:
    // newFileWaitMs: how long the image plug-in gets to show its new file.
    MainPreviewSnapshotFrameSink(LocalCameraStreamFrameAccessController& frameAccess,
                                 const CaptureFrameEncoder& encoder, int newFileWaitMs = 100);
    ~MainPreviewSnapshotFrameSink() override;

    QCoro::Task<SnapshotResult> captureNextFrame(SnapshotRequest request, LocalCameraStreamKey key) override;

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }

    // A raw snapshot gets a description beside it, as the raw frame dumps have: "<name>.txt" in
    // place of the raw file's extension, key=value lines (source, file, format and formatName,
    // width, height, dataSize, content, timestamp) joined by line feeds. An MJPG camera's raw
    // snapshot is JPEG data, and its content line says so. A description that cannot be written
    // leaves the snapshot kept, with a note in its result that says why.
    static QString rawDescriptionPath(const QString& rawPath);
    static QString rawDescription(const QString& rawPath, int width, int height, int pixelFormat,
                                  qint64 dataSize, const QDateTime& taken);

    // Far more than any frame's encoded picture, and the end of a file in the plug-in's folder that
    // is none.
    static constexpr qint64 kMaxEncodedImageBytes = qint64(512) * 1024 * 1024;
    // Copies the image plug-in's new file to `to`, which must not exist yet (no link followed). The
    // file is read without waiting and only when it is a regular file of at most maxBytes; throws
    // CaptureToolException saying why not, and leaves nothing at `to` then.
    static void copyEncodedImage(const QString& from, const QString& to,
                                 qint64 maxBytes = kMaxEncodedImageBytes);

private:
    struct PendingSnapshot;

    static QCoro::Task<> completeFromFrame(std::shared_ptr<PendingSnapshot> pending,
                                           const CaptureFrameEncoder* encoder, QByteArray bytes, int width,
                                           int height, int pixelFormat, int newFileWaitMs);
    std::shared_ptr<PendingSnapshot> takePending(const LocalCameraStreamKey& key);

    LocalCameraStreamFrameAccessController& frameAccess_;
    const CaptureFrameEncoder& encoder_;
    int newFileWaitMs_;
    std::unordered_set<LocalCameraStreamKey> running_;
    // shared: the snapshot's caller waits on it after the frame's pass took it out of this map
    std::unordered_map<LocalCameraStreamKey, std::shared_ptr<PendingSnapshot>> pending_;
};

}  // namespace zv
