#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QString>

#include "features/bralix/domain/entities/bralix_model_upload_template.h"

namespace zv {

// One camera's guided upload: the chosen template, the files chosen for it, whether the upload
// runs and the last message for the user.
struct BralixModelUploadState {
    BralixModelUploadTemplate modelTemplate = BralixModelUploadTemplate::mobilenetV1Classification;
    // Required file key -> the chosen path.
    QMap<QString, QString> selectedFilePaths{};
    bool isUploading = false;
    std::optional<QString> message{};

    // The template's required files without a chosen path, in template order.
    QList<BralixModelUploadRequiredFile> missingRequiredFiles() const;
    // The chosen file's name for the key ("C:\models\net.tflite" gives "net.tflite"); none when
    // nothing was chosen.
    std::optional<QString> selectedFileName(const QString& key) const;

    friend bool operator==(const BralixModelUploadState&, const BralixModelUploadState&) = default;
};

// "Missing Model .tflite, Labels .txt"
QString bralixMissingFilesText(const QList<BralixModelUploadRequiredFile>& missing);

}  // namespace zv
