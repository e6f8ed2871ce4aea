#pragma once

#include <memory>

#include "features/os_profile/domain/repositories/profile_activation_repository.h"

namespace zv {

class BralixRemoteDataSource;
class LocalCameraMainSessionStore;
class QuorbelDeviceDatasource;
class SdkResultHandler;

// Local cameras through the camera SDK gateway, network cameras through their profile endpoints.
// A local camera's handle is the lent one, else the main session's when the device path matches,
// else a temporary one that is always closed and released before the call ends. An activation reads
// the profile's values back through the same handle or endpoints before it ends.
class ProfileActivationRepositoryImpl final : public ProfileActivationRepository {
public:
    static inline const QString kLogTag = QStringLiteral("ProfileActivationRepository");
    // An on-sensor profile text is refused before decoding beyond these.
    static constexpr qsizetype kMaxOspProfileBytes = 1024 * 1024;
    static constexpr int kMaxOspProfileDepth = 32;

    // The read-back after an activation goes through readBackLimits, the property road's own limits.
    ProfileActivationRepositoryImpl(QuorbelDeviceDatasource& gateway, BralixRemoteDataSource& bralix,
                                    const LocalCameraMainSessionStore& mainSessions,
                                    const SdkResultHandler& readBackLimits);

    QCoro::Task<UntakenProfileProperties> activateProfile(
        std::shared_ptr<const CameraIdentity> camera, CompleteProfile profile,
        std::optional<ProfileLocalSessionContext> localSession) override;
    QCoro::Task<CompleteProfile> loadOspProfile(
        std::shared_ptr<const CameraIdentity> camera,
        std::optional<ProfileLocalSessionContext> localSession) override;
    QCoro::Task<void> saveOspProfile(ProfileCameraContext context) override;

    // The complete profile of a local camera's on-sensor profile text: FormatException when it is too
    // large, too deep or no JSON, PlainException when it is no complete profile.
    static CompleteProfile parseOspProfileText(const QString& text, const QString& cameraName);

private:
    QuorbelDeviceDatasource& gateway_;
    BralixRemoteDataSource& bralix_;
    const LocalCameraMainSessionStore& mainSessions_;
    const SdkResultHandler& readBackLimits_;
};

}  // namespace zv
