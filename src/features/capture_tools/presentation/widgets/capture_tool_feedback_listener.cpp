/*
 * Puts the capture and record buttons side by side and turns each capture-tool event into a snack
 * bar. The text is built by a free function from the event alone, while showFeedback picks the
 * colour. The outer controls wrap that row and follow the current workspace surface, showing it on
 * one tab only; hiding them does not remove the event listener.
 */
#include "features/capture_tools/presentation/widgets/capture_tool_feedback_listener.h"

#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/widgets/capture_button.h"
#include "features/capture_tools/presentation/widgets/recording_button.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "presentation/feedback/snackbar_service.h"

namespace zv {

namespace {

// Splits at the last slash: "/media/cam/shot.png" has it at index 10, giving "shot.png" and
// "/media/cam". Without a slash the index is -1, so the whole path is the name and the folder
// stays empty.
QString savedFeedback(const QString& heading, const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = path.mid(slash + 1);
    const QString folder = slash >= 0 ? path.left(slash) : QString();
    return heading + QLatin1Char('\n') + fileName + QStringLiteral("\nSaved to: ") + folder;
}

}  // namespace

QString captureToolFeedbackText(const CaptureToolEvent& event) {
    switch (event.kind) {
        case CaptureToolEvent::Kind::snapshotSaved:
            // With a note the heading drops "successfully" and the note becomes the last line.
            if (event.note) {
                return savedFeedback(QStringLiteral("Snapshot saved!"), event.text) + QLatin1Char('\n') +
                       *event.note;
            }
            return savedFeedback(QStringLiteral("Snapshot saved successfully!"), event.text);
        case CaptureToolEvent::Kind::snapshotFailed:
            return QStringLiteral("Snapshot capture failed!\n") + event.text;
        case CaptureToolEvent::Kind::recordingSaved:
            if (event.note) {
                return savedFeedback(QStringLiteral("Video recording saved!"), event.text) +
                       QLatin1Char('\n') + *event.note;
            }
            return savedFeedback(QStringLiteral("Video recording saved successfully!"), event.text);
        case CaptureToolEvent::Kind::recordingFailed:
            return QStringLiteral("Video recording failed!\n") + event.text;
    }
    // Reached only by a kind outside the cases above. Leaving out a default lets compilers warn
    // when a new kind is not handled.
    return event.text;
}

CaptureToolFeedbackListener::CaptureToolFeedbackListener(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CaptureToolFeedbackListener"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Created without a parent: adding them to the row makes this widget their owner.
    capture_ = new CaptureButton(container);
    recording_ = new RecordingButton(container);
    row->addWidget(capture_);
    row->addSpacing(8);
    row->addWidget(recording_);
    container.read(captureToolEventProvider)
        .listen(this, [this](const std::shared_ptr<const CaptureToolEvent>&,
                             const std::shared_ptr<const CaptureToolEvent>& next) { showFeedback(next); });
}

void CaptureToolFeedbackListener::showFeedback(const std::shared_ptr<const CaptureToolEvent>& event) {
    // The provider's state can be an empty pointer, which has nothing to show.
    if (!event) return;
    // In the window's one snack-bar style.
    const QString text = captureToolFeedbackText(*event);
    // Failure is tested first, so a failed event that carries a note is still shown as an error,
    // not a warning.
    if (event->isFailure()) {
        SnackbarService::showError(this, text, SnackBarBehavior::floating);
    } else if (event->note) {
        SnackbarService::showWarning(this, text, SnackBarBehavior::floating);
    } else {
        SnackbarService::showSuccess(this, text, SnackBarBehavior::floating);
    }
}

CaptureToolsPreviewControls::CaptureToolsPreviewControls(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CaptureToolsPreviewControls"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    listener_ = new CaptureToolFeedbackListener(container);
    layout->addWidget(listener_);
    auto& surface = container.read(currentWorkspaceSurfaceProvider);
    // An empty surface differs from tools as well, so it hides the controls.
    const auto follow = [this](std::optional<WorkspaceSurfaceId> current) {
        if (current != WorkspaceSurfaceId::tools) {
            hide();
        } else if (parentWidget()) {
            // Never shown without a parent: it would open a window of its own.
            show();
        }
    };
    // The listener keeps its own copy of follow, since the local one ends with the constructor.
    surface.listen(this, [follow](const auto&, const auto& next) { follow(next); });
    // Applies the present tab at once. Without a parent on the Tools tab nothing is called, and Qt
    // shows the widget along with the parent it gets later; on another tab the explicit hide keeps
    // it hidden even then.
    follow(surface.state());
}

}  // namespace zv
