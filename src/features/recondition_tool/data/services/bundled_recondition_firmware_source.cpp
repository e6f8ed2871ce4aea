#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "core/errors/app_errors.h"
#include "core/utils/file_utils.h"
#include "core/utils/regular_file.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"

namespace zv {

namespace {

// "<hex digest>  <path below assets/firmware>" per line. Read through the opener that never waits
// and within its bound: a manifest that cannot be read says why, rather than calling every built-in
// file damaged.
QHash<QString, QString> readManifest(const QString& path) {
    RegularFile file = RegularFile::openForReading(path);
    const std::optional<QByteArray> text = file.readAll(BundledReconditionFirmwareSource::kMaxManifestBytes);
    if (!text) {
        throw ReconditionFirmwareIntegrityException(
            QStringLiteral("Built-in firmware manifest cannot be read: ") + path + QStringLiteral(": ") +
            file.problem());
    }
    QHash<QString, QString> digests;
    const QList<QByteArray> lines = text->split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype gap = line.indexOf(QLatin1Char(' '));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || gap <= 0) continue;
        QString file = line.mid(gap).trimmed();
        if (file.startsWith(QLatin1Char('*'))) file.remove(0, 1);
        digests.insert(QDir::cleanPath(file), line.left(gap).toLower());
    }
    return digests;
}

// The image's digest, read through one descriptor; refused by kind, or past the bound.
QString sha256Of(const QString& path) {
    RegularFile file = RegularFile::openForReading(path);
    const auto unreadable = [&](const QString& why) {
        return ReconditionFirmwareIntegrityException(QStringLiteral("Built-in firmware cannot be read: ") +
                                                     path + QStringLiteral(": ") + why);
    };
    if (!file.isOpen()) throw unreadable(file.problem());
    if (file.size() > BundledReconditionFirmwareSource::kMaxImageBytes) {
        throw unreadable(QStringLiteral("it is larger than %1 bytes")
                             .arg(BundledReconditionFirmwareSource::kMaxImageBytes));
    }
    const std::optional<QString> digest = file.sha256Hex();
    if (!digest) throw unreadable(file.problem());
    return *digest;
}

}  // namespace

BundledReconditionFirmwareSource::BundledReconditionFirmwareSource(
    const ReconditionCameraSeriesPolicy& policy, AssetResolver resolveAsset)
    : policy_(policy), resolveAsset_(std::move(resolveAsset)) {
    if (!resolveAsset_) resolveAsset_ = [](const QString& p) { return FileUtils::resolveAssetPath(p); };
}

QString BundledReconditionFirmwareSource::firstExistingDirectory(const QStringList& candidates) const {
    for (const QString& c : candidates) {
        if (QFileInfo(resolveAsset_(c)).isDir()) return c;
    }
    return candidates.back();
}

QString BundledReconditionFirmwareSource::verifiedSingleFile(const QString& folder) const {
    const QString file = FileUtils::getSingleFileInDirectory(resolveAsset_(folder));
    const QString root = resolveAsset_(QLatin1String(ReconditionCameraSeriesPolicy::kFirmwareRoot));
    const QString relative = QDir::cleanPath(QDir(root).relativeFilePath(file));
    const QHash<QString, QString> manifest = readManifest(resolveAsset_(QLatin1String(kManifestPath)));
    const QString expected = relative.startsWith(QLatin1String("..")) ? QString() : manifest.value(relative);
    if (expected.isEmpty() || sha256Of(file) != expected) {
        throw ReconditionFirmwareIntegrityException(QStringLiteral("Built-in firmware is damaged: ") + file);
    }
    return file;
}

QStringList BundledReconditionFirmwareSource::supportedMcuSubDirs(const QString& productFolder) const {
    const QString resolved = resolveAsset_(productFolder);
    if (!QFileInfo(resolved).isDir())
        throw FileSystemException(QStringLiteral("Directory does not exist"), resolved);
    QStringList names;
    const auto entries = QDir(resolved).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString last = QDir::cleanPath(e.absoluteFilePath())
                                 .section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        names << last;
    }
    return McuFirmwareSubDir::sortByFallbackOrder(names);
}

QString BundledReconditionFirmwareSource::usbImgPath(CameraSeries series) const {
    const QString folder = policy_.bundledUsbFirmwareDirectory(series);
    return verifiedSingleFile(firstExistingDirectory({channelDirectory(folder), folder}));
}

QStringList BundledReconditionFirmwareSource::sensorBinPaths(const QStringList& mcuOrder,
                                                             const QString& bundledProductName) const {
    const QString base = policy_.bundledSensorFirmwareDirectory(bundledProductName);
    const QString productFolder = firstExistingDirectory({channelDirectory(base), base});
    const QStringList present = supportedMcuSubDirs(productFolder);
    if (present.isEmpty()) return {verifiedSingleFile(productFolder)};
    // The asked order first (present names only, once each), then the rest in TI, NXP order.
    QStringList order;
    for (const QString& m : mcuOrder) {
        if (present.contains(m) && !order.contains(m)) order << m;
    }
    for (const QString& m : present) {
        if (!order.contains(m)) order << m;
    }
    QStringList paths;
    for (const QString& m : order) {
        const QString stable = channelDirectory(base) + QLatin1Char('/') + m;
        const QString plain = base + QLatin1Char('/') + m;
        paths << verifiedSingleFile(firstExistingDirectory({stable, plain}));
    }
    return paths;
}

QStringList BundledReconditionFirmwareSource::preFlashSensorBinPaths(CameraSeries series) const {
    const QList<PreFlashFirmwareSeed> seeds = policy_.preFlashSeeds(series);
    if (seeds.isEmpty()) {
        throw UnsupportedError(CameraSeriesX::displayLabel(series) +
                               QStringLiteral(" does not require pre-flash sensor firmware"));
    }
    QStringList paths;
    for (const PreFlashFirmwareSeed& seed : seeds) {
        const QString base = policy_.bundledSensorFirmwareDirectory(seed.bundledProductName);
        const QString suffix = seed.mcuSubDir ? QLatin1Char('/') + *seed.mcuSubDir : QString();
        paths << verifiedSingleFile(firstExistingDirectory({channelDirectory(base) + suffix, base + suffix}));
    }
    return paths;
}

QCoro::Task<QString> BundledReconditionFirmwareSource::resolveUsbImgPath(CameraSeries series) const {
    co_return usbImgPath(series);
}

QCoro::Task<QStringList> BundledReconditionFirmwareSource::resolveSensorBinPaths(
    QStringList mcuOrder, QString bundledProductName) const {
    co_return sensorBinPaths(mcuOrder, bundledProductName);
}

QCoro::Task<QStringList> BundledReconditionFirmwareSource::resolvePreFlashSensorBinPaths(
    CameraSeries series) const {
    co_return preFlashSensorBinPaths(series);
}

}  // namespace zv
