/*
 * Turns capture-tool events from two sources into activity log entries. The constructor listens to
 * the notifier that holds the latest snapshot or recording outcome, and to the event bus, from
 * which it takes only the start of a recording. Outcomes go through onEvent, which picks wording
 * and severity by kind, while a start is recorded directly in its handler. Entries about a file
 * name it in the message and its folder in the details.
 */
#include "features/capture_tools/presentation/providers/capture_tools_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/domain/entities/capture_tool_event.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"

namespace zv {

QString captureToolsLogFileName(const QString& path) {
    QString normalised = path;
    // Both separators are unified on a copy, so "C:\media\a.png" is searched as "C:/media/a.png"
    // and gives "a.png".
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normalised.lastIndexOf(QLatin1Char('/'));
    // A trailing separator would leave an empty name, so "/media/" is returned whole and in its
    // original spelling.
    if (slash < 0 || slash == normalised.size() - 1) return path;
    return normalised.mid(slash + 1);
}

std::optional<QString> captureToolsLogFolderDetails(const QString& path) {
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normalised.lastIndexOf(QLatin1Char('/'));
    // Position 0 is refused too, because "/a.png" has nothing before its slash and would read
    // "Saved to .". For "/media/a.png" the slash is at 6 and the text is "Saved to /media.".
    if (slash <= 0) return std::nullopt;
    return QStringLiteral("Saved to ") + normalised.left(slash) + QLatin1Char('.');
}

CaptureToolsUserEventLogBridge::CaptureToolsUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(captureToolEventProvider)
        .listen(this, [this](const std::shared_ptr<const CaptureToolEvent>&,
                             const std::shared_ptr<const CaptureToolEvent>& next) {
            // The notifier starts out with a null event, so the pointer is tested before it is
            // followed.
            if (next) onEvent(*next);
        });
    // The subscription ends with this bridge.
    container.read(eventBusProvider)
        .on<CaptureToolActivityEvent>(this, [this](const std::shared_ptr<const CaptureToolActivityEvent>& e) {
            // The subscription is to the general activity event, so other kinds can arrive here as
            // well; the cast yields null for them and they are left alone.
            const auto* started = dynamic_cast<const CaptureToolRecordingStartedEvent*>(e.get());
            if (!started) return;
            log_.record(QStringLiteral("Recording ") + captureToolsLogFileName(started->outputPath()) +
                            QLatin1Char('.'),
                        UserEventLogSeverity::info, source, QStringLiteral("Recording started"),
                        captureToolsLogFolderDetails(started->outputPath()), started->timestamp());
        });
}

void CaptureToolsUserEventLogBridge::onEvent(const CaptureToolEvent& event) {
    switch (event.kind) {
        case CaptureToolEvent::Kind::snapshotSaved: {
            std::optional<QString> details = captureToolsLogFolderDetails(event.text);
            // A note is appended to the folder text after a space, or stands alone when the path
            // gives no folder. It also raises the entry from info to warning, although the
            // snapshot was saved.
            if (event.note) details = details ? *details + QLatin1Char(' ') + *event.note : *event.note;
            log_.record(
                QStringLiteral("Snapshot ") + captureToolsLogFileName(event.text) + QStringLiteral(" saved."),
                event.note ? UserEventLogSeverity::warning : UserEventLogSeverity::info, source,
                QStringLiteral("Snapshot saved"), details);
            break;
        }
        case CaptureToolEvent::Kind::snapshotFailed:
            // For the two failure kinds the event's text is an error message and not a path, so it
            // goes into the details as a reason and no file is named.
            log_.record(QStringLiteral("Snapshot could not be captured."), UserEventLogSeverity::warning,
                        source, QStringLiteral("Snapshot failed"), compactUserEventReason(event.text));
            break;
        case CaptureToolEvent::Kind::recordingSaved:
            log_.record(QStringLiteral("Recording ") + captureToolsLogFileName(event.text) +
                            QStringLiteral(" saved."),
                        UserEventLogSeverity::info, source, QStringLiteral("Recording saved"),
                        captureToolsLogFolderDetails(event.text));
            break;
        case CaptureToolEvent::Kind::recordingFailed:
            log_.record(QStringLiteral("Video recording did not complete."), UserEventLogSeverity::warning,
                        source, QStringLiteral("Recording failed"), compactUserEventReason(event.text));
            break;
    }
}

}  // namespace zv
