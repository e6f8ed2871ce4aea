#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// A data-layer exception. It has no text form of its own (it prints as "Instance of '<Type>'");
// code that shows or wraps one reads message().
class DataException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override {
        return QStringLiteral("Instance of '") + typeName() + QStringLiteral("'");
    }
    virtual QString typeName() const = 0;
};

// A failed request to a web service.
class ServerException : public DataException {
public:
    using DataException::DataException;
    QString typeName() const override { return QStringLiteral("ServerException"); }
};

// A value a device or peer did not accept as written.
class ValidationException : public DataException {
public:
    using DataException::DataException;
    QString typeName() const override { return QStringLiteral("ValidationException"); }
};

// Reading or writing the host profile store failed.
class ProfileException : public DataException {
public:
    using DataException::DataException;
    QString typeName() const override { return QStringLiteral("ProfileException"); }
};

}  // namespace zv
