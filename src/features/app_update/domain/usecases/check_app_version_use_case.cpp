/*
 * Stands before the repository's version check: the application version must pass the version rule
 * before the repository is asked, and the repository's answer or exception then goes on to the
 * awaiting caller.
 */
#include "features/app_update/domain/usecases/check_app_version_use_case.h"

#include <qcoro/qcorotask.h>

#include "features/app_update/domain/exceptions/app_update_exceptions.h"
#include "features/app_update/domain/repositories/app_update_repository.h"
#include "features/app_update/domain/utils/app_version_rules.h"

namespace zv {

QString CheckAppVersionParams::toText() const {
    return QStringLiteral("CheckAppVersionParams(currentVersion: ") + currentVersion + QLatin1Char(')');
}

CheckAppVersionUseCase::CheckAppVersionUseCase(AppUpdateRepository& repository, QString appVersion)
    : repository_(repository), appVersion_(std::move(appVersion)) {}

QCoro::Task<AppVersionEntity> CheckAppVersionUseCase::operator()(CheckAppVersionParams params) {
    if (!matchesAppVersionRule(appVersion_)) {
        // Thrown inside a coroutine, so the task keeps the exception and it comes out at the
        // caller's co_await, not at the call itself.
        throw AppUpdateValidationException(QStringLiteral("Invalid version format: ") +
                                           params.currentVersion);
    }
    // Nothing of this use case is touched after the answer: it may be gone by then.
    auto checking = repository_.checkForUpdates(appVersion_);
    co_return co_await std::move(checking);
}

}  // namespace zv
