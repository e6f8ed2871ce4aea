#pragma once

#include <QMap>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_built_model_package.h"
#include "features/bralix/domain/entities/bralix_model_upload_template.h"

namespace zv {

// Builds the ZIP package a Bralix camera accepts for a new AI model.
class BralixModelPackageService {
public:
    virtual ~BralixModelPackageService() = default;

    // selectedFilePaths maps a required file's key to the path the user chose. Fails with the
    // state error "<label> is required" for a missing or blank path, with the file system's
    // failure otherwise; after a failure no temporary folder is left behind.
    virtual QCoro::Task<BralixBuiltModelPackage> build(QMap<QString, QString> selectedFilePaths,
                                                       BralixModelUploadTemplate modelTemplate) = 0;
};

}  // namespace zv
