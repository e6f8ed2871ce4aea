/*
 * Wraps the child in a layout without margins, so it takes the whole widget, and listens to the
 * preview's events. Each new event is matched by its type to a snack bar, which is given this
 * widget.
 */
#include "features/camera_preview/presentation/widgets/camera_preview_feedback_listener.h"

#include <QVBoxLayout>

#include "features/camera_preview/presentation/providers/camera_preview_event_notifier.h"
#include "presentation/feedback/snackbar_service.h"

namespace zv {

CameraPreviewFeedbackListener::CameraPreviewFeedbackListener(ProviderContainer& container, QWidget* child,
                                                             QWidget* parent)
    : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("camera-preview-feedback-listener"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
    container.read(cameraPreviewEventProvider)
        .listen(this, [this](const std::optional<CameraPreviewEvent>&,
                             const std::optional<CameraPreviewEvent>& next) {
            // The state is optional: an empty value carries no event and shows nothing.
            if (!next) return;
            // An event that is neither of these two types passes without a message.
            if (const auto* ok = std::get_if<CameraPreviewStreamingSucceeded>(&*next)) {
                SnackbarService::showSuccess(this, ok->message);
            } else if (const auto* failed = std::get_if<CameraPreviewStreamingFailed>(&*next)) {
                SnackbarService::showError(this, failed->message);
            }
        });
}

}  // namespace zv
