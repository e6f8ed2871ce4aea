#pragma once

#include <QMap>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_model_record.h"
#include "features/bralix/domain/entities/bralix_model_upload_template.h"

namespace zv {

class BralixModelPackageService;
class BralixRepository;

// Builds a model package from the chosen files, posts it to the camera and removes the package's
// temporary folder whatever the upload's outcome. A package past the camera's limit is refused
// before anything is sent, and a camera's 413 answer is told as such; other failures pass through
// unchanged.
class UploadBralixModelBundleUseCase {
public:
    UploadBralixModelBundleUseCase(BralixRepository& repository, BralixModelPackageService& packages);

    // The camera's record of the stored model.
    QCoro::Task<BralixModelRecord> operator()(QString ip, int port, QMap<QString, QString> selectedFilePaths,
                                              BralixModelUploadTemplate modelTemplate) const;

private:
    BralixRepository& repository_;
    BralixModelPackageService& packages_;
};

}  // namespace zv
