/*
 * Works out which of the template's required files still lack a path and prepares file names and
 * the missing-files text for display.
 */
#include "features/bralix/presentation/state/bralix_model_upload_state.h"

#include <QStringList>

namespace zv {

QList<BralixModelUploadRequiredFile> BralixModelUploadState::missingRequiredFiles() const {
    QList<BralixModelUploadRequiredFile> missing;
    for (const BralixModelUploadRequiredFile& file :
         bralixModelUploadTemplateInfo(modelTemplate).requiredFiles) {
        // The key's presence decides, so an empty path stored under it still counts as chosen.
        if (!selectedFilePaths.contains(file.key)) missing.append(file);
    }
    return missing;
}

std::optional<QString> BralixModelUploadState::selectedFileName(const QString& key) const {
    const auto it = selectedFilePaths.constFind(key);
    if (it == selectedFilePaths.constEnd()) return std::nullopt;
    QString path = *it;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text; a path ending in a
    // slash gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString bralixMissingFilesText(const QList<BralixModelUploadRequiredFile>& missing) {
    QStringList labels;
    for (const BralixModelUploadRequiredFile& file : missing) labels << file.label;
    return QStringLiteral("Missing ") + labels.join(QStringLiteral(", "));
}

}  // namespace zv
