/*
 * Turns a failed slot operation into two pieces of user text: a predicate chosen by the exact
 * operation identifier, and a full sentence for the cause, chosen by recognising the error
 * message. The two are worked out independently, so an unknown operation can still get a known
 * reason and the reverse. The report then puts the slot's name in front and a colon between them,
 * which is why the predicate starts in lower case and has no full stop.
 */
#include "features/simulation/grid/presentation/utils/simulation_slot_failure_text.h"

#include <QRegularExpression>

#include "features/cross_feature_camera/domain/entities/camera_identity.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"

namespace zv {
namespace {

QString whatFailed(const QString& operation) {
    if (operation == QLatin1String("assign_camera_to_slot"))
        return QStringLiteral("could not take the camera");
    if (operation == QLatin1String("update_simulation_slot_config"))
        return QStringLiteral("could not change its configuration");
    if (operation == QLatin1String("clear_simulation_slot")) return QStringLiteral("could not be cleared");
    if (operation == QLatin1String("start_simulation_slot_stream"))
        return QStringLiteral("could not start streaming");
    if (operation == QLatin1String("simulation_slot_stream_runtime"))
        return QStringLiteral("stopped streaming");
    if (operation == QLatin1String("stop_simulation_slot_stream"))
        return QStringLiteral("could not stop streaming");
    if (operation == QLatin1String("apply_simulation_slot_stream_format"))
        return QStringLiteral("could not set the stream format");
    // An identifier without a phrase of its own is still made readable: "reset_slot" becomes
    // "failed during reset slot".
    QString words = operation;
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    return QStringLiteral("failed during ") + words.trimmed().toLower();
}

QString sentence(QString text) {
    text = text.trimmed();
    // This return also protects text[0] below, which needs at least one character.
    if (text.isEmpty()) return QStringLiteral("The reason was not reported; see app.log.");
    text[0] = text[0].toUpper();
    // A closing bracket counts as an end, so "Open failed (5)" gets no full stop while "open
    // failed" becomes "Open failed.".
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char(')'))) text += QLatin1Char('.');
    return text;
}

QString whyItFailed(QString message) {
    // The error kinds' prefixes say nothing to the user.
    for (const char* prefix : {"Bad state: ", "Exception: "}) {
        // Each prefix is tried once, in this order and only at the very start: "Bad state:
        // Exception: x" loses both, but "Exception: Bad state: x" keeps "Bad state: ".
        if (message.startsWith(QLatin1String(prefix))) message = message.mid(int(qstrlen(prefix)));
    }
    const QString text = message.trimmed();
    // The first match wins from here on. The network causes are searched for anywhere in the text
    // and in any case, since they may be embedded in a longer message.
    if (text.contains(QLatin1String("Connection refused"), Qt::CaseInsensitive)) {
        return QStringLiteral(
            "The camera refused the connection: it is off, off the network or its service stopped.");
    }
    if (text.contains(QLatin1String("Host unreachable"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive)) {
        return QStringLiteral("The camera cannot be reached on the network (%1).").arg(text);
    }
    if (text.contains(QLatin1String("timed out"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("timeout"), Qt::CaseInsensitive)) {
        return QStringLiteral("The camera did not answer in time (%1).").arg(text);
    }
    // This and the next comparison need the whole message, letter for letter; if its wording
    // changes where it is raised, the text falls through to the plain sentence at the end.
    if (text == QLatin1String("Simulation slot is missing a valid stream format.")) {
        return QStringLiteral("The camera offers no stream format that the slot could use.");
    }
    if (text == QLatin1String("Simulation slot format must be applied before streaming starts.")) {
        return QStringLiteral("The stream format was not set on the camera; press Stream All again.");
    }
    if (text.startsWith(QLatin1String("Simulation slot is missing a prepared"))) {
        return QStringLiteral(
            "The slot no longer holds the opened camera; put the camera into the slot again.");
    }
    static const QRegularExpression runtime(
        QStringLiteral("^Streaming stopped with camera error code (-?\\d+)\\.$"));
    // The pattern is anchored at both ends and needs the final full stop. "Streaming stopped with
    // camera error code -5." gives code -5, shown together with its meaning.
    if (const auto m = runtime.match(text); m.hasMatch()) {
        const qint64 code = m.captured(1).toLongLong();
        return QStringLiteral("The camera stopped delivering frames (error %1: %2).")
            .arg(code)
            .arg(localCameraStreamErrorMeaning(code));
    }
    return sentence(text);
}

}  // namespace

SimulationSlotFailure describeSimulationSlotFailure(const QString& operation, const QString& message) {
    return SimulationSlotFailure{whatFailed(operation), whyItFailed(message)};
}

QString simulationSlotFailureReport(int slotIndex, const CameraIdentity* camera,
                                    const SimulationSlotFailure& failure) {
    QString slot = QStringLiteral("Slot %1").arg(slotIndex + 1);
    if (camera && !camera->displayName().isEmpty())
        slot += QStringLiteral(" (%1)").arg(camera->displayName());
    return slot + QLatin1Char(' ') + failure.what + QStringLiteral(": ") + failure.why;
}

}  // namespace zv
