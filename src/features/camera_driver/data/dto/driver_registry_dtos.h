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

// Readers of the two answers. They never fail: a missing field, or one of the wrong type, takes its
// default, and a list entry that is not what the list holds is skipped.
struct DriverCatalogDto {
    DriverCatalog catalog;
    static DriverCatalogDto fromMap(const nlohmann::ordered_json& map);
};

// A catalog answer as read, with where its structure first held a value of the wrong type ("family"
// that is not an object, "categories", "models" or "driverOptions" that are not lists, an entry of
// them that is not an object), as a path such as "family.categories[1].models is a text, not a list".
struct DriverCatalogReading {
    DriverCatalog catalog;
    std::optional<QString> firstFault;

    // Some category has a model with a driver option: the dialog has something to choose.
    bool offersSelection() const;
    // The first fault, when the faults left nothing to choose; a sound answer that offers nothing
    // (an empty catalog) is no fault of the answer.
    std::optional<QString> unusableReason() const;
};
DriverCatalogReading readDriverCatalog(const nlohmann::ordered_json& map);

struct DriverResolutionDto {
    DriverResolution resolution;
    static DriverResolutionDto fromMap(const nlohmann::ordered_json& map);
};

}  // namespace zv
