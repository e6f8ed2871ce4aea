/*
 * Finds the built-in firmware images and gives out a path only after the file's SHA-256 matched
 * the digest listed for it in the manifest. The policy names a base folder, the channel's variant
 * of it is preferred where it exists, and the single file in the chosen folder is looked up,
 * opened, hashed and compared. The plain methods and the coroutines share the choice of folders;
 * the coroutines move the hashing off the calling thread. A failure throws, so a caller gets the
 * complete list or none.
 */
#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "core/errors/app_errors.h"
#include "core/utils/file_digest.h"
#include "core/utils/file_utils.h"
#include "core/utils/regular_file.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"

namespace zv {

namespace {

ReconditionFirmwareIntegrityException unreadableImage(const QString& path, const QString& why) {
    return ReconditionFirmwareIntegrityException(QStringLiteral("Built-in firmware cannot be read: ") + path +
                                                 QStringLiteral(": ") + why);
}

// "<hex digest>  <path below assets/firmware>" per line. Read through the opener that never waits
// and within its bound: a manifest that cannot be read says why, rather than calling every built-in
// file damaged.
QHash<QString, QString> readManifest(const QString& path) {
    RegularFile file = RegularFile::openForReading(path);
    const std::optional<QByteArray> text = file.readAll(BundledReconditionFirmwareSource::kMaxManifestBytes);
    // Only a failed read ends here. An empty manifest gives an empty table, and locate then
    // refuses the file it looks up.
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
        // Lines without a space are skipped without an error; a file named on such a line counts
        // as unlisted and is refused later.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || gap <= 0) continue;
        // "AB12  *usb/./a.img" is cut at index 4, loses the spaces and the star that sha256sum
        // puts before binary files, and is stored as "usb/a.img" with the digest "ab12".
        QString file = line.mid(gap).trimmed();
        if (file.startsWith(QLatin1Char('*'))) file.remove(0, 1);
        // A path listed twice keeps the digest of its last line. Lower case matters because
        // requireDigest compares the strings exactly.
        digests.insert(QDir::cleanPath(file), line.left(gap).toLower());
    }
    return digests;
}

// The image, opened through the one descriptor its digest is read from; refused by kind, or past
// the bound.
RegularFile openImage(const QString& path) {
    RegularFile file = RegularFile::openForReading(path);
    if (!file.isOpen()) throw unreadableImage(path, file.problem());
    if (file.size() > BundledReconditionFirmwareSource::kMaxImageBytes) {
        throw unreadableImage(path, QStringLiteral("it is larger than %1 bytes")
                                        .arg(BundledReconditionFirmwareSource::kMaxImageBytes));
    }
    return file;
}

void requireDigest(const QString& path, const FileDigest& digest, const QString& expected) {
    // Keeps two cases apart: a file that could not be hashed reports its problem, and a wrong
    // digest reports damage.
    if (!digest.hex) throw unreadableImage(path, digest.problem);
    if (*digest.hex != expected) {
        throw ReconditionFirmwareIntegrityException(QStringLiteral("Built-in firmware is damaged: ") + path);
    }
}

}  // namespace

BundledReconditionFirmwareSource::BundledReconditionFirmwareSource(
    const ReconditionCameraSeriesPolicy& policy, AssetResolver resolveAsset)
    : policy_(policy), resolveAsset_(std::move(resolveAsset)) {
    // Tests the member, as the parameter has been moved from.
    if (!resolveAsset_) resolveAsset_ = [](const QString& p) { return FileUtils::resolveAssetPath(p); };
}

// Gives back the candidate as it was passed, not its resolved path, so callers can append to it
// and locate resolves it again. If none exists the last one is returned and the error comes up
// where the folder is read. The list must not be empty, since back() needs an element.
QString BundledReconditionFirmwareSource::firstExistingDirectory(const QStringList& candidates) const {
    for (const QString& c : candidates) {
        if (QFileInfo(resolveAsset_(c)).isDir()) return c;
    }
    return candidates.back();
}

BundledReconditionFirmwareSource::Located BundledReconditionFirmwareSource::locate(
    const QString& folder) const {
    const QString file = FileUtils::getSingleFileInDirectory(resolveAsset_(folder));
    const QString root = resolveAsset_(QLatin1String(ReconditionCameraSeriesPolicy::kFirmwareRoot));
    const QString relative = QDir::cleanPath(QDir(root).relativeFilePath(file));
    const QHash<QString, QString> manifest = readManifest(resolveAsset_(QLatin1String(kManifestPath)));
    // The key is the path below the firmware root: with root "/app/fw", the file
    // "/app/fw/usb/a.img" is looked up as "usb/a.img". A file outside the root and one missing
    // from the manifest both give an empty digest and are refused.
    const QString expected = relative.startsWith(QLatin1String("..")) ? QString() : manifest.value(relative);
    if (expected.isEmpty()) {
        throw ReconditionFirmwareIntegrityException(QStringLiteral("Built-in firmware is damaged: ") + file);
    }
    return {file, expected};
}

QString BundledReconditionFirmwareSource::verifiedSingleFile(const QString& folder) const {
    const Located found = locate(folder);
    RegularFile file = openImage(found.file);
    FileDigest digest;
    digest.hex = file.sha256Hex(kMaxImageBytes);
    if (!digest.hex) digest.problem = file.problem();
    requireDigest(found.file, digest, found.expected);
    return found.file;
}

// Works through the folders one by one and keeps their order, which is the order of the flash
// attempts. The folders are taken by value because the coroutine outlasts the call; it also uses
// this object after each wait, so the source has to outlive the task.
QCoro::Task<QStringList> BundledReconditionFirmwareSource::verifiedSingleFiles(QStringList folders) const {
    QStringList files;
    for (const QString& folder : folders) {
        const Located found = locate(folder);
        auto hashing = sha256HexOffThread(openImage(found.file), kMaxImageBytes);
        const FileDigest digest = co_await std::move(hashing);
        requireDigest(found.file, digest, found.expected);
        files << found.file;
    }
    co_return files;
}

QStringList BundledReconditionFirmwareSource::supportedMcuSubDirs(const QString& productFolder) const {
    const QString resolved = resolveAsset_(productFolder);
    // A missing folder throws, while an existing one without subfolders gives an empty list, which
    // sensorFolders treats as a valid layout.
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

QStringList BundledReconditionFirmwareSource::usbFolders(CameraSeries series) const {
    const QString folder = policy_.bundledUsbFirmwareDirectory(series);
    return {firstExistingDirectory({channelDirectory(folder), folder})};
}

QStringList BundledReconditionFirmwareSource::sensorFolders(const QStringList& mcuOrder,
                                                            const QString& bundledProductName) const {
    const QString base = policy_.bundledSensorFirmwareDirectory(bundledProductName);
    const QString productFolder = firstExistingDirectory({channelDirectory(base), base});
    const QStringList present = supportedMcuSubDirs(productFolder);
    // Without MCU subfolders the product folder itself holds the image and is the one candidate.
    if (present.isEmpty()) return {productFolder};
    // The asked order first (present names only, once each), then the rest in TI, NXP order.
    QStringList order;
    // With TI and NXP present and NXP, NXP asked for, this loop gives NXP and the next one adds
    // TI.
    for (const QString& m : mcuOrder) {
        if (present.contains(m) && !order.contains(m)) order << m;
    }
    for (const QString& m : present) {
        if (!order.contains(m)) order << m;
    }
    QStringList folders;
    for (const QString& m : order) {
        const QString stable = channelDirectory(base) + QLatin1Char('/') + m;
        const QString plain = base + QLatin1Char('/') + m;
        folders << firstExistingDirectory({stable, plain});
    }
    return folders;
}

QStringList BundledReconditionFirmwareSource::preFlashFolders(CameraSeries series) const {
    const QList<PreFlashFirmwareSeed> seeds = policy_.preFlashSeeds(series);
    if (seeds.isEmpty()) {
        throw UnsupportedError(CameraSeriesX::displayLabel(series) +
                               QStringLiteral(" does not require pre-flash sensor firmware"));
    }
    QStringList folders;
    for (const PreFlashFirmwareSeed& seed : seeds) {
        const QString base = policy_.bundledSensorFirmwareDirectory(seed.bundledProductName);
        // A seed without an MCU folder points to the product folder itself. Otherwise the suffix
        // is part of the existence test, so a channel folder that lacks this MCU falls back to the
        // base folder's.
        const QString suffix = seed.mcuSubDir ? QLatin1Char('/') + *seed.mcuSubDir : QString();
        folders << firstExistingDirectory({channelDirectory(base) + suffix, base + suffix});
    }
    return folders;
}

QString BundledReconditionFirmwareSource::usbImgPath(CameraSeries series) const {
    // usbFolders returns exactly one entry, so front() has an element.
    return verifiedSingleFile(usbFolders(series).front());
}

QStringList BundledReconditionFirmwareSource::sensorBinPaths(const QStringList& mcuOrder,
                                                             const QString& bundledProductName) const {
    QStringList paths;
    for (const QString& folder : sensorFolders(mcuOrder, bundledProductName))
        paths << verifiedSingleFile(folder);
    return paths;
}

QStringList BundledReconditionFirmwareSource::preFlashSensorBinPaths(CameraSeries series) const {
    QStringList paths;
    for (const QString& folder : preFlashFolders(series)) paths << verifiedSingleFile(folder);
    return paths;
}

// Errors from choosing the folder also travel through the task: they are thrown at the caller's
// co_await, not at the call as in usbImgPath.
QCoro::Task<QString> BundledReconditionFirmwareSource::resolveUsbImgPath(CameraSeries series) const {
    auto verifying = verifiedSingleFiles(usbFolders(series));
    const QStringList paths = co_await std::move(verifying);
    co_return paths.front();
}

QCoro::Task<QStringList> BundledReconditionFirmwareSource::resolveSensorBinPaths(
    QStringList mcuOrder, QString bundledProductName) const {
    auto verifying = verifiedSingleFiles(sensorFolders(mcuOrder, bundledProductName));
    co_return co_await std::move(verifying);
}

QCoro::Task<QStringList> BundledReconditionFirmwareSource::resolvePreFlashSensorBinPaths(
    CameraSeries series) const {
    auto verifying = verifiedSingleFiles(preFlashFolders(series));
    co_return co_await std::move(verifying);
}

}  // namespace zv
