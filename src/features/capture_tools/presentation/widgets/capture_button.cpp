/*
 * Builds a round camera button and keeps it in step with two providers, the snapshot state and the
 * tool availability. A change in either runs rebuild, which reads both afresh and sets icon,
 * action and disabled flag together, so they cannot disagree. A press only asks for the snapshot;
 * the hourglass appears once the state says one is being taken.
 */
#include "features/capture_tools/presentation/widgets/capture_button.h"

#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/image_capture_notifier.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

CaptureButton::CaptureButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("CaptureButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ButtonIconActionOptions options;
    options.iconSize = 50;
    options.isCircular = true;
    options.isBackgroundTransparent = true;
    options.useIconColorStates = true;
    button_ = ButtonFactory::createIconActionButton(QStringLiteral("camera"), nullptr, options);
    button_->setObjectName(QStringLiteral("capture-button"));
    CustomHoverTooltipParams tip;
    tip.message = QStringLiteral("Capture snapshot");
    tip.child = button_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    layout->addWidget(new CustomHoverTooltip(std::move(tip)));
    container.read(imageCaptureProvider).listen(this, [this](const auto&, const auto&) { rebuild(); });
    container.read(captureToolAvailabilityProvider).listen(this, [this](const auto&, const auto&) {
        rebuild();
    });
    // The button was created without an action, so this first pass gives it one.
    rebuild();
}

void CaptureButton::rebuild() {
    const auto& snapshot = container_.read(imageCaptureProvider).state();
    // A state without a value counts as not capturing.
    const bool capturing = snapshot.value && snapshot.value->isCapturing;
    const bool allowed = container_.read(captureToolAvailabilityProvider).state().canCaptureSnapshot;
    // Starts from the present parameters, so the size and shape chosen in the constructor are
    // kept.
    ActionButtonParams params = button_->params();
    params.icon = capturing ? QStringLiteral("hourglass_empty") : QStringLiteral("camera");
    // The action holds the container and not this widget, so the container must outlive the
    // button.
    ProviderContainer* c = &container_;
    params.onPressed = allowed && !capturing ? std::function<void()>([c] {
        // Reports through the capture-tool events; the task runs on by itself.
        c->read(imageCaptureProvider).takeSnapshot();
    })
                                             : std::function<void()>();
    // The empty action doubles as the flag: allowed but already capturing gives no action and so a
    // disabled button.
    params.isDisabled = !params.onPressed;
    button_->setParams(std::move(params));
    button_->setAccessibleName(capturing ? QStringLiteral("Capturing snapshot")
                                         : QStringLiteral("Capture snapshot"));
}

}  // namespace zv
