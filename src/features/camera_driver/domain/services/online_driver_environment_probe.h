#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/driver_environment.h"

namespace zv {

class ProcessCommandRunner;
class OnlineDriverEnvironmentFileReader;

// The board description the driver registry resolves against: what the system reports about itself
// and the traces of an installed camera driver. Never fails: a board of another family reports
// platformDetected false. Commands run one after another. Stateless.
class OnlineDriverEnvironmentProbe {
public:
    OnlineDriverEnvironmentProbe(ProcessCommandRunner& runner, const OnlineDriverEnvironmentFileReader& files)
        : runner_(runner), files_(files) {}

    // demoBoardFamily: the Raspberry Pi demonstration's board, "pi5" (default) or "pi4".
    QCoro::Task<DriverEnvironment> probe(OnlineDriverFamily family, bool developerMode,
                                         QString demoBoardFamily = QStringLiteral("pi5")) const;

    // The fixed environments of developer mode; a Raspberry Pi one on a Pi 5 unless "pi4" is asked.
    static DriverEnvironment demoEnvironment(OnlineDriverFamily family,
                                             const QString& raspberryPiBoardFamily = QStringLiteral("pi5"));
    // "krob", "kroa" or absent, from the joined answers.
    static std::optional<QString> detectedCameraModule(const QStringList& answers);
    // Lines of a listing sorted and cut to the first 20, as "| sort | head -20" would give them.
    static std::optional<QString> firstSortedLines(const QString& output);

private:
    QCoro::Task<DriverEnvironment> probeRaspberryPi() const;
    QCoro::Task<DriverEnvironment> probeNvidia() const;

    ProcessCommandRunner& runner_;
    const OnlineDriverEnvironmentFileReader& files_;
};

}  // namespace zv
