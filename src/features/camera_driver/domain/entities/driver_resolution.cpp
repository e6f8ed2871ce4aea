#include "features/camera_driver/domain/entities/driver_resolution.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace zv {

DriverJsonObject DriverJsonObject::fromJson(const nlohmann::ordered_json& value) {
    DriverJsonObject out;
    if (value.is_object()) {
        out.text_ =
            QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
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
    return DriverSupportLevel::unknown;
}

QString DriverPackageArtifact::fallbackFileName() const {
    if (fileName && !fileName->trimmed().isEmpty()) return fileName->trimmed();
    const QUrl parsed(url);
    if (parsed.isValid()) {
        const QString path = parsed.path(QUrl::FullyDecoded);
        const QString last = path.section(QLatin1Char('/'), -1);
        if (!last.trimmed().isEmpty()) return last;
    }
    return QStringLiteral("driver_package.tar.gz");
}

QStringList DriverInstallerFixedArg::tokens() const {
    const QString trimmedFlag = flag.trimmed();
    if (trimmedFlag.isEmpty()) return {};
    if (value && !value->trimmed().isEmpty()) return {trimmedFlag, value->trimmed()};
    return {trimmedFlag};
}

bool DriverInstallerContract::canRunFromPackage() const {
    return runner == QLatin1String("bash_pkexec") && scriptSource == QLatin1String("package") &&
           !requiresReplacementScript && packageScriptPath && !packageScriptPath->trimmed().isEmpty();
}

bool DriverResolution::canInstall() const {
    const DriverSupportLevel level = supportLevelType();
    return supported &&
           (level == DriverSupportLevel::supported || level == DriverSupportLevel::metadataOutdated) &&
           artifacts.driverPackage && artifacts.driverPackage->hasRequiredMetadata() && installer &&
           installer->canRunFromPackage();
}

}  // namespace zv
