#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/recondition_tool/presentation/providers/recondition_state.h"

namespace zv {

enum class CircularButtonState { deviceNotFound, ready, updating, detectingReconnection, waiting };
enum class CircularButtonWaitingAction { retry, removeDevice, continueUpdate };

struct CircularButtonConfig {
    CircularButtonState state = CircularButtonState::deviceNotFound;
    int progress = 0;
    QString label;
    std::optional<QString> tip;
    std::optional<QString> hoverLabel;
    std::optional<CircularButtonWaitingAction> waitingAction;

    // The hover label while hovering an active button that has one; the label otherwise.
    QString displayLabel(bool hovering) const;
    // The line under the label. While the hover label stands in for the label, the label itself
    // moves here, so the instruction stays readable under the pointer.
    std::optional<QString> displayTip(bool hovering) const;
    bool isActive() const {
        return state == CircularButtonState::ready || state == CircularButtonState::waiting;
    }
    friend bool operator==(const CircularButtonConfig&, const CircularButtonConfig&) = default;
};

struct DeviceStatusConfig {
    bool found = false;
    QString message;
    bool visible = true;

    // "✓ <message>" when found; "✗ <message>" otherwise ("✗ Device not found" without one).
    QString statusText() const;
    friend bool operator==(const DeviceStatusConfig&, const DeviceStatusConfig&) = default;
};

struct CameraSeriesSelectorConfig {
    CameraSeries selectedSeries = CameraSeries::hzc;
    std::optional<CameraSeries> detectedSeries;
    QList<CameraSeries> seriesList;
    friend bool operator==(const CameraSeriesSelectorConfig&, const CameraSeriesSelectorConfig&) = default;
};

// Turns the recondition state into what the screen's button and status line show.
struct ReconditionViewModel {
    static CircularButtonConfig toButtonConfig(const ReconditionState& state);
    static DeviceStatusConfig toStatusConfig(const ReconditionState& state);
    // "Cypress FX3 USB BootLoader Device", "Quorbel HZA Camera", ...
    static QString deviceName(DeviceType type);
};

struct CameraSeriesSelectorViewModel {
    static const QList<CameraSeries>& seriesOrder();
    static CameraSeriesSelectorConfig buildConfig(const ReconditionReady& state);
    static CameraSeriesSelectorConfig toConfig(CameraSeries selected, std::optional<CameraSeries> detected);
};

}  // namespace zv
