#pragma once

#include <optional>

#include "core/errors/app_errors.h"

namespace zv {

// Every failure of the recondition tool. Its text is the message alone, so a phase's failure
// reads as the operator-facing sentence ("No device found").
class ReconditionToolException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

// A scan stage failed; the cause is kept in its text form.
class UsbDeviceScanException : public ReconditionToolException {
public:
    UsbDeviceScanException(QString message, QString cause, std::optional<QString> stackTrace = std::nullopt)
        : ReconditionToolException(std::move(message)),
          cause_(std::move(cause)),
          stackTrace_(std::move(stackTrace)) {}
    const QString& cause() const { return cause_; }
    const std::optional<QString>& stackTrace() const { return stackTrace_; }

private:
    QString cause_;
    std::optional<QString> stackTrace_;
};

// The device is missing, is not the maker's, or cannot do what the operation needs.
class ReconditionDeviceException : public ReconditionToolException {
public:
    using ReconditionToolException::ReconditionToolException;
};

// The camera SDK did not answer as needed.
class ReconditionSdkException : public ReconditionToolException {
public:
    using ReconditionToolException::ReconditionToolException;
};

// The camera SDK answered without a value the operation needs.
class ReconditionSdkDataException : public ReconditionToolException {
public:
    using ReconditionToolException::ReconditionToolException;
};

// A built-in firmware file does not match its recorded digest (or has none recorded).
class ReconditionFirmwareIntegrityException : public ReconditionToolException {
public:
    using ReconditionToolException::ReconditionToolException;
};

// Something other than a usable file stands where the firmware cache keeps an image (a folder, a
// pipe, a link that leads nowhere readable). It is left as it is; the message names it and why.
class ReconditionFirmwareCacheException : public ReconditionToolException {
public:
    using ReconditionToolException::ReconditionToolException;
};

}  // namespace zv
