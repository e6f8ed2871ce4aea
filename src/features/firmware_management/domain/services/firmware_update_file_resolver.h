#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"

class QTemporaryDir;

namespace zv {

class FirmwareFolderOwnerLock;
class FirmwarePrivateFolder;

// The private download folders of one resolver that are still in use. An update cut off at the
// program's exit may never end by itself (the camera SDK keeps a flash running): removeAll() takes
// its folder, and the image in it, away at once, and the update keeps nothing of it later.
class FirmwarePrivateFolders {
public:
    FirmwarePrivateFolders() = default;
    FirmwarePrivateFolders(const FirmwarePrivateFolders&) = delete;
    FirmwarePrivateFolders& operator=(const FirmwarePrivateFolders&) = delete;

    // Removes every folder still in use with what it holds; answers how many there were.
    int removeAll();
    int count() const { return static_cast<int>(live_.size()); }

private:
    friend class FirmwarePrivateFolder;
    QList<FirmwarePrivateFolder*> live_;
};

// A private (0700, unguessable) folder for one download, listed with its resolver's folders while it
// lives; it goes with everything in it when it ends, or earlier when abandoned. Its owner lock tells
// another running copy of the program that the folder is in use.
class FirmwarePrivateFolder {
public:
    // shared: the list belongs to the resolver, which may go before an update cut off at the exit.
    FirmwarePrivateFolder(std::shared_ptr<FirmwarePrivateFolders> list, const QString& templatePath);
    ~FirmwarePrivateFolder();
    FirmwarePrivateFolder(const FirmwarePrivateFolder&) = delete;
    FirmwarePrivateFolder& operator=(const FirmwarePrivateFolder&) = delete;

    bool isValid() const;
    QString errorString() const;
    QString path() const;
    // Removed before its update ended: nothing in it is kept.
    bool isAbandoned() const { return abandoned_; }
    void abandon();

private:
    std::shared_ptr<FirmwarePrivateFolders> list_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Declared after the folder: let go before the folder is removed.
    std::unique_ptr<FirmwareFolderOwnerLock> owner_;
    bool abandoned_ = false;
};

// The file one update flashes, always in a private folder of its own until the update is over. A
// downloaded artifact sits there so that updates fetching files of the same name never flash each
// other's file; then it moves up into the download folder under its name. A picked file is copied
// there from the descriptor it was checked through, so that what the camera gets is what was
// checked, whatever takes the picked path's place meanwhile; the copy goes with its folder.
class FirmwareResolvedFile {
public:
    enum class Kept { asDownload, never };

    // A file in its private folder: a download is kept as finalPath when released (unless the folder
    // was abandoned meanwhile); a copy is not (finalPath then names where it was copied from).
    FirmwareResolvedFile(QString path, QString finalPath,
                         std::unique_ptr<FirmwarePrivateFolder> privateFolder, Kept kept = Kept::asDownload);
    ~FirmwareResolvedFile();
    FirmwareResolvedFile(const FirmwareResolvedFile&) = delete;
    FirmwareResolvedFile& operator=(const FirmwareResolvedFile&) = delete;

    const QString& path() const { return path_; }
    // Where the file stays after the update.
    const QString& finalPath() const { return finalPath_; }
    // Moves a download up into the download folder, replacing a file of that name; a copy just goes.
    // Once.
    void keep();

private:
    QString path_;
    QString finalPath_;
    std::unique_ptr<FirmwarePrivateFolder> privateFolder_;
    Kept kept_;
};

class FirmwareUpdateFileResolver {
public:
    using FirmwareFilePath = std::function<QString(const QString& fileName)>;

    // Borrows the repository: it lives for the run.
    FirmwareUpdateFileResolver(FirmwareRepository& repository, FirmwareFilePath firmwareFilePath)
        : repository_(repository),
          firmwareFilePath_(std::move(firmwareFilePath)),
          folders_(std::make_shared<FirmwarePrivateFolders>()) {}

    // Exactly one source; a local file must exist; the extension must fit the kind (".img" for
    // uvc, ".bin" for sensor). An artifact is downloaded (cancel ends it) and verified first. A local
    // file is opened without waiting, refused unless it is a regular file of at most
    // kMaxLocalImageBytes, and copied off the UI thread into a private folder: the camera is given
    // that copy, never the picked path a second time.
    QCoro::Task<std::shared_ptr<FirmwareResolvedFile>> resolve(
        std::optional<FirmwareArtifact> artifact, FirmwareKind kind, std::optional<QString> localFile,
        FirmwareDownloadProgress progress = {}, std::shared_ptr<const CancelToken> cancel = nullptr) const;

    // As large as a catalogue artifact may be.
    static constexpr qint64 kMaxLocalImageBytes = kMaxFirmwareImageBytes;

    static void validateExtension(const QString& path, FirmwareKind kind);

    // The private folders of this resolver's downloads still in use (one per update that downloads,
    // from its download's start until its flash is over).
    FirmwarePrivateFolders& privateFolders() const { return *folders_; }

private:
    FirmwareRepository& repository_;
    FirmwareFilePath firmwareFilePath_;
    // shared: each private folder unlists itself from it, also after the resolver went.
    std::shared_ptr<FirmwarePrivateFolders> folders_;
};

// Removes what ended runs left in the download folder: the private folders of their downloads
// (".update-*", ".firmware-download-*") directly inside it, with what they hold. A folder whose owner
// lock a running program holds (another copy of the program sharing the home folder, downloading or
// flashing) is left alone. Only real folders of those names are removed; no link is followed (a link
// of such a name, or a download folder that is a link, is left alone). Answers how many folders were
// removed.
int removeFirmwarePrivateFolderLeftovers(const QString& downloadFolder);

}  // namespace zv
