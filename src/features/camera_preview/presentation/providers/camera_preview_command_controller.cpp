/*
 * Runs a play or stop command on the main preview port and reports the outcome as an event. Both
 * buttons share one coroutine, which differs by the start flag and by the prefix put before an
 * exception's text. The services are looked up in the container when the button is pressed and
 * handed over as plain pointers, so the coroutine does not use the controller after that.
 */
#include "features/camera_preview/presentation/providers/camera_preview_command_controller.h"

#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_event_notifier.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"

namespace zv {

namespace {

// Whole-run services, borrowed.
struct PreviewCommandRun {
    CameraPreviewNotifier* preview;
    MainPreviewCommandPort* port;
    CameraPreviewEventNotifier* events;
};

PreviewCommandRun previewCommandRun(ProviderContainer& c) {
    return {&c.read(cameraPreviewNotifierProvider), &c.read(mainPreviewCommandPortProvider),
            &c.read(cameraPreviewEventProvider)};
}

// The arguments are taken by value because the coroutine outlives the call that made them;
// references to the callers' temporaries would dangle after the first suspension.
QCoro::Task<void> executeStreamingCommand(PreviewCommandRun run, bool start, QString errorPrefix) {
    if (!run.preview->state().target) co_return;
    std::exception_ptr error;
    try {
        // Creating the task is inside the try as well, so an exception thrown before anything is
        // awaited is reported like a later one.
        QCoro::Task<PreviewCommandResult> command = start ? run.port->start() : run.port->stop();
        const PreviewCommandResult result = co_await std::move(command);
        // An ignored command matches neither branch and ends without an event. A reported failure
        // passes on its own message, without the prefix.
        if (const auto* succeeded = std::get_if<PreviewCommandSucceeded>(&result)) {
            run.events->streamingSucceeded(succeeded->message);
        } else if (const auto* failed = std::get_if<PreviewCommandFailed>(&result)) {
            run.events->streamingFailed(failed->message);
        }
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // Reached only after an exception. An error text of "timeout" on a start gives "Error starting
    // streaming: timeout".
    run.events->streamingFailed(errorPrefix + QStringLiteral(": ") + errorText(error));
}

}  // namespace

QCoro::Task<void> CameraPreviewCommandController::startStreaming() {
    return executeStreamingCommand(previewCommandRun(container_), true,
                                   QStringLiteral("Error starting streaming"));
}

QCoro::Task<void> CameraPreviewCommandController::stopStreaming() {
    return executeStreamingCommand(previewCommandRun(container_), false,
                                   QStringLiteral("Error stopping streaming"));
}

}  // namespace zv
