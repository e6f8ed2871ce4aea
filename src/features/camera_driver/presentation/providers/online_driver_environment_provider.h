#pragma once

#include <memory>
#include <optional>

#include <QObject>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/driver_environment.h"

namespace zv {

class OnlineDriverEnvironmentProbe;
class CameraDriverDeveloperModeNotifier;
class RaspberryPiDriverDemoBoardFamilyNotifier;

// One family's board environment for the online driver dialog: probed on the first request and kept
// for the run; switching developer mode drops it, so the next request probes again (or takes the
// fixed demonstration environment).
class OnlineDriverEnvironmentSource : public QObject {
    Q_OBJECT
public:
    // Borrows the probe, which the container keeps longer; shares the developer-mode flag.
    // In developer mode the Raspberry Pi demonstration's board follows demoBoardFamily (the
    // installer dialog's choice); changing it drops the kept environment as switching the mode does.
    OnlineDriverEnvironmentSource(OnlineDriverFamily family, const OnlineDriverEnvironmentProbe& probe,
                                  CameraDriverDeveloperModeNotifier& developerMode,
                                  RaspberryPiDriverDemoBoardFamilyNotifier* demoBoardFamily = nullptr);

    QCoro::Task<DriverEnvironment> environment();
    const std::optional<DriverEnvironment>& current() const { return current_; }

signals:
    void changed();

private:
    OnlineDriverFamily family_;
    const OnlineDriverEnvironmentProbe& probe_;
    // shared: the flag is followed through a share of its provider.
    CameraDriverDeveloperModeNotifier& developerMode_;           // the container's, for the run
    RaspberryPiDriverDemoBoardFamilyNotifier* demoBoardFamily_;  // the container's, for the run
    std::optional<DriverEnvironment> current_;
    int generation_ = 0;
};

}  // namespace zv
