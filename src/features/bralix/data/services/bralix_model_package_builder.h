#pragma once

#include <nlohmann/json_fwd.hpp>

#include "features/bralix/domain/services/bralix_model_package_service.h"

namespace zv {

// The package's manifest.json for a template: schema, name, target, task, format, adapter, model,
// then what each required file's role adds, in template order.
nlohmann::ordered_json buildManifest(BralixModelUploadTemplate modelTemplate);

// Writes "<template id>.zip" into a private temporary folder named "bralix_model_package_XXXXXX":
// manifest.json first, then each required file under its archive name, every entry Deflate, mode
// 0644, stamped now. Files are streamed in on a worker thread. Stateless.
class BralixModelPackageBuilder final : public BralixModelPackageService {
public:
    QCoro::Task<BralixBuiltModelPackage> build(QMap<QString, QString> selectedFilePaths,
                                               BralixModelUploadTemplate modelTemplate) override;
};

}  // namespace zv
