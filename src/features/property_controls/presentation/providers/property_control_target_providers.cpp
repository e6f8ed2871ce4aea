#include "features/property_controls/presentation/providers/property_control_target_providers.h"

#include "features/property_controls/presentation/providers/property_control_target_mapper.h"

namespace zv {

CurrentPropertyControlTargetNotifier::CurrentPropertyControlTargetNotifier(
    std::shared_ptr<PropertyControlMainCameraNotifier> mainCamera,
    std::shared_ptr<PropertyControlModeNotifier> mode)
    : StateNotifier<std::optional<CameraPropertyControlTarget>>(std::nullopt),
      mainCamera_(std::move(mainCamera)),
      mode_(std::move(mode)) {
    recompute();
    mainCamera_->listen(this, [this](const auto&, const auto&) { recompute(); });
    mode_->listen(this, [this](const auto&, const auto&) { recompute(); });
}

void CurrentPropertyControlTargetNotifier::recompute() {
    setState(PropertyControlTargetMapper::fromMainCameraState(mode_->state(), mainCamera_->state()));
}

bool isPropertyTargetStreaming(const std::optional<CameraPropertyControlTarget>& target,
                               const PropertyPreviewStreamingStatus& preview) {
    if (!target || !preview.isStreaming || !preview.targetType) return false;
    if (target->localTarget) {
        return *preview.targetType == CameraType::local &&
               preview.targetId == target->localTarget->devicePath;
    }
    if (target->bralixTarget) {
        return *preview.targetType == CameraType::bralix && preview.targetId == target->bralixTarget->host;
    }
    return false;
}

PropertyTargetStreamingNotifier::PropertyTargetStreamingNotifier(
    std::shared_ptr<CurrentPropertyControlTargetNotifier> target,
    std::shared_ptr<PropertyPreviewStreamingStatusNotifier> preview)
    : StateNotifier<bool>(false), target_(std::move(target)), preview_(std::move(preview)) {
    recompute();
    target_->listen(this, [this](const auto&, const auto&) { recompute(); });
    preview_->listen(this, [this](const auto&, const auto&) { recompute(); });
}

void PropertyTargetStreamingNotifier::recompute() {
    setState(isPropertyTargetStreaming(target_->state(), preview_->state()));
}

const Provider<PropertyControlModeNotifier> propertyControlModeProvider{
    [](ProviderContainer&) { return std::make_shared<PropertyControlModeNotifier>(); },
    "propertyControlModeProvider"};

const Provider<PropertyControlMainCameraNotifier> propertyControlMainCameraProvider{
    [](ProviderContainer&) { return std::make_shared<PropertyControlMainCameraNotifier>(); },
    "propertyControlMainCameraProvider"};

const Provider<PropertyPreviewStreamingStatusNotifier> propertyPreviewStreamingStatusProvider{
    [](ProviderContainer&) { return std::make_shared<PropertyPreviewStreamingStatusNotifier>(); },
    "propertyPreviewStreamingStatusProvider"};

const Provider<CurrentPropertyControlTargetNotifier> currentPropertyControlTargetProvider{
    [](ProviderContainer& c) {
        return std::make_shared<CurrentPropertyControlTargetNotifier>(
            c.readShared(propertyControlMainCameraProvider), c.readShared(propertyControlModeProvider));
    },
    "currentPropertyControlTargetProvider"};

const Provider<PropertyTargetStreamingNotifier> isCurrentPropertyTargetStreamingProvider{
    [](ProviderContainer& c) {
        return std::make_shared<PropertyTargetStreamingNotifier>(
            c.readShared(currentPropertyControlTargetProvider),
            c.readShared(propertyPreviewStreamingStatusProvider));
    },
    "isCurrentPropertyTargetStreamingProvider"};

}  // namespace zv
