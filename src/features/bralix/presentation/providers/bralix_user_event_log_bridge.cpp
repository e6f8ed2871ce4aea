/*
 * Turns changes of the Bralix state into activity-log lines by comparing the state before a
 * replacement with the one after it. The bridge listens to the Bralix notifier, and each
 * notification runs the comparison and hands the resulting records to the log in order. The
 * comparison keeps no memory of its own: a line depends on just the two states given, so it can be
 * called without a bridge or a container. The helpers append to one shared list, which makes their
 * call order the order of the lines.
 */
#include "features/bralix/presentation/providers/bralix_user_event_log_bridge.h"

#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/state/bralix_state.h"

namespace zv {

namespace {

// "1920 x 1080 @ 30 fps"
QString bralixLogFormatLabel(const BralixStreamFormat& format) {
    return format.resolutionString() + QStringLiteral(" @ ") + QString::number(format.framerate) +
           QStringLiteral(" fps");
}

BralixUserEventLogRecord bralixInfo(const QString& title, const QString& message,
                                    std::optional<QString> details = std::nullopt) {
    return {UserEventLogSeverity::info, title, message, std::move(details)};
}

void appendDiscoveryRecord(const BralixState& previous, const BralixState& next,
                           QList<BralixUserEventLogRecord>& out) {
    // Only the step from discovering to not discovering counts. A device list replaced while the
    // flag stays false, as with a background result, writes nothing.
    if (!previous.isDiscovering || next.isDiscovering) return;
    // An error of nothing but spaces counts as no error and leads to the completed line below.
    if (next.error && !next.error->trimmed().isEmpty()) {
        out << BralixUserEventLogRecord{UserEventLogSeverity::warning,
                                        QStringLiteral("Bralix discovery failed"),
                                        QStringLiteral("No Bralix discovery result could be loaded."),
                                        compactUserEventReason(next.error)};
        return;
    }
    // The plural follows the count: 1 gives "1 Bralix device found.", 0 gives "0 Bralix devices
    // found."
    const qsizetype count = next.discoveredDevices.size();
    out << bralixInfo(QStringLiteral("Bralix discovery completed"),
                      QString::number(count) + QStringLiteral(" Bralix device") +
                          (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" found."));
}

void appendReadyRecord(const BralixState& previous, const BralixState& next,
                       QList<BralixUserEventLogRecord>& out) {
    if (!next.selectedDeviceIp) return;
    const BralixDeviceStates::Entry now = next.deviceStates.value(*next.selectedDeviceIp);
    if (!now || now->isLoading || !now->device.isConnected()) return;
    // The earlier entry is looked up under the address selected now, not the one selected then.
    // Switching back to a camera that was already connected therefore writes no second ready line,
    // while a camera without an earlier entry can get its first.
    const BralixDeviceStates::Entry before = previous.deviceStates.value(*next.selectedDeviceIp);
    if (before && before->device.isConnected()) return;
    out << bralixInfo(QStringLiteral("Bralix selected"),
                      now->device.displayName() + QStringLiteral(" is ready."),
                      QStringLiteral("Encoder configuration is loaded."));
}

// Compares two entries of the same camera. The stream, format and codec checks are independent, so
// one replacement can write several lines; the AI model part comes last because it returns early.
void appendDeviceRecords(const BralixDeviceState& before, const BralixDeviceState& now,
                         QList<BralixUserEventLogRecord>& out) {
    const BralixEntity& was = before.device;
    const BralixEntity& is = now.device;
    const QString name = is.displayName();

    if (!was.isStreaming() && is.isStreaming()) {
        const QString message = is.selectedStreamFormat()
                                    ? name + QStringLiteral(" streaming at ") +
                                          bralixLogFormatLabel(*is.selectedStreamFormat()) +
                                          QStringLiteral(".")
                                    : name + QStringLiteral(" is streaming.");
        out << bralixInfo(QStringLiteral("Bralix stream started"), message);
    } else if (was.isStreaming() && !is.isStreaming()) {
        out << bralixInfo(QStringLiteral("Bralix stream stopped"),
                          name + QStringLiteral(" stopped streaming."));
    }

    // Requiring a connection on both sides keeps the format and codec that arrive with a new
    // connection from being logged as changes. The checks below also need a value on both sides,
    // so a first choice or a lost one stays silent.
    const bool bothConnected = was.isConnected() && is.isConnected();
    if (bothConnected && was.selectedStreamFormat() && is.selectedStreamFormat() &&
        *was.selectedStreamFormat() != *is.selectedStreamFormat()) {
        out << bralixInfo(QStringLiteral("Bralix format changed"),
                          name + QStringLiteral(" set to ") +
                              bralixLogFormatLabel(*is.selectedStreamFormat()) + QStringLiteral("."));
    }
    if (bothConnected && was.selectedCodec() && is.selectedCodec() &&
        *was.selectedCodec() != *is.selectedCodec()) {
        out << bralixInfo(
            QStringLiteral("Bralix codec changed"),
            name + QStringLiteral(" codec set to ") + is.selectedCodec()->name + QStringLiteral("."));
    }

    // A missing message is treated like an empty one, and both sides are trimmed, so a message
    // carried over by an unrelated change, or differing only in outer spaces, is not logged again.
    const QString message = now.aiModelMessage.value_or(QString()).trimmed();
    const QString previousMessage = before.aiModelMessage.value_or(QString()).trimmed();
    if (message.isEmpty() || message == previousMessage) return;
    // Success is recognised by the message's opening word alone, so the texts put into
    // aiModelMessage must keep these beginnings, trailing space included. "Loaded net" becomes the
    // camera's name followed by ": Loaded net."
    if (message.startsWith(QStringLiteral("Uploaded ")) || message.startsWith(QStringLiteral("Loaded "))) {
        out << bralixInfo(QStringLiteral("Bralix AI model updated"),
                          name + QStringLiteral(": ") + message + QStringLiteral("."));
    } else if (before.isLoadingSelectedAiModel && !now.isLoadingSelectedAiModel) {
        // Other texts count as a failure only if the loading flag falls in the same replacement
        // that brings the new message. Without that, the message is left out of the log.
        out << BralixUserEventLogRecord{
            UserEventLogSeverity::warning, QStringLiteral("Bralix AI model failed"),
            name + QStringLiteral(": AI model operation failed."), compactUserEventReason(message)};
    }
}

}  // namespace

QList<BralixUserEventLogRecord> bralixUserEventLogRecords(const BralixState& previous,
                                                          const BralixState& next) {
    QList<BralixUserEventLogRecord> out;
    appendDiscoveryRecord(previous, next, out);
    appendReadyRecord(previous, next, out);
    for (const auto& [ip, now] : next.deviceStates.entries()) {
        // A camera with no earlier entry is skipped, as there is nothing to compare; its first
        // appearance can only yield the ready line. Removed cameras are not visited, since the
        // loop runs over the new state.
        const BralixDeviceStates::Entry before = previous.deviceStates.value(ip);
        if (before && now) appendDeviceRecords(*before, *now, out);
    }
    return out;
}

// The callback uses log_ through this object, so both the bridge and the log notifier must be
// alive whenever the Bralix state changes.
BralixUserEventLogBridge::BralixUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(bralixProvider).listen(this, [this](const BralixState& previous, const BralixState& next) {
        for (const BralixUserEventLogRecord& r : bralixUserEventLogRecords(previous, next)) {
            log_.record(r.message, r.severity, source, r.title, r.details);
        }
    });
}

}  // namespace zv
