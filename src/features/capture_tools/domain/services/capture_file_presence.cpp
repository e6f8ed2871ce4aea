/*
 * Words the reason why a finished capture file is not at its path, and deletes the description of
 * a lost snapshot.
 */
#include "features/capture_tools/domain/services/capture_file_presence.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace zv {

std::optional<QString> missingCaptureFileReason(const QString& path, const QString& doing) {
    const QFileInfo file(path);
    if (file.isFile()) return std::nullopt;
    const QString folder = file.absolutePath();
    const QString when = QStringLiteral(" while it was ") + doing + QLatin1Char('.');
    // The folder is tested first, since its loss already explains the missing file.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("its folder ") + folder + QStringLiteral(" was deleted") + when;
    return file.fileName() + QStringLiteral(" was deleted or moved from ") + folder + when;
}

void removeLostSnapshotDescription(const std::optional<QString>& descriptionPath) {
    // The result is ignored: a description that is already gone is no failure.
    if (descriptionPath) ::unlink(QFile::encodeName(*descriptionPath).constData());
}

}  // namespace zv
