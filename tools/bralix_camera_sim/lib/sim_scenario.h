#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace bralixsim {

class BralixCameraSim;

// What a scenario leaves open: how many default cameras (when it lists none), where their
// addresses start, their HTTP and RTSP ports, and the responder's port.
struct ScenarioDefaults {
    int cameras = 1;
    QString firstAddress = "127.0.0.2";
    quint16 httpPort = 8080;
    quint16 rtspPort = 8554;            // of every camera that names none
    std::optional<quint16> udpPort;     // overrides the scenario's "udp.port" when given
    std::optional<QString> udpAddress;  // likewise for "udp.address"
};

// Adds the scenario's cameras, faults and scripts to a simulation that has not started. An empty
// text gives the default cameras. On a scenario that cannot be used nothing is added and the
// error names the offending key (format: tools/bralix_camera_sim/README.md).
bool applyScenario(BralixCameraSim& sim, const QByteArray& json, const ScenarioDefaults& defaults,
                   QString* error);

}  // namespace bralixsim
