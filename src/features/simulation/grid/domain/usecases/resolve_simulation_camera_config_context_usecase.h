#pragma once

#include <functional>

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_camera_config_context.h"

namespace zv {

class BralixRepository;
class OspProfileRepository;
class QuorbelDeviceDatasource;

// Asks a camera for its name and whether its on-sensor profile is enabled. A local camera is opened
// briefly on a handle of its own and always closed and released again; every failure is passed on.
class ResolveSimulationCameraConfigContextUseCase {
public:
    // The discovery texts of the local device scan as they are now.
    using DiscoveryStrings = std::function<QStringList()>;

    // All borrowed: they live for the run.
    ResolveSimulationCameraConfigContextUseCase(QuorbelDeviceDatasource& gateway, BralixRepository& bralix,
                                                OspProfileRepository& ospProfiles,
                                                DiscoveryStrings discoveryStrings)
        : gateway_(gateway),
          bralix_(bralix),
          ospProfiles_(ospProfiles),
          discoveryStrings_(std::move(discoveryStrings)) {}

    QCoro::Task<SimulationCameraConfigContext> operator()(SimulationCameraConfigRef ref);

private:
    QCoro::Task<SimulationCameraConfigContext> resolveLocalCamera(LocalSimulationCameraConfigRef ref);
    QCoro::Task<SimulationCameraConfigContext> resolveBralix(BralixSimulationCameraConfigRef ref);

    QuorbelDeviceDatasource& gateway_;
    BralixRepository& bralix_;
    OspProfileRepository& ospProfiles_;
    DiscoveryStrings discoveryStrings_;
};

}  // namespace zv
