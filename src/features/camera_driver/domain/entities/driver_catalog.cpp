/*
 * Builds a driver option's display text: "A" with "B" gives "A - B".
 */
#include "features/camera_driver/domain/entities/driver_catalog.h"

namespace zv {

QString DriverCatalogOption::label() const {
    if (interfaceLabel.isEmpty()) return cameraModuleLabel;
    return cameraModuleLabel + QStringLiteral(" - ") + interfaceLabel;
}

}  // namespace zv
