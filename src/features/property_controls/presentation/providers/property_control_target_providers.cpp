/*
 * Derives two values from three inputs and keeps them current. The control mode and the main
 * camera state are mapped to the current target, and that target is compared with the preview
 * status to tell whether its camera is streaming. Each derived notifier computes once when built,
 * then again on each change of an input, so a mode or camera change travels through the target to
 * the streaming flag. The providers at the end wire this chain through the container.
 */
#include "features/property_controls/presentation/providers/property_control_target_providers.h"

#include "features/property_controls/presentation/providers/property_control_target_mapper.h"

namespace zv {

CurrentPropertyControlTargetNotifier::CurrentPropertyControlTargetNotifier(
    PropertyControlMainCameraNotifier& mainCamera, PropertyControlModeNotifier& mode)
    : StateNotifier<std::optional<CameraPropertyControlTarget>>(std::nullopt),
      mainCamera_(mainCamera),
      mode_(mode) {
    // Replaces the empty target given to the base, so a reader gets the mapped one right after
    // construction.
    recompute();
    mainCamera_.listen(this, [this](const auto&, const auto&) { recompute(); });
    mode_.listen(this, [this](const auto&, const auto&) { recompute(); });
}

// Reads both inputs afresh instead of using the listener's arguments, so one function serves
// either source.
void CurrentPropertyControlTargetNotifier::recompute() {
    setState(PropertyControlTargetMapper::fromMainCameraState(mode_.state(), mainCamera_.state()));
}

bool isPropertyTargetStreaming(const std::optional<CameraPropertyControlTarget>& target,
                               const PropertyPreviewStreamingStatus& preview) {
    // A preview that is live but has not named its camera type matches nothing.
    if (!target || !preview.isStreaming || !preview.targetType) return false;
    if (target->localTarget) {
        return *preview.targetType == CameraType::local &&
               preview.targetId == target->localTarget->devicePath;
    }
    // The port plays no part: host is the address the mapper took from the camera, and the preview
    // id is compared with it alone.
    if (target->bralixTarget) {
        return *preview.targetType == CameraType::bralix && preview.targetId == target->bralixTarget->host;
    }
    return false;
}

PropertyTargetStreamingNotifier::PropertyTargetStreamingNotifier(
    CurrentPropertyControlTargetNotifier& target, PropertyPreviewStreamingStatusNotifier& preview)
    : StateNotifier<bool>(false), target_(target), preview_(preview) {
    recompute();
    target_.listen(this, [this](const auto&, const auto&) { recompute(); });
    preview_.listen(this, [this](const auto&, const auto&) { recompute(); });
}

void PropertyTargetStreamingNotifier::recompute() {
    setState(isPropertyTargetStreaming(target_.state(), preview_.state()));
}

const Provider<PropertyControlModeNotifier> propertyControlModeProvider{
    [](ProviderContainer&) { return std::make_unique<PropertyControlModeNotifier>(); },
    "propertyControlModeProvider"};

const Provider<PropertyControlMainCameraNotifier> propertyControlMainCameraProvider{
    [](ProviderContainer&) { return std::make_unique<PropertyControlMainCameraNotifier>(); },
    "propertyControlMainCameraProvider"};

const Provider<PropertyPreviewStreamingStatusNotifier> propertyPreviewStreamingStatusProvider{
    [](ProviderContainer&) { return std::make_unique<PropertyPreviewStreamingStatusNotifier>(); },
    "propertyPreviewStreamingStatusProvider"};

// The notifier keeps references to what is read here, so both inputs must outlive it.
const Provider<CurrentPropertyControlTargetNotifier> currentPropertyControlTargetProvider{
    [](ProviderContainer& c) {
        return std::make_unique<CurrentPropertyControlTargetNotifier>(
            c.read(propertyControlMainCameraProvider), c.read(propertyControlModeProvider));
    },
    "currentPropertyControlTargetProvider"};

// Reading the target provider, not the mapper, makes the flag follow the same target instance that
// other readers of the container see.
const Provider<PropertyTargetStreamingNotifier> isCurrentPropertyTargetStreamingProvider{
    [](ProviderContainer& c) {
        return std::make_unique<PropertyTargetStreamingNotifier>(
            c.read(currentPropertyControlTargetProvider), c.read(propertyPreviewStreamingStatusProvider));
    },
    "isCurrentPropertyTargetStreamingProvider"};

}  // namespace zv
