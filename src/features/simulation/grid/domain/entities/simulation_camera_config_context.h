#pragma once

#include <optional>
#include <variant>

#include <QString>

namespace zv {

// A local camera to ask: its place in the device scan and the device path expected there, so that a
// scan that changed since the camera was listed never opens another camera.
struct LocalSimulationCameraConfigRef {
    int localDeviceIndex = 0;
    QString devicePath{};
    QString fallbackDeviceName{};

    friend bool operator==(const LocalSimulationCameraConfigRef&,
                           const LocalSimulationCameraConfigRef&) = default;
};

// A network camera to ask over the network.
struct BralixSimulationCameraConfigRef {
    QString ipAddress{};
    int port = 0;
    QString fallbackDeviceName{};

    friend bool operator==(const BralixSimulationCameraConfigRef&,
                           const BralixSimulationCameraConfigRef&) = default;
};

// Which camera the slot editor asks about its capabilities.
using SimulationCameraConfigRef =
    std::variant<LocalSimulationCameraConfigRef, BralixSimulationCameraConfigRef>;

// A camera's answer: its name and what configurations it offers.
struct SimulationCameraConfigContext {
    QString deviceName{};
    bool supportsProfileConfig = true;
    bool isOspProfileConfigAvailable = false;

    friend bool operator==(const SimulationCameraConfigContext&,
                           const SimulationCameraConfigContext&) = default;
};

}  // namespace zv
