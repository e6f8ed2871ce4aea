/*
 * Classifies recondition states and renders them as text, which the notifier uses in its log
 * messages. Both public functions work on the state variant: one tests for the states in the
 * middle of an update, the other visits it with a function object that joins the small device,
 * series and progress helpers into one line. Nothing here changes a state.
 */
#include "features/recondition_tool/presentation/providers/recondition_state.h"

namespace zv {

namespace {

QString deviceText(const DetectedDevice& d) {
    return QStringLiteral("device: ") + DeviceTypeX::textForm(d.deviceType);
}
QString seriesText(CameraSeries s) { return QStringLiteral("series: ") + CameraSeriesX::textForm(s); }
QString progressText(int p) { return QStringLiteral("progress: ") + QString::number(p); }

// Has one overload per state, and std::visit needs a match for each alternative, so a state added
// to the variant without an overload here fails to compile.
struct StateText {
    QString operator()(const ReconditionIdle&) const { return QStringLiteral("ReconditionIdle()"); }
    QString operator()(const ReconditionReady& s) const {
        return QStringLiteral("ReconditionReady(") + deviceText(s.device) + QStringLiteral(", ") +
               seriesText(s.series) + QLatin1Char(')');
    }
    QString operator()(const ReconditionUsbUpdating& s) const {
        return QStringLiteral("ReconditionUsbUpdating(") + deviceText(s.device) + QStringLiteral(", ") +
               seriesText(s.series) + QStringLiteral(", ") + progressText(s.progress) + QLatin1Char(')');
    }
    QString operator()(const ReconditionWaitingRemovingDevice& s) const {
        return QStringLiteral("ReconditionWaitingRemovingDevice(") + seriesText(s.series) + QLatin1Char(')');
    }
    QString operator()(const ReconditionWaitingReconnection& s) const {
        return QStringLiteral("ReconditionWaitingReconnection(") + seriesText(s.series) + QLatin1Char(')');
    }
    QString operator()(const ReconditionCheckingSensor& s) const {
        return QStringLiteral("ReconditionCheckingSensor(") + deviceText(s.device) + QStringLiteral(", ") +
               seriesText(s.series) + QLatin1Char(')');
    }
    QString operator()(const ReconditionSensorUpdating& s) const {
        return QStringLiteral("ReconditionSensorUpdating(") + deviceText(s.device) + QStringLiteral(", ") +
               seriesText(s.series) + QStringLiteral(", ") + progressText(s.progress) + QLatin1Char(')');
    }
    QString operator()(const ReconditionSuccess&) const { return QStringLiteral("ReconditionSuccess()"); }
    QString operator()(const ReconditionFailure& s) const {
        return QStringLiteral("ReconditionFailure(errorMessage: ") + s.errorMessage + QLatin1Char(')');
    }
};

}  // namespace

// Idle, ready, success and failure give false. Waiting for removal counts as busy although no task
// runs then, because the update is only half done. A newly added state reads as not busy until it
// is listed here; the compiler does not point that out.
bool isReconditionBusy(const ReconditionState& state) {
    return std::holds_alternative<ReconditionUsbUpdating>(state) ||
           std::holds_alternative<ReconditionWaitingRemovingDevice>(state) ||
           std::holds_alternative<ReconditionWaitingReconnection>(state) ||
           std::holds_alternative<ReconditionCheckingSensor>(state) ||
           std::holds_alternative<ReconditionSensorUpdating>(state);
}

// For example, a USB update at 40 percent gives "ReconditionUsbUpdating(device: ..., series: ...,
// progress: 40)", with the dots filled by the textForm() helpers.
QString reconditionStateText(const ReconditionState& state) { return std::visit(StateText{}, state); }

}  // namespace zv
