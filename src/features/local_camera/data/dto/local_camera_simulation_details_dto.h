#pragma once

#include <optional>

#include <QString>

#include "zantrisdk/zn_types.h"

namespace zv {

// Metadata read from an opened camera; every field is "" when unknown.
struct LocalCameraSimulationDetailsDto {
    QString uid;
    QString vendorId;
    QString productId;

    // uid from the bootdata's "sensorFuseId" (only for header versions 2 and 3); vendor and
    // product id from the "vid_"/"pid_" parts of the hardware id, the last one of each winning.
    static LocalCameraSimulationDetailsDto fromRawData(const std::optional<EncodableMap>& bootdata,
                                                       const QString& hardwareId, int headerVersion);

    friend bool operator==(const LocalCameraSimulationDetailsDto&,
                           const LocalCameraSimulationDetailsDto&) = default;
};

// The text form of an SDK value as logs and records show it ("12", "1.5", "abc"; "null" for none).
QString encodableText(const EncodableValue& value);

}  // namespace zv
