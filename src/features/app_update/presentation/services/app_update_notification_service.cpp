/*
 * Logs that the start-up notice is skipped and hands back a finished task, so a caller awaiting it
 * goes straight on; the widget and the container are not used.
 */
#include "features/app_update/presentation/services/app_update_notification_service.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {
QCoro::Task<> noticeDone() { co_return; }
}  // namespace

QCoro::Task<> AppUpdateNotificationService::showAtStartupIfNeeded(QWidget*, ProviderContainer&) {
    try {
        devLogInfo(QStringLiteral("App update notification skipped: not Windows platform"), kTag);
    } catch (...) {
        devLogError(QStringLiteral("Error showing app update notification at startup: ") +
                        errorText(std::current_exception()),
                    kTag);
    }
    // This function is no coroutine itself, so the task it must return comes from noticeDone.
    return noticeDone();
}

}  // namespace zv
