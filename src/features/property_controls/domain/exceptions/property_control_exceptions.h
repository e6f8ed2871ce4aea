#pragma once

#include <exception>
#include <optional>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// Base of the property errors: a reason fit for the user (also the text shown), the failure it
// wraps and that failure's trace where one was kept. The subclass tells the kind.
class PropertyControlException : public AppError {
public:
    explicit PropertyControlException(QString reason, std::exception_ptr cause = nullptr,
                                      std::optional<QString> stackTrace = std::nullopt)
        : AppError(std::move(reason)), cause_(std::move(cause)), stackTrace_(std::move(stackTrace)) {}

    const QString& reason() const { return message(); }
    const std::exception_ptr& cause() const { return cause_; }
    const std::optional<QString>& stackTrace() const { return stackTrace_; }
    QString toText() const override { return message(); }

private:
    std::exception_ptr cause_;
    std::optional<QString> stackTrace_;
};

// Some properties of a "Default" reset failed.
class PropertyBulkOperationException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// A network-camera request failed.
class PropertyRemoteException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// A camera SDK call failed.
class PropertySdkException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// No usable open local camera.
class PropertySessionException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// The target cannot be used.
class PropertyTargetUnavailableException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// An SDK call took longer than its limit.
class PropertyTimeoutException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// The camera or its path does not offer the operation.
class PropertyUnsupportedException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// A value or record failed a check.
class PropertyValidationException : public PropertyControlException {
public:
    using PropertyControlException::PropertyControlException;
};

// Whether the failure is a property error (any of the classes above).
inline bool isPropertyControlException(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const PropertyControlException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zv
