#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include "features/camera_driver/domain/entities/driver_catalog.h"
#include "features/camera_driver/domain/entities/driver_resolution.h"

namespace zv {

// The registry's answer body as the object it must be. Not JSON (or past the bounded reader's
// limits): FormatException; JSON but not an object: DriverRegistryApiException.
nlohmann::ordered_json driverRegistryAnswerObject(const QByteArray& body);

// Readers of the two answers. They never fail: a missing or malformed field takes its default.
struct DriverCatalogDto {
    DriverCatalog catalog;
    static DriverCatalogDto fromMap(const nlohmann::ordered_json& map);
};

// Where a catalog answer holds a value of the wrong type in its structure ("family" that is not an
// object, "categories", "models" or "driverOptions" that are not lists of objects); none when the
// structure is sound. The lenient reader would take such an answer as an empty catalog.
std::optional<QString> driverCatalogStructureProblem(const nlohmann::ordered_json& map);

struct DriverResolutionDto {
    DriverResolution resolution;
    static DriverResolutionDto fromMap(const nlohmann::ordered_json& map);
};

}  // namespace zv
