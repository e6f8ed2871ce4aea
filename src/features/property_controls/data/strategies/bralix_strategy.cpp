/*
 * Reads and writes camera image settings over the network through BralixRemoteDataSource. A
 * property operation checks the identifier, takes the camera's host and port from the target, maps
 * the identifier to a setting name and awaits the data source; the live readings need only the
 * host and port. What fails inside a try block is kept in a local and sent through convertFailure
 * once the handler has ended. The checks before the try block throw their own errors, which skip
 * that conversion. Since the operations are coroutines, either kind of error reaches the caller
 * when it awaits the task.
 */
#include "features/property_controls/data/strategies/bralix_strategy.h"

#include <qcoro/qcorotask.h>

#include "core/errors/exceptions.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"
#include "features/property_controls/data/mappers/bralix_property_mapper.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

namespace {

const QString kBralixStrategyTag = QStringLiteral("BralixStrategy");

}  // namespace

// The target is moved into the strategy, while the data source is only referenced and must outlive
// it.
BralixStrategy::BralixStrategy(PropertyOperationTarget target, BralixRemoteDataSource& dataSource)
    : target_(std::move(target)), dataSource_(dataSource) {}

void BralixStrategy::validatePropertyId(const PropertyIdentifier& id) const {
    if (!id.isIsp())
        throw PropertyUnsupportedException(QStringLiteral("Bralix cameras only support ISP properties"));
}

// Returns a copy, which each operation keeps as a local in its coroutine frame, so host and port
// stay alive while the request is suspended.
BralixPropertyTarget BralixStrategy::endpoint() const {
    if (!target_.bralixTarget) {
        throw PropertyTargetUnavailableException(
            QStringLiteral("Bralix property target %1 is missing endpoint data.").arg(target_.cameraId));
    }
    return *target_.bralixTarget;
}

// Rethrows the stored exception so that the catch clauses can sort it by type. The pointer must
// not be null, which is why each caller tests it first.
std::exception_ptr BralixStrategy::convertFailure(const std::exception_ptr& failure, const QString& context) {
    try {
        std::rethrow_exception(failure);
    } catch (const PropertyControlException&) {
        // Property errors keep their type and text, so an unsupported setting is not reported as a
        // remote failure.
        return failure;
    } catch (const ValidationException& e) {
        // The message is carried over without the context, and the first failure is attached as
        // the cause. This branch writes no log line.
        return std::make_exception_ptr(PropertyValidationException(e.message(), failure));
    } catch (...) {
        // With the context "Failed to get property value" and an error text of "timed out", both
        // the log line and the exception read "Failed to get property value: timed out".
        const QString reason = context + QStringLiteral(": ") + errorText(failure);
        devLogWarning(reason, kBralixStrategyTag);
        return std::make_exception_ptr(PropertyRemoteException(reason, failure));
    }
}

// The strategy lives in the frame of the repository call that awaits it, so members stay valid
// across the awaits below.
QCoro::Task<PropertyValue> BralixStrategy::getPropertyValue(PropertyIdentifier id) {
    validatePropertyId(id);
    const BralixPropertyTarget camera = endpoint();
    const QString setting = BralixPropertyMapper::toSettingName(id.isp());
    PropertyValue value;
    // Stays null on success, so it also serves as the flag that decides between rethrowing and
    // returning the value.
    std::exception_ptr failure;
    try {
        devLogInfo(QStringLiteral("Getting property value: ") + setting, kBralixStrategyTag);
        auto read = dataSource_.getIspSetting(camera.host, camera.port, setting);
        const IspSettingDto dto = co_await std::move(read);
        // A reply without the auto flag counts as manual, the same as one where the flag is false.
        value =
            PropertyValue{dto.value, dto.isAuto.value_or(false) ? PropertyMode::auto_ : PropertyMode::manual};
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(convertFailure(failure, QStringLiteral("Failed to get property value")));
    co_return value;
}

QCoro::Task<PropertyRange> BralixStrategy::getPropertyRange(PropertyIdentifier id) {
    validatePropertyId(id);
    const BralixPropertyTarget camera = endpoint();
    const QString setting = BralixPropertyMapper::toSettingName(id.isp());
    PropertyRange range;
    std::exception_ptr failure;
    try {
        devLogInfo(QStringLiteral("Getting property range: ") + setting, kBralixStrategyTag);
        auto read = dataSource_.getIspSettingRange(camera.host, camera.port, setting);
        const IspSettingRangeDto dto = co_await std::move(read);
        // Tested before the limits, so an unsupported setting gets its own error even when its
        // limits are absent too.
        if (!dto.supported) {
            throw PropertyUnsupportedException(
                QStringLiteral("Bralix property %1 is not supported").arg(dto.name));
        }
        // The four fields are dereferenced just below, so a single absent one has to stop here. A
        // reply with min 0, max 100 and step 1 but no default value is rejected.
        if (!dto.min || !dto.max || !dto.step || !dto.defaultValue) {
            throw FormatException(QStringLiteral("Invalid ISP range response for ") + dto.name);
        }
        range = PropertyRange{*dto.min, *dto.max, *dto.step, *dto.defaultValue};
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(convertFailure(failure, QStringLiteral("Failed to get property range")));
    co_return range;
}

// The mode flag has no name here because it is ignored; only the value is sent.
QCoro::Task<void> BralixStrategy::setPropertyValue(PropertyIdentifier id, int value, std::optional<int>) {
    validatePropertyId(id);
    const BralixPropertyTarget camera = endpoint();
    const QString setting = BralixPropertyMapper::toSettingName(id.isp());
    std::exception_ptr failure;
    try {
        devLogInfo(QStringLiteral("Setting property value: %1 = %2").arg(setting).arg(value),
                   kBralixStrategyTag);
        auto written = dataSource_.updateIspSetting(camera.host, camera.port, setting, value);
        const IspSettingDto dto = co_await std::move(written);
        // The camera's answer is the proof that the write took effect. Writing 40 and getting 38
        // back throws "Value mismatch: expected 40, got 38", which convertFailure turns into a
        // PropertyValidationException with the same text. The check follows the write, so the
        // camera may already hold the other value when the caller sees the error.
        if (dto.value != value) {
            throw ValidationException(
                QStringLiteral("Value mismatch: expected %1, got %2").arg(value).arg(dto.value));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(convertFailure(failure, QStringLiteral("Failed to set property value")));
}

// There is no identifier to validate, so a target without endpoint data is the one failure raised
// ahead of the try block.
QCoro::Task<int> BralixStrategy::getCurrentExposure() {
    const BralixPropertyTarget camera = endpoint();
    int reading = 0;
    std::exception_ptr failure;
    try {
        auto read = dataSource_.getCurrentExposure(camera.host, camera.port);
        reading = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(convertFailure(failure, QStringLiteral("Failed to get current exposure")));
    co_return reading;
}

QCoro::Task<int> BralixStrategy::getCurrentGain() {
    const BralixPropertyTarget camera = endpoint();
    int reading = 0;
    std::exception_ptr failure;
    try {
        // Works like getCurrentExposure, with its own context text in case of failure.
        auto read = dataSource_.getCurrentGain(camera.host, camera.port);
        reading = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(convertFailure(failure, QStringLiteral("Failed to get current gain")));
    co_return reading;
}

}  // namespace zv
