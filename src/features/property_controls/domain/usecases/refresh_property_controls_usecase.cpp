/*
 * Re-reads the whole property set of a connected camera and returns how many reads succeeded. The
 * values themselves are not returned: GetPropertyUseCase publishes each one and reports its
 * property errors, so this code only counts and logs. One failed property does not stop the
 * others, and read failures do not reach the caller as exceptions.
 */
#include "features/property_controls/domain/usecases/refresh_property_controls_usecase.h"

#include <exception>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/property_controls/domain/entities/property_operation_target.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/property_control_property_set_resolver.h"
#include "features/property_controls/domain/usecases/get_property_usecase.h"
#include "features/property_controls/domain/usecases/property_failure_reporting.h"

namespace zv {

namespace {

const QString kRefreshControlsTag = QStringLiteral("RefreshPropertyControlsUseCase");

bool isUnsupported(const std::exception_ptr& failure) {
    // asPropertyError gives nullptr for other failures, and dynamic_cast of a null pointer is
    // null, so those count as not unsupported.
    return dynamic_cast<const PropertyUnsupportedException*>(asPropertyError(failure)) != nullptr;
}

// The get use case outlives every refresh.
QCoro::Task<int> refreshAll(const GetPropertyUseCase* getProperty,
                            CameraPropertyControlTarget controlTarget) {
    // Returns before any read or log entry, so 0 can mean that nothing was tried as well as that
    // every read failed.
    if (!controlTarget.isConnected || !controlTarget.supportsControls) co_return 0;
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    const ControlMode mode = controlTarget.isUvcMode ? ControlMode::uvc : ControlMode::isp;
    // The reference may be held across the awaits below because the resolver returns static lists.
    const std::vector<PropertyIdentifier>& ids =
        PropertyControlPropertySetResolver::propertiesFor(controlTarget.capabilities, mode);
    if (ids.empty()) co_return 0;

    // Every read starts here; they run side by side while the loop below waits for each in turn.
    std::vector<QCoro::Task<Property>> reads;
    reads.reserve(ids.size());
    for (const PropertyIdentifier& id : ids) reads.push_back((*getProperty)(id, target));

    int successCount = 0;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        std::exception_ptr failure;
        try {
            auto read = std::move(reads[i]);
            // The returned property is dropped on purpose, as listeners already have it from the
            // event. A failed read throws here and skips the count.
            co_await std::move(read);
            ++successCount;
        } catch (...) {
            // Kept per read, so a failure is logged with its own property's name and the loop goes
            // on.
            failure = std::current_exception();
        }
        if (!failure) continue;
        LogData data{{QStringLiteral("cameraId"), target.cameraId},
                     {QStringLiteral("error"), errorText(failure)}};
        // A property the camera does not support is logged without a trace; for other failures a
        // missing trace becomes an empty string.
        if (!isUnsupported(failure))
            data.emplace_back(QStringLiteral("stackTrace"), failureTrace(failure).value_or(QString()));
        devLogWarning(QStringLiteral("Failed to refresh property ") + ids[i].name(), kRefreshControlsTag,
                      data);
    }
    // Logged even when reads failed: with 26 properties and 2 failures it shows 24 of 26, and 24
    // is returned.
    devLogInfo(QStringLiteral("Refreshed property controls"), kRefreshControlsTag,
               LogData{{QStringLiteral("cameraId"), target.cameraId},
                       {QStringLiteral("successCount"), successCount},
                       {QStringLiteral("totalCount"), static_cast<int>(ids.size())}});
    co_return successCount;
}

}  // namespace

RefreshPropertyControlsUseCase::RefreshPropertyControlsUseCase(const GetPropertyUseCase& getProperty)
    : getProperty_(getProperty) {}

QCoro::Task<int> RefreshPropertyControlsUseCase::operator()(CameraPropertyControlTarget target) const {
    // The coroutine gets a pointer to the get use case and its own copy of the target, so it does
    // not depend on this object while it runs.
    return refreshAll(&getProperty_, std::move(target));
}

}  // namespace zv
