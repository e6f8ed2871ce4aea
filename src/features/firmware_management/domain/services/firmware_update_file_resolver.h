#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"

class QTemporaryDir;

namespace zv {

// The file one update flashes. A downloaded artifact sits in a private folder of its own until the
// update is over, so that updates fetching files of the same name never flash each other's file;
// then it moves up into the download folder under its name.
class FirmwareResolvedFile {
public:
    // A local file, flashed where it is.
    explicit FirmwareResolvedFile(QString path);
    // A download in its private folder, kept as finalPath when released.
    FirmwareResolvedFile(QString path, QString finalPath, std::unique_ptr<QTemporaryDir> privateFolder);
    ~FirmwareResolvedFile();
    FirmwareResolvedFile(const FirmwareResolvedFile&) = delete;
    FirmwareResolvedFile& operator=(const FirmwareResolvedFile&) = delete;

    const QString& path() const { return path_; }
    // Where the file stays after the update.
    const QString& finalPath() const { return finalPath_; }
    // Moves a download up into the download folder, replacing a file of that name. Once.
    void keep();

private:
    QString path_;
    QString finalPath_;
    std::unique_ptr<QTemporaryDir> privateFolder_;
};

class FirmwareUpdateFileResolver {
public:
    using FirmwareFilePath = std::function<QString(const QString& fileName)>;

    // Borrows the repository: it lives for the run.
    FirmwareUpdateFileResolver(FirmwareRepository& repository, FirmwareFilePath firmwareFilePath)
        : repository_(repository), firmwareFilePath_(std::move(firmwareFilePath)) {}

    // Exactly one source; a local file must exist; the extension must fit the kind (".img" for
    // uvc, ".bin" for sensor). An artifact is downloaded (cancel ends it) and verified first.
    QCoro::Task<std::shared_ptr<FirmwareResolvedFile>> resolve(
        std::optional<FirmwareArtifact> artifact, FirmwareKind kind, std::optional<QString> localFile,
        FirmwareDownloadProgress progress = {}, std::shared_ptr<const CancelToken> cancel = nullptr) const;

    static void validateExtension(const QString& path, FirmwareKind kind);

private:
    FirmwareRepository& repository_;
    FirmwareFilePath firmwareFilePath_;
};

}  // namespace zv
