/*
 * Derives the on-sensor profile context from the main camera, its property target, the preview
 * status and the stream liveness. The derivation is a plain function of those four values; the
 * notifier runs it once at construction and again whenever one of them reports a change. Shared
 * fields come from the host profile context, after which the local and the bralix branch fill in
 * their own kind.
 */
#include "features/osp_profile/presentation/providers/osp_profile_camera_context_provider.h"

#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"

namespace zv {

namespace {

// Copies the fields common to both camera kinds. supportsOsp, isStreaming and kind are left for
// the caller to set.
OspProfileCameraContext ospBaseOf(const ProfileCameraContext& profile) {
    OspProfileCameraContext context;
    context.id = profile.id;
    context.cameraDisplayName = profile.cameraDisplayName;
    context.deviceKey = profile.deviceKey;
    context.currentFormat = profile.currentFormat;
    context.supportedFormats = profile.supportedFormats;
    context.propertyTarget = profile.propertyTarget;
    return context;
}

}  // namespace

std::optional<OspProfileCameraContext> ospProfileCameraContextOf(
    const MainCameraState& state, const std::optional<CameraPropertyControlTarget>& target,
    bool previewStreaming, const MainCameraStreamLiveness& liveness) {
    if (state.status != MainCameraSelectionStatus::selected || !state.cameraType) return std::nullopt;
    // A local camera without a session has no context; the local branch below depends on this when
    // it reads state.session->id.
    if (*state.cameraType == CameraType::local && !state.session) return std::nullopt;
    // The host profile camera carries the fields both views share.
    const std::optional<ProfileCameraContext> profile = profileCameraContextOf(state, target);
    if (!profile) return std::nullopt;
    OspProfileCameraContext context = ospBaseOf(*profile);
    if (const LocalProfileCameraContext* local = profile->local()) {
        context.supportsOsp = true;
        // The preview flag alone is not enough: the liveness must also hold for this very device
        // path, so a preview running for another camera does not count.
        context.isStreaming = previewStreaming && liveness.isLiveFor(MainCameraStreamIdentity{
                                                      CameraType::local, local->devicePath});
        LocalOspProfileCameraContext osp;
        osp.devicePath = local->devicePath;
        osp.sessionId = state.session->id;
        osp.controlMode = profile->controlMode;
        osp.cameraName = local->cameraName;
        osp.uid = local->uid;
        // nonEmptyUid stays unset for a missing and for an empty uid alike, while uid keeps the
        // difference.
        if (local->uid && !local->uid->isEmpty()) osp.nonEmptyUid = local->uid;
        osp.supportsEhdr = local->supportsEhdr;
        context.kind = osp;
        return context;
    }
    // Reached when the profile is not local, and relies on the state holding a bralix entity in
    // that case.
    const BralixEntity& entity = *state.bralix;
    // A reported stream status takes precedence over isStreaming(): a status with running false
    // gives false, even if isStreaming() answers true.
    const bool ownStream = entity.streamStatus() ? entity.streamStatus()->running : entity.isStreaming();
    context.supportsOsp = entity.initialized();
    // Unlike a local camera, this kind also counts as streaming through its own stream without a
    // preview. Liveness for its address is required in both cases.
    context.isStreaming = (previewStreaming || ownStream) &&
                          liveness.isLiveFor(MainCameraStreamIdentity{CameraType::bralix, entity.ip()});
    context.kind = BralixOspProfileCameraContext{entity.ip(), entity.port(), entity.selectedStreamFormat()};
    return context;
}

// The first state is computed from the constructor's parameters because the base class is
// initialized before the reference members are bound.
CurrentOspProfileCameraContextNotifier::CurrentOspProfileCameraContextNotifier(
    StateNotifier<MainCameraState>& mainCamera,
    StateNotifier<std::optional<CameraPropertyControlTarget>>& target, StateNotifier<bool>& previewStreaming,
    StateNotifier<MainCameraStreamLiveness>& liveness)
    : StateNotifier(ospProfileCameraContextOf(mainCamera.state(), target.state(), previewStreaming.state(),
                                              liveness.state())),
      mainCamera_(mainCamera),
      target_(target),
      previewStreaming_(previewStreaming),
      liveness_(liveness) {
    mainCamera_.listen(this, [this](const auto&, const auto&) { recompute(); });
    target_.listen(this, [this](const auto&, const auto&) { recompute(); });
    previewStreaming_.listen(this, [this](const auto&, const auto&) { recompute(); });
    liveness_.listen(this, [this](const auto&, const auto&) { recompute(); });
}

// Reads all four sources afresh, so it does not matter which of them changed or what values the
// listener was handed.
void CurrentOspProfileCameraContextNotifier::recompute() {
    setState(ospProfileCameraContextOf(mainCamera_.state(), target_.state(), previewStreaming_.state(),
                                       liveness_.state()));
}

const Provider<CurrentOspProfileCameraContextNotifier> currentOspProfileCameraContextProvider{
    [](ProviderContainer& c) {
        return std::make_unique<CurrentOspProfileCameraContextNotifier>(
            c.read(cameraInformationNotifierProvider), c.read(currentPropertyControlTargetProvider),
            c.read(profilePreviewStreamingStatusProvider), c.read(mainCameraStreamLivenessProvider));
    },
    "currentOspProfileCameraContextProvider"};

}  // namespace zv
