/*
 * Turns link-margin activity events from the event bus into entries of the user activity log. The
 * constructor subscribes, and from then on record() picks wording, severity and title by the
 * concrete type of the event. Entries carry the time of the event itself, not of the logging. The
 * started, completed and failed texts end with a mark when the run was simulated.
 */
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_activity_events.h"

namespace zv {

namespace {
// Simulated runs must never read as measurements.
QString simulatedMark(bool isTestMode) { return isTestMode ? QStringLiteral(" (simulated)") : QString(); }
}  // namespace

// The log is looked up once and kept as a reference, so it has to outlive this bridge.
GmslMarginUserEventLogBridge::GmslMarginUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(eventBusProvider)
        .on<GmslMarginActivityEvent>(
            this, [this](const std::shared_ptr<const GmslMarginActivityEvent>& e) { record(*e); });
}

QString GmslMarginUserEventLogBridge::cameraCountLabel(int count) {
    return QString::number(count) + QStringLiteral(" camera") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

// The first matching type wins and an event gives at most one entry. A type without a branch here
// leaves no trace in the log, so a new event needs its own.
void GmslMarginUserEventLogBridge::record(const GmslMarginActivityEvent& event) {
    if (const auto* started = dynamic_cast<const GmslMarginActivityStartedEvent*>(&event)) {
        const QString runs = started->iteration == 1 ? QStringLiteral(" run") : QStringLiteral(" runs");
        // Three cameras with five simulated runs read "Testing 3 cameras with 5 runs.
        // (simulated)". The mark brings its own leading space, so it follows the full stop
        // directly.
        log_.record(QStringLiteral("Testing ") + cameraCountLabel(started->cameraCount) +
                        QStringLiteral(" with ") + QString::number(started->iteration) + runs +
                        QLatin1Char('.') + simulatedMark(started->isTestMode),
                    UserEventLogSeverity::info, source, QStringLiteral("GMSL link margin test started"),
                    std::nullopt, event.timestamp());
        return;
    }
    if (const auto* completed = dynamic_cast<const GmslMarginActivityCompletedEvent*>(&event)) {
        // One failed camera is enough to turn the entry into a warning: "4 cameras tested: 3
        // passed, 1 failed." The error severity is kept for a batch that did not complete.
        const bool clean = completed->failedCount == 0;
        log_.record(cameraCountLabel(completed->cameraCount) + QStringLiteral(" tested: ") +
                        QString::number(completed->passedCount) + QStringLiteral(" passed, ") +
                        QString::number(completed->failedCount) + QStringLiteral(" failed.") +
                        simulatedMark(completed->isTestMode),
                    clean ? UserEventLogSeverity::info : UserEventLogSeverity::warning, source,
                    clean ? QStringLiteral("GMSL link margin test completed")
                          : QStringLiteral("GMSL link margin completed with failures"),
                    std::nullopt, event.timestamp());
        return;
    }
    if (const auto* failed = dynamic_cast<const GmslMarginActivityFailedEvent*>(&event)) {
        // The reason is handed over as a separate argument and not put into the sentence, where
        // the started and completed entries pass none.
        log_.record(cameraCountLabel(failed->cameraCount) + QStringLiteral(" did not complete. ") +
                        QString::number(failed->passedCount) + QStringLiteral(" passed before failure.") +
                        simulatedMark(failed->isTestMode),
                    UserEventLogSeverity::error, source, QStringLiteral("GMSL link margin test failed"),
                    compactUserEventReason(failed->reason), event.timestamp());
        return;
    }
    // A rejected test never ran, so its entry has neither counts nor a simulated mark, only the
    // reason.
    if (const auto* rejected = dynamic_cast<const GmslMarginActivityRejectedEvent*>(&event)) {
        log_.record(QStringLiteral("The selected GMSL link margin test could not start."),
                    UserEventLogSeverity::warning, source,
                    QStringLiteral("GMSL link margin test not started"),
                    compactUserEventReason(rejected->reason), event.timestamp());
    }
}

}  // namespace zv
