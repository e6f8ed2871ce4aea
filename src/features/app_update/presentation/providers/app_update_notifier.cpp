/*
 * Keeps the result of the version check as a state others can watch. Construction and each change
 * of the refresh counter lead to check, which marks the state as loading and starts runCheck under
 * a new generation number. That coroutine awaits the use case, turns an exception into text and
 * writes the final state.
 */
#include "features/app_update/presentation/providers/app_update_notifier.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {

// What About shows after "failed": an application error's own message, without its type name.
QString failureReason(const std::exception_ptr& error) {
    // An exception_ptr cannot be looked into directly; rethrowing lets the handlers choose by
    // type.
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.message();
    } catch (...) {
        return errorText(error);
    }
}

}  // namespace

RefreshableAppVersionNotifier::RefreshableAppVersionNotifier(CheckAppVersionUseCase& checkAppVersion,
                                                             AppVersionRefreshNotifier& refresh,
                                                             QString appVersion)
    : StateNotifier(RefreshableAppVersionState{}),
      checkAppVersion_(checkAppVersion),
      appVersion_(std::move(appVersion)) {
    refresh.listen(this, [this](const int&, const int&) { check(); });
    check();
}

void RefreshableAppVersionNotifier::check() {
    // The earlier value and message stay readable while the new check runs.
    setState(RefreshableAppVersionState{true, state().value, state().errorMessage});
    // The first check carries 1. If the counter changes while it waits, the second carries 2, and
    // the first answer then finds 2 in generation_ and is dropped.
    auto running = runCheck(QPointer<RefreshableAppVersionNotifier>(this), &checkAppVersion_, appVersion_,
                            ++generation_);
    // Letting go of a QCoro task does not cancel it: the coroutine runs on to its end.
    Q_UNUSED(running);
}

QCoro::Task<> RefreshableAppVersionNotifier::runCheck(QPointer<RefreshableAppVersionNotifier> self,
                                                      CheckAppVersionUseCase* useCase, QString appVersion,
                                                      quint64 generation) {
    std::optional<AppVersionEntity> entity;
    std::optional<QString> failure;
    try {
        const CheckAppVersionParams params{appVersion};
        // The use case is touched only here, before the first suspension, so the wait does not
        // depend on the pointer.
        auto checking = (*useCase)(params);
        entity = co_await std::move(checking);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        devLogError(QStringLiteral("Error checking app version"),
                    QStringLiteral("RefreshableAppVersionProvider"), errorText(error));
        failure = failureReason(error);
    }
    // Logged here, once per result, not each time the entity is asked.
    if (entity) devLogInfo(entity->comparisonLogLine());
    // The container ends this notifier before the use case; a newer check's answer wins.
    if (!self || self->generation_ != generation) co_return;
    // After a failure entity is empty, so this also clears the value of an earlier check.
    self->setState(RefreshableAppVersionState{false, entity, entity ? std::nullopt : failure});
}

}  // namespace zv
