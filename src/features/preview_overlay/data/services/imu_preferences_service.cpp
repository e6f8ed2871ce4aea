/*
 * Calls the injected source and keeps the address of the store it returns, which is what turns
 * isInitialized() true; a std::exception from the source is logged and leaves the pointer
 * unchanged.
 */
#include "features/preview_overlay/data/services/imu_preferences_service.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

QCoro::Task<> ImuPreferencesService::initialize() {
    const QString tag = QStringLiteral("ImuPreferencesService");
    try {
        store_ = &storeSource_();
        devLogInfo(QStringLiteral("IMU preferences service initialized"), tag);
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Failed to initialize IMU preferences service: ") + errorText(e), tag);
    }
    co_return;
}

}  // namespace zv
