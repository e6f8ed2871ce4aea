/*
 * Maps a ReconditionState to the small configuration structs that the widgets draw, without
 * keeping any state of its own. Button content comes from a visitor with one overload per state,
 * the status line from a short chain of checks, and the series selector from the ready state. The
 * hover rules live in CircularButtonConfig, so the widget passes in whether it is hovered and gets
 * back the text to show.
 */
#include "features/recondition_tool/presentation/view_models/recondition_view_model.h"

namespace zv {

QString CircularButtonConfig::displayLabel(bool hovering) const {
    // All three conditions are needed: a hover label on an inactive button is ignored, and an
    // active button without one, such as "Retry", keeps its label.
    if (hovering && isActive() && hoverLabel) return *hoverLabel;
    return label;
}

std::optional<QString> CircularButtonConfig::displayTip(bool hovering) const {
    // Compares texts instead of repeating the hover conditions. In the remove-device state,
    // hovering shows "Continue" as the label, so the tip changes from "Click to continue" to
    // "Please Remove Device And Reconnect".
    if (displayLabel(hovering) != label) return label;
    return tip;
}

QString DeviceStatusConfig::statusText() const {
    if (found) return QStringLiteral("✓ ") + message;
    // An empty message is a valid input here: the idle state relies on it to get the default text.
    return QStringLiteral("✗ ") + (message.isEmpty() ? QStringLiteral("Device not found") : message);
}

// The switch has no default, so a compiler can warn when a new DeviceType is left out. A value
// outside the enumerators falls through to a null string.
QString ReconditionViewModel::deviceName(DeviceType type) {
    switch (type) {
        case DeviceType::quorbelHZC:
            return QStringLiteral("Quorbel HZC Camera");
        case DeviceType::quorbelHZA:
            return QStringLiteral("Quorbel HZA Camera");
        case DeviceType::quorbelHZB:
            return QStringLiteral("Quorbel HZB Camera");
        case DeviceType::quorbelPDAGM2:
            return QStringLiteral("Quorbel PDAGM2 Camera");
        case DeviceType::quorbelPDBGM2:
            return QStringLiteral("Quorbel PDBGM2 Camera");
        case DeviceType::quorbelPDA3:
            return QStringLiteral("Quorbel PDA Camera");
        case DeviceType::quorbelPDB3:
            return QStringLiteral("Quorbel PDB3 Camera");
        case DeviceType::fx3:
            return QStringLiteral("Cypress FX3 USB BootLoader Device");
        case DeviceType::fx3Programmer:
            return QStringLiteral("Cypress FX3 USB Programmer Device");
        case DeviceType::sd3:
            return QStringLiteral("Cypress SD3 USB Boot Device");
    }
    return {};
}

namespace {

// Progress comes last here although it is the second member of the struct, so that states without
// progress can leave it out. The label is required; the omitted optionals stay empty, which means
// no tip, no hover label and no waiting action.
CircularButtonConfig button(CircularButtonState state, QString label,
                            std::optional<QString> tip = std::nullopt,
                            std::optional<QString> hover = std::nullopt,
                            std::optional<CircularButtonWaitingAction> action = std::nullopt,
                            int progress = 0) {
    return CircularButtonConfig{state, progress, std::move(label), std::move(tip), std::move(hover), action};
}

// Visitor for std::visit. It has an overload for each alternative of ReconditionState, and adding
// a state without one here fails to compile.
struct ButtonOf {
    CircularButtonConfig operator()(const ReconditionIdle&) const {
        return button(CircularButtonState::deviceNotFound, QStringLiteral("Device Required"),
                      QStringLiteral("Please connect a device"));
    }
    CircularButtonConfig operator()(const ReconditionReady&) const {
        return button(CircularButtonState::ready, QStringLiteral("Recondition Firmware"),
                      QStringLiteral("Click to recondition firmware"));
    }
    CircularButtonConfig operator()(const ReconditionUsbUpdating& s) const {
        // The progress is passed twice: as text for the label and as a number for the arc. At 37
        // the label is "37%" and the arc covers 37 percent of the circle.
        return button(CircularButtonState::updating, QString::number(s.progress) + QLatin1Char('%'),
                      std::nullopt, std::nullopt, std::nullopt, s.progress);
    }
    CircularButtonConfig operator()(const ReconditionWaitingRemovingDevice&) const {
        return button(CircularButtonState::waiting, QStringLiteral("Please Remove Device And Reconnect"),
                      QStringLiteral("Click to continue"), QStringLiteral("Continue"),
                      CircularButtonWaitingAction::removeDevice);
    }
    CircularButtonConfig operator()(const ReconditionWaitingReconnection&) const {
        return button(CircularButtonState::detectingReconnection, QStringLiteral("Reconnecting..."));
    }
    CircularButtonConfig operator()(const ReconditionCheckingSensor&) const {
        // Progress stays 0, which keeps the arc from being drawn during the check.
        return button(CircularButtonState::updating, QStringLiteral("Checking Sensor..."));
    }
    CircularButtonConfig operator()(const ReconditionSensorUpdating& s) const {
        // At 0 there is no arc yet, so words take the place of "0%"; from 1 on the label is "1%",
        // "2%" and so on.
        const QString label = s.progress == 0 ? QStringLiteral("Cleaning Sensor...")
                                              : QString::number(s.progress) + QLatin1Char('%');
        return button(CircularButtonState::updating, label, std::nullopt, std::nullopt, std::nullopt,
                      s.progress);
    }
    CircularButtonConfig operator()(const ReconditionSuccess&) const {
        // Uses the waiting state so that the button accepts presses. Hovering swaps "Update
        // Success" for "Continue" and moves the former to the tip.
        return button(CircularButtonState::waiting, QStringLiteral("Update Success"), std::nullopt,
                      QStringLiteral("Continue"), CircularButtonWaitingAction::continueUpdate);
    }
    CircularButtonConfig operator()(const ReconditionFailure&) const {
        // The retry action is also what selects the amber colours and the hover overlay in the
        // widget.
        return button(CircularButtonState::waiting, QStringLiteral("Retry"), std::nullopt, std::nullopt,
                      CircularButtonWaitingAction::retry);
    }
};

}  // namespace

CircularButtonConfig ReconditionViewModel::toButtonConfig(const ReconditionState& state) {
    return std::visit(ButtonOf{}, state);
}

DeviceStatusConfig ReconditionViewModel::toStatusConfig(const ReconditionState& state) {
    // The message is left empty on purpose of the default: statusText() turns it into "✗ Device
    // not found".
    if (std::holds_alternative<ReconditionIdle>(state)) return {false, QString(), true};
    if (const auto* ready = std::get_if<ReconditionReady>(&state)) {
        return {true, deviceName(ready->device.deviceType) + QStringLiteral(" Found"), true};
    }
    if (const auto* failure = std::get_if<ReconditionFailure>(&state))
        return {false, failure->errorMessage, true};
    // The remaining states, from the USB update through to success, hide the status line.
    return {true, QString(), false};
}

// Built on the first call and shared afterwards, so the returned reference stays valid. The order
// matters: a position in this list is the row in the drop-down.
const QList<CameraSeries>& CameraSeriesSelectorViewModel::seriesOrder() {
    static const QList<CameraSeries> order{
        CameraSeries::hzc,     CameraSeries::hza,       CameraSeries::hzb,      CameraSeries::uvcPda3,
        CameraSeries::uvcPdb3, CameraSeries::uvcPdaGm2, CameraSeries::uvcPdbGm2};
    return order;
}

CameraSeriesSelectorConfig CameraSeriesSelectorViewModel::buildConfig(const ReconditionReady& state) {
    // The selected series comes from the state and the detected one from the device type, so the
    // two may differ. The detected one is optional, for device types that imply no series.
    return toConfig(state.series, DeviceTypeX::impliedSeries(state.device.deviceType));
}

CameraSeriesSelectorConfig CameraSeriesSelectorViewModel::toConfig(CameraSeries selected,
                                                                   std::optional<CameraSeries> detected) {
    return CameraSeriesSelectorConfig{selected, detected, seriesOrder()};
}

}  // namespace zv
