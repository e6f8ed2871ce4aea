/*
 * Runs build, size check, upload and cleanup in that order. A build failure leaves at once, since
 * there is no package to clean up yet. From then on any exception is held until cleanup has run,
 * and only then thrown on, so both outcomes share one cleanup call.
 */
#include "features/bralix/domain/usecases/upload_bralix_model_bundle_usecase.h"

#include <exception>
#include <optional>

#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/services/http_client.h"
#include "features/bralix/domain/entities/bralix_built_model_package.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/services/bralix_model_package_service.h"

namespace zv {

namespace {

const QString kTooLargeText = QStringLiteral("Model package is larger than the camera's limit of 256 MiB");

// The camera's own refusal of a package too large, when that is what the failure holds.
std::optional<QString> refusedAsTooLarge(const std::exception_ptr& failure) {
    // The exception types are told apart by rethrowing, first the failure and then its cause. Only
    // a BralixException caused by an HttpException with status 413 yields a text; anything else,
    // including a failure without a cause, yields nullopt.
    try {
        std::rethrow_exception(failure);
    } catch (const BralixException& e) {
        if (!e.cause()) return std::nullopt;
        try {
            std::rethrow_exception(e.cause());
        } catch (const HttpException& http) {
            if (http.statusCode() == 413) return http.message();
        } catch (...) {
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

UploadBralixModelBundleUseCase::UploadBralixModelBundleUseCase(BralixRepository& repository,
                                                               BralixModelPackageService& packages)
    : repository_(repository), packages_(packages) {}

QCoro::Task<BralixModelRecord> UploadBralixModelBundleUseCase::operator()(
    QString ip, int port, QMap<QString, QString> selectedFilePaths,
    BralixModelUploadTemplate modelTemplate) const {
    BralixRepository* const repository = &repository_;
    BralixModelPackageService* const packages = &packages_;
    // A build failure has already removed its own folder.
    auto building = packages->build(selectedFilePaths, modelTemplate);
    const BralixBuiltModelPackage package = co_await std::move(building);

    std::optional<BralixModelRecord> stored;
    std::exception_ptr failure;
    try {
        const QString path = package.path;
        // A package exactly at the limit still goes out. The throw lands in the handler below, so
        // the cleanup runs for it too; having no cause, it keeps its own text.
        if (QFileInfo(path).size() > kBralixMaxModelPackageBytes) throw BralixAiModelException(kTooLargeText);
        auto upload = repository->uploadAiModelPackage(ip, port, path);
        stored = co_await std::move(upload);
    } catch (...) {
        // The original failure is passed along as the cause of the new exception, so the HTTP
        // details are not lost.
        failure = std::current_exception();
        if (const std::optional<QString> said = refusedAsTooLarge(failure)) {
            failure = std::make_exception_ptr(BralixAiModelException(
                QStringLiteral("The camera refused the model package as too large: ") + *said, failure));
        }
    }
    if (package.cleanup) package.cleanup();
    if (failure) std::rethrow_exception(failure);
    // Reaching this line means no failure was held, so the upload finished and stored has a value.
    co_return *stored;
}

}  // namespace zv
