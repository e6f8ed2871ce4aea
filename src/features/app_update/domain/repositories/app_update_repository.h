#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/app_update/domain/entities/app_version_entity.h"

namespace zv {

class AppUpdateRepository {
public:
    virtual ~AppUpdateRepository() = default;
    // Fails with an AppUpdateException (server or validation).
    virtual QCoro::Task<AppVersionEntity> checkForUpdates(QString currentVersion) = 0;
};

}  // namespace zv
