#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "features/camera_driver/domain/entities/driver_resolution.h"

namespace zv {

// The installer's argument list from the registry's contract and the user's choices (option id to
// value id). Each flag and value is its own element; quoting is the runner's business.
struct OnlineDriverInstallerArgs {
    static QStringList build(const DriverInstallerContract& contract,
                             const QMap<QString, QString>& userChoices);
};

}  // namespace zv
