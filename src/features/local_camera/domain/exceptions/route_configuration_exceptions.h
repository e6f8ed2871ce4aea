#pragma once

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// A route file could not be activated; the text form is the message.
class RouteConfigurationException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

// What SetYamlRoutesUseCase throws.
class RouteConfigurationPersistenceException : public RouteConfigurationException {
public:
    using RouteConfigurationException::RouteConfigurationException;
};

}  // namespace zv
