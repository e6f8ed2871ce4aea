#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/device_type.h"

namespace zv {

class ReconditionCameraSeriesPolicy;

// Recondition firmware built into the application's assets. A file is handed out only when its
// SHA-256 matches the one recorded in assets/firmware/SHA256SUMS. Both are read through the opener
// that never waits; a manifest or image that is no regular file or is past its bound is refused with
// ReconditionFirmwareIntegrityException saying why. The asynchronous look-ups read the images'
// digests off the window's thread.
class BundledReconditionFirmwareSource {
public:
    using AssetResolver = std::function<QString(const QString&)>;
    static constexpr const char* kManifestPath = "assets/firmware/SHA256SUMS";
    // A line per built-in file; a larger manifest is no manifest of ours.
    static constexpr qint64 kMaxManifestBytes = 64 * 1024;
    // Far larger than any bridge or sensor image.
    static constexpr qint64 kMaxImageBytes = qint64(64) * 1024 * 1024;

    // resolveAsset maps a relative asset path to the file to use (default: FileUtils::resolveAssetPath).
    // Borrows the policy: it lives for the run.
    explicit BundledReconditionFirmwareSource(const ReconditionCameraSeriesPolicy& policy,
                                              AssetResolver resolveAsset = {});
    virtual ~BundledReconditionFirmwareSource() = default;

    virtual QCoro::Task<QString> resolveUsbImgPath(CameraSeries series) const;
    virtual QCoro::Task<QStringList> resolveSensorBinPaths(QStringList mcuOrder,
                                                           QString bundledProductName) const;
    virtual QCoro::Task<QStringList> resolvePreFlashSensorBinPaths(CameraSeries series) const;

    static QString channelDirectory(const QString& folder) { return folder + QStringLiteral("/stable"); }

    // Synchronous forms of the three look-ups, hashing on the calling thread.
    QString usbImgPath(CameraSeries series) const;
    QStringList sensorBinPaths(const QStringList& mcuOrder, const QString& bundledProductName) const;
    QStringList preFlashSensorBinPaths(CameraSeries series) const;

private:
    // A folder's one file and the digest the manifest records for it.
    struct Located {
        QString file;
        QString expected;
    };

    QString firstExistingDirectory(const QStringList& candidates) const;
    // The folder's one file with its manifest entry; a file the manifest does not know is damaged.
    Located locate(const QString& folder) const;
    // The folder's one file, checked against the manifest.
    QString verifiedSingleFile(const QString& folder) const;
    // The same for each folder in turn, each digest read off the calling thread.
    QCoro::Task<QStringList> verifiedSingleFiles(QStringList folders) const;
    QStringList supportedMcuSubDirs(const QString& productFolder) const;
    // The folders whose single files the three look-ups hand out, in order.
    QStringList usbFolders(CameraSeries series) const;
    QStringList sensorFolders(const QStringList& mcuOrder, const QString& bundledProductName) const;
    QStringList preFlashFolders(CameraSeries series) const;

    const ReconditionCameraSeriesPolicy& policy_;
    AssetResolver resolveAsset_;
};

}  // namespace zv
