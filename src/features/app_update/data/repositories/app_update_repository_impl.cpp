/*
 * Runs the version check through the remote data source and gives callers the plain entity or an
 * AppUpdateException. Failures are caught first and translated afterwards, each new exception
 * carrying the original one.
 */
#include "features/app_update/data/repositories/app_update_repository_impl.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/errors/exceptions.h"
#include "features/app_update/data/datasources/app_update_remote_data_source.h"
#include "features/app_update/domain/exceptions/app_update_exceptions.h"

namespace zv {

namespace {

// The order of the handlers matters: AppVersionCheckException derives from ServerException, so
// placed after it the reason would be lost. An AppUpdateException passes through unchanged, which
// avoids wrapping it twice.
[[noreturn]] void rethrowAsAppUpdateException(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppUpdateException&) {
        throw;
    } catch (const AppVersionCheckException& e) {
        throw AppUpdateServerException(e.message(), failure, e.reason());
    } catch (const ServerException& e) {
        throw AppUpdateServerException(e.message(), failure);
    } catch (const ValidationException& e) {
        throw AppUpdateValidationException(e.message(), failure);
    } catch (...) {
        throw AppUpdateServerException(QStringLiteral("Failed to check for updates: ") + errorText(failure),
                                       failure);
    }
}

}  // namespace

QCoro::Task<AppVersionEntity> AppUpdateRepositoryImpl::checkForUpdates(QString currentVersion) {
    std::exception_ptr failure;
    AppVersionEntity entity;
    // Nothing of this repository is touched after the answer: it may be gone by then.
    try {
        auto checking = remote_.checkLatestVersion(currentVersion);
        // toEntity copies the base part, so the result holds nothing of the data layer's model.
        entity = (co_await std::move(checking)).toEntity();
    } catch (...) {
        failure = std::current_exception();
    }
    // Works on locals only, so it holds even when the repository was destroyed during the wait.
    if (failure) rethrowAsAppUpdateException(failure);
    co_return entity;
}

}  // namespace zv
