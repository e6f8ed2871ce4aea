/*
 * Derives from the main camera's state what the profile features need: a context describing the
 * selected camera, and whether that camera streams. Two pure functions do the work, and the
 * notifiers wrap them, computing a first value when built and a new one when a source changes. The
 * context notifier joins camera state and control target. The streaming notifier then joins that
 * context with the preview flag and the stream liveness, so a camera change reaches it through the
 * context.
 */
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"

#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"

namespace zv {

namespace {

// A missing target doesn't prevent a context. The camera can still be shown, but saving its
// settings fails in targetForMode until a target is there.
std::optional<PropertyOperationTarget> operationTargetOf(
    const std::optional<CameraPropertyControlTarget>& target) {
    if (!target) return std::nullopt;
    try {
        return PropertyOperationTarget::fromPropertyTarget(*target);
    } catch (const std::exception&) {
        // A target still being filled in; the context follows once it is complete.
        return std::nullopt;
    }
}

// Builds the context of a local camera. The target is taken by value because it is moved into the
// context at the end.
std::optional<ProfileCameraContext> localContext(const MainCameraState& state,
                                                 std::optional<PropertyOperationTarget> target) {
    if (!state.localCamera) return std::nullopt;
    const PreparedLocalCamera& camera = *state.localCamera;
    ProfileCameraContext context;
    context.id = camera.devicePath();
    context.cameraDisplayName = camera.name();
    // The profile key is the camera's name, while the id is its device path, so a changed path
    // alone leaves the key as it was.
    context.deviceKey = camera.name();
    // Without a selected format currentFormat stays empty, and saving the current settings is then
    // refused.
    if (const auto selected = camera.selectedFormat()) {
        context.currentFormat = ProfileFormatContext::fromLocalFormat(*selected).toCameraProfile();
    }
    for (const LocalCameraFormatEntity& f : camera.formats()) {
        context.supportedFormats.append(ProfileFormatContext::fromLocalFormat(f));
    }
    // The target knows the mode in use. Without one the interface decides: a MIPI CSI-2 camera
    // gets ISP, any other gets UVC.
    if (target) {
        context.controlMode = target->controlMode;
    } else {
        context.controlMode =
            camera.interfaceType() == ZnCameraInterfaceType::mipiCsi2 ? ControlMode::isp : ControlMode::uvc;
    }
    // Must come after the mode has been read above, since the move leaves the target's contents
    // unspecified.
    context.propertyTarget = std::move(target);
    LocalProfileCameraContext local;
    local.devicePath = camera.devicePath();
    local.cameraName = camera.name();
    // The uid is read from the concrete camera class; for any other class it keeps its default.
    if (const auto* usb = dynamic_cast<const UsbLocalCamera*>(&camera)) {
        local.uid = usb->uid();
    } else if (const auto* mipi = dynamic_cast<const MipiLocalCamera*>(&camera)) {
        local.uid = mipi->uid();
    }
    local.supportsEhdr = camera.capabilities().supportsEhdr;
    context.kind = local;
    return context;
}

// Builds the context from the entity's record. Here the id is the IP address and the key the
// device name.
std::optional<ProfileCameraContext> bralixContext(const MainCameraState& state,
                                                  std::optional<PropertyOperationTarget> target) {
    if (!state.bralix) return std::nullopt;
    const BralixEntity& entity = *state.bralix;
    ProfileCameraContext context;
    context.id = entity.ip();
    context.cameraDisplayName = entity.displayName();
    context.deviceKey = entity.deviceName();
    // The selected format is also the only supported one listed; with none selected, both stay
    // empty.
    if (const auto& format = entity.selectedStreamFormat()) {
        const ProfileFormatContext f = ProfileFormatContext::fromBralixFormat(*format);
        context.currentFormat = f.toCameraProfile();
        context.supportedFormats.append(f);
    }
    context.controlMode = ControlMode::isp;
    context.propertyTarget = std::move(target);
    BralixProfileCameraContext bralix;
    bralix.ipAddress = entity.ip();
    bralix.port = entity.port();
    // A reported stream status wins over the entity's own flag: with the flag true but running
    // false, the camera counts as not streaming.
    bralix.isStreaming = entity.streamStatus() ? entity.streamStatus()->running : entity.isStreaming();
    context.kind = bralix;
    return context;
}

}  // namespace

// The status alone is not enough, because the record of the selected type may still be absent; the
// builders then return nothing. Any type other than local goes to bralixContext.
std::optional<ProfileCameraContext> profileCameraContextOf(
    const MainCameraState& state, const std::optional<CameraPropertyControlTarget>& target) {
    if (state.status != MainCameraSelectionStatus::selected || !state.cameraType) return std::nullopt;
    if (*state.cameraType == CameraType::local) return localContext(state, operationTargetOf(target));
    return bralixContext(state, operationTargetOf(target));
}

bool profileStreamingStatusOf(const std::optional<ProfileCameraContext>& context, bool previewStreaming,
                              const MainCameraStreamLiveness& liveness) {
    if (!context) return false;
    const BralixProfileCameraContext* bralix = context->bralix();
    // A local camera needs the preview flag. With the flag false, a network camera that streams by
    // itself still passes and is then judged by liveness.
    if (!previewStreaming && !(bralix && bralix->isStreaming)) return false;
    // Must be the id under which liveness knows the camera: IP address or device path. A context
    // that isn't bralix is taken to be local, as the builders above ensure.
    const QString id = bralix ? bralix->ipAddress : context->local()->devicePath;
    return liveness.isLiveFor(MainCameraStreamIdentity{context->cameraType(), id});
}

// The base class is initialized before the reference members, so the first value is computed from
// the parameters.
CurrentProfileCameraContextNotifier::CurrentProfileCameraContextNotifier(
    StateNotifier<MainCameraState>& mainCamera,
    StateNotifier<std::optional<CameraPropertyControlTarget>>& target)
    : StateNotifier(profileCameraContextOf(mainCamera.state(), target.state())),
      mainCamera_(mainCamera),
      target_(target) {
    // Either source can change alone, so recompute ignores the values handed to the listener and
    // reads both states afresh.
    mainCamera_.listen(this, [this](const auto&, const auto&) { recompute(); });
    target_.listen(this, [this](const auto&, const auto&) { recompute(); });
}

void CurrentProfileCameraContextNotifier::recompute() {
    setState(profileCameraContextOf(mainCamera_.state(), target_.state()));
}

// Copies only the flag out of the richer status, so the combined notifier can work with any bool
// source.
ProfilePreviewStreamingStatusNotifier::ProfilePreviewStreamingStatusNotifier(
    StateNotifier<PropertyPreviewStreamingStatus>& previewStatus)
    : StateNotifier<bool>(previewStatus.state().isStreaming) {
    previewStatus.listen(this, [this](const auto&, const PropertyPreviewStreamingStatus& next) {
        setState(next.isStreaming);
    });
}

CurrentProfileStreamingStatusNotifier::CurrentProfileStreamingStatusNotifier(
    StateNotifier<std::optional<ProfileCameraContext>>& context, StateNotifier<bool>& previewStreaming,
    StateNotifier<MainCameraStreamLiveness>& liveness)
    : StateNotifier<bool>(
          profileStreamingStatusOf(context.state(), previewStreaming.state(), liveness.state())),
      context_(context),
      previewStreaming_(previewStreaming),
      liveness_(liveness) {
    context_.listen(this, [this](const auto&, const auto&) { recompute(); });
    previewStreaming_.listen(this, [this](const auto&, const auto&) { recompute(); });
    liveness_.listen(this, [this](const auto&, const auto&) { recompute(); });
}

// Uses the latest state of all three sources, whichever of them caused the call.
void CurrentProfileStreamingStatusNotifier::recompute() {
    setState(profileStreamingStatusOf(context_.state(), previewStreaming_.state(), liveness_.state()));
}

const Provider<CurrentProfileCameraContextNotifier> currentProfileCameraContextProvider{
    [](ProviderContainer& c) {
        return std::make_unique<CurrentProfileCameraContextNotifier>(
            c.read(cameraInformationNotifierProvider), c.read(currentPropertyControlTargetProvider));
    },
    "currentProfileCameraContextProvider"};

const Provider<ProfilePreviewStreamingStatusNotifier> profilePreviewStreamingStatusProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ProfilePreviewStreamingStatusNotifier>(
            c.read(propertyPreviewStreamingStatusProvider));
    },
    "profilePreviewStreamingStatusProvider"};

// Takes the context and the preview flag from the two providers above; only liveness comes
// straight from the main camera.
const Provider<CurrentProfileStreamingStatusNotifier> currentProfileStreamingStatusProvider{
    [](ProviderContainer& c) {
        return std::make_unique<CurrentProfileStreamingStatusNotifier>(
            c.read(currentProfileCameraContextProvider), c.read(profilePreviewStreamingStatusProvider),
            c.read(mainCameraStreamLivenessProvider));
    },
    "currentProfileStreamingStatusProvider"};

}  // namespace zv
