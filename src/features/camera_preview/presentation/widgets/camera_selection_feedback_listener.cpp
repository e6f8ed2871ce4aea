/*
 * Fills itself with one child widget and watches the camera selection state. Each change the
 * notifier reports reaches onChanged with the states before and after, and an error carrying both
 * a message and details becomes a snack bar.
 */
#include "features/camera_preview/presentation/widgets/camera_selection_feedback_listener.h"

#include <QVBoxLayout>

#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "presentation/feedback/snackbar_service.h"

namespace zv {

CameraSelectionFeedbackListener::CameraSelectionFeedbackListener(ProviderContainer& container, QWidget* child,
                                                                 QWidget* parent)
    : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("camera-selection-feedback-listener"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
    container.read(cameraInformationNotifierProvider)
        .listen(this, [this](const MainCameraState& previous, const MainCameraState& next) {
            onChanged(previous, next);
        });
}

void CameraSelectionFeedbackListener::onChanged(const MainCameraState& previous,
                                                const MainCameraState& next) {
    if (next.status != MainCameraSelectionStatus::error || !next.errorMessage || !next.errorDetails) return;
    // Other fields may change while the same error stands, so an unchanged pair is not shown
    // twice. New details under the same message do show it again, though only the message is
    // displayed.
    if (next.errorMessage == previous.errorMessage && next.errorDetails == previous.errorDetails) return;
    SnackbarService::showError(this, *next.errorMessage);
}

}  // namespace zv
