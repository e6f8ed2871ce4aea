#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/app_update/domain/entities/app_version_entity.h"

namespace zv {

class AppUpdateRepository;

struct CheckAppVersionParams {
    QString currentVersion;
    // "CheckAppVersionParams(currentVersion: 26.08.1)"
    QString toText() const;
};

// Checks the application version against the published one. A version that breaks the version
// rule fails with AppUpdateValidationException before anything is sent.
class CheckAppVersionUseCase {
public:
    // Borrows the repository, which lives as long as the container that made both.
    CheckAppVersionUseCase(AppUpdateRepository& repository, QString appVersion);

    QCoro::Task<AppVersionEntity> operator()(CheckAppVersionParams params);

private:
    AppUpdateRepository& repository_;
    QString appVersion_;
};

// Holds nothing and offers nothing: this build downloads and installs no update.
class DownloadAppUpdateUseCase {
public:
    explicit DownloadAppUpdateUseCase(AppUpdateRepository&) {}
};

}  // namespace zv
