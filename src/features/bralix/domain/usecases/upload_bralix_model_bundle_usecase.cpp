#include "features/bralix/domain/usecases/upload_bralix_model_bundle_usecase.h"

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/services/bralix_model_package_service.h"

namespace zv {

UploadBralixModelBundleUseCase::UploadBralixModelBundleUseCase(
    std::shared_ptr<BralixRepository> repository, std::shared_ptr<BralixModelPackageService> packages)
    : repository_(std::move(repository)), packages_(std::move(packages)) {}

QCoro::Task<BralixModelRecord> UploadBralixModelBundleUseCase::operator()(
    QString ip, int port, QMap<QString, QString> selectedFilePaths,
    BralixModelUploadTemplate modelTemplate) const {
    const std::shared_ptr<BralixRepository> repository = repository_;
    const std::shared_ptr<BralixModelPackageService> packages = packages_;
    // A build failure has already removed its own folder.
    auto building = packages->build(selectedFilePaths, modelTemplate);
    const BralixBuiltModelPackage package = co_await std::move(building);

    std::optional<BralixModelRecord> stored;
    std::exception_ptr failure;
    try {
        const QString path = package.path;
        auto upload = repository->uploadAiModelPackage(ip, port, path);
        stored = co_await std::move(upload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (package.cleanup) package.cleanup();
    if (failure) std::rethrow_exception(failure);
    co_return *stored;
}

}  // namespace zv
