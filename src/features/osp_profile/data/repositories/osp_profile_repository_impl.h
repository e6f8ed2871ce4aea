#pragma once

#include <memory>

#include "features/osp_profile/domain/repositories/osp_profile_repository.h"

namespace zv {

class BralixRemoteDataSource;
class LocalCameraMainSessionStore;
class QuorbelDeviceDatasource;

// A local camera through the camera SDK gateway, always on the main session's handle; a network
// camera through its HTTP flag endpoint. Failures are logged and raised wrapped with the camera's key.
class OspProfileRepositoryImpl final : public OspProfileRepository {
public:
    static inline const QString kLogTag = QStringLiteral("OspProfileRepository");
    static inline const QString kNoSessionMessage =
        QStringLiteral("Active local camera session not found. Please reselect the camera.");

    OspProfileRepositoryImpl(QuorbelDeviceDatasource& gateway, BralixRemoteDataSource& bralix,
                             const LocalCameraMainSessionStore& mainSessions);

    QCoro::Task<ZnOspProfileFlag> getOspProfileFlag(OspProfileCameraContext context) override;
    QCoro::Task<void> setOspProfileFlag(OspProfileCameraContext context, ZnOspProfileFlag flag) override;

private:
    ZnCameraHandle resolveActiveLocalHandle(const OspProfileCameraContext& context) const;

    QuorbelDeviceDatasource& gateway_;
    BralixRemoteDataSource& bralix_;
    const LocalCameraMainSessionStore& mainSessions_;
};

}  // namespace zv
