#pragma once

#include "features/app_update/domain/repositories/app_update_repository.h"

namespace zv {

class AppUpdateRemoteDataSource;

// Turns the data layer's failures into AppUpdateExceptions that carry them.
class AppUpdateRepositoryImpl final : public AppUpdateRepository {
public:
    // Borrows the data source, which lives as long as the container that made both.
    explicit AppUpdateRepositoryImpl(AppUpdateRemoteDataSource& remote) : remote_(remote) {}

    QCoro::Task<AppVersionEntity> checkForUpdates(QString currentVersion) override;

private:
    AppUpdateRemoteDataSource& remote_;
};

}  // namespace zv
