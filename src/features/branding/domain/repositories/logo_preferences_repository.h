#pragma once

#include <qcoro/qcorotask.h>

#include "features/branding/domain/entities/logo_configuration.h"

namespace zv {

class LogoPreferencesRepository {
public:
    virtual ~LogoPreferencesRepository() = default;
    virtual QCoro::Task<LogoConfiguration> load() = 0;
    // Fails without leaving part of the configuration stored.
    virtual QCoro::Task<> save(LogoConfiguration configuration) = 0;
};

}  // namespace zv
