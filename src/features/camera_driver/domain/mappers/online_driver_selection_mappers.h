#pragma once

#include <optional>

#include <QMap>
#include <QString>

#include "features/camera_driver/domain/entities/driver_catalog.h"
#include "features/camera_driver/domain/entities/driver_environment.h"
#include "features/camera_driver/domain/entities/driver_resolution_selection.h"
#include "features/camera_driver/domain/entities/online_driver_selection.h"

namespace zv {

// The adapter a Raspberry Pi driver is built for: "rpi22" on a Raspberry Pi 5 unless the 2-lane
// compatibility profile is on, "rpi15" otherwise.
class RaspberryPiAdapterMapper {
public:
    QString map(const std::optional<QString>& boardFamily, bool twoLaneProfile) const;
};

// Keeps the selection's indexes inside the loaded catalog and, on a Raspberry Pi, points the model
// at the board. Without a catalog (or categories) the selection is returned as it came.
class OnlineDriverSelectionNormalizer {
public:
    OnlineDriverSelection normalize(const std::optional<DriverCatalog>& catalog,
                                    const std::optional<DriverEnvironment>& environment,
                                    OnlineDriverFamily family, const OnlineDriverSelection& selection) const;
};

// The identifiers the registry resolves; none when an index does not name an entry (nothing is
// clamped here, so no resolution is asked for a choice the user did not make).
class DriverResolutionSelectionMapper {
public:
    std::optional<DriverResolutionSelection> tryBuild(const std::optional<DriverCatalog>& catalog,
                                                      const std::optional<DriverEnvironment>& environment,
                                                      OnlineDriverFamily family,
                                                      const OnlineDriverSelection& selection) const;

private:
    RaspberryPiAdapterMapper adapter_;
};

// The user's installer choices handed to the package preparation: {"adapter": ...} on a Raspberry
// Pi, nothing for NVIDIA.
class OnlineDriverInstallerOptionsMapper {
public:
    QMap<QString, QString> map(const std::optional<DriverEnvironment>& environment, OnlineDriverFamily family,
                               const OnlineDriverSelection& selection) const;

private:
    RaspberryPiAdapterMapper adapter_;
};

}  // namespace zv
