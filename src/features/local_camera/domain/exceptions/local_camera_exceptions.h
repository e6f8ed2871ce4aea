#pragma once

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// Failures of opening, preparing, health-checking and reading metadata of a local camera. The
// text form of each is its message.
class LocalCameraException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

// Opening or preparing failed for a reason other than the format list.
class CameraInitializationException : public LocalCameraException {
public:
    using LocalCameraException::LocalCameraException;
};

// The camera offers nothing the application can stream.
class CameraFormatPreparationException : public LocalCameraException {
public:
    CameraFormatPreparationException(QString message, QString device, QString name, QString reason)
        : LocalCameraException(std::move(message)),
          device_(std::move(device)),
          name_(std::move(name)),
          reason_(std::move(reason)) {}

    const QString& device() const { return device_; }
    const QString& name() const { return name_; }
    const QString& reason() const { return reason_; }
    // What the camera selection shows as the error details.
    QString diagnosticDetails() const {
        return QStringLiteral("device=") + device_ + QStringLiteral("; name=") + name_ +
               QStringLiteral("; reason=") + reason_;
    }

private:
    QString device_;
    QString name_;
    QString reason_;
};

class CameraFormatUnavailableException : public CameraFormatPreparationException {
public:
    CameraFormatUnavailableException(QString device, QString name)
        : CameraFormatPreparationException(QStringLiteral("No streaming formats were found for the camera."),
                                           std::move(device), std::move(name),
                                           QStringLiteral("ZnGetFormatList returned an empty list")) {}
};

class CameraFormatUnsupportedException : public CameraFormatPreparationException {
public:
    CameraFormatUnsupportedException(QString device, QString name)
        : CameraFormatPreparationException(
              QStringLiteral("No app-supported streaming formats were found for the camera."),
              std::move(device), std::move(name),
              QStringLiteral("ZnGetFormatList returned no app-supported streaming formats")) {}
};

// The camera stopped answering after a format change.
class CameraHealthCheckException : public LocalCameraException {
public:
    using LocalCameraException::LocalCameraException;
};

// The camera's boot data could not be read.
class CameraMetadataException : public LocalCameraException {
public:
    using LocalCameraException::LocalCameraException;
};

}  // namespace zv
