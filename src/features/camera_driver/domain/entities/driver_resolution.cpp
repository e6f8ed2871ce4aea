/*
 * Converts registry JSON to and from its stored text, and decides from a resolution whether a
 * package may be installed.
 */
#include "features/camera_driver/domain/entities/driver_resolution.h"

#include <nlohmann/json.hpp>

namespace zv {

DriverJsonObject DriverJsonObject::fromJson(const nlohmann::ordered_json& value) {
    DriverJsonObject out;
    if (value.is_object()) {
        // The replace handler substitutes invalid UTF-8; the default handler would throw here.
        out.text_ =
            QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    // A null, array or number leaves the initial "{}", which toJson can still parse.
    return out;
}

nlohmann::ordered_json DriverJsonObject::toJson() const {
    return nlohmann::ordered_json::parse(text_.constBegin(), text_.constEnd());
}

DriverSupportLevel parseDriverSupportLevel(const QString& wire) {
    if (wire == QLatin1String("supported")) return DriverSupportLevel::supported;
    if (wire == QLatin1String("metadata_outdated")) return DriverSupportLevel::metadataOutdated;
    if (wire == QLatin1String("selection_required")) return DriverSupportLevel::selectionRequired;
    if (wire == QLatin1String("release_unavailable")) return DriverSupportLevel::releaseUnavailable;
    if (wire == QLatin1String("unsupported")) return DriverSupportLevel::unsupported;
    // An unrecognised level blocks installation, since canInstall accepts two named levels only.
    return DriverSupportLevel::unknown;
}

bool DriverInstallerContract::canRunFromPackage() const {
    // The path is tested before it is dereferenced, and one of blanks only counts as missing.
    return runner == QLatin1String("bash_pkexec") && scriptSource == QLatin1String("package") &&
           !requiresReplacementScript && packageScriptPath && !packageScriptPath->trimmed().isEmpty();
}

bool DriverResolution::canInstall() const {
    const DriverSupportLevel level = supportLevelType();
    // The flag and the level must agree: supported set with "selection_required" still gives
    // false.
    return supported &&
           (level == DriverSupportLevel::supported || level == DriverSupportLevel::metadataOutdated) &&
           artifacts.driverPackage && artifacts.driverPackage->hasRequiredMetadata() && installer &&
           installer->canRunFromPackage();
}

}  // namespace zv
