/*
 * Builds the JSON body of a driver resolution request from a probed environment and a selection.
 * The build method first refuses unusable input, then writes the fields that differ between
 * Raspberry Pi and NVIDIA, and last adds the raw environment and the driver signals through the
 * helpers. The JSON type keeps insertion order, so moving an assignment moves its key in the body.
 */
#include "features/camera_driver/domain/services/driver_resolution_request_builder.h"

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

Json orNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }

Json rawMap(const DriverEnvironment& e) {
    Json out = Json::object();
    for (const auto& [k, v] : e.rawEnvironment) out[k.toStdString()] = v.toStdString();
    return out;
}

Json signalMap(const DriverEnvironment& e) {
    Json out = Json::object();
    for (const auto& [k, v] : e.installedDriverSignals) {
        // A default Json is null, so a signal holding neither a bool nor a string is still sent,
        // as a null under its key.
        Json value;
        if (const bool* b = std::get_if<bool>(&v))
            value = *b;
        else if (const QString* s = std::get_if<QString>(&v))
            value = s->toStdString();
        out[k.toStdString()] = value;
    }
    return out;
}

}  // namespace

Json DriverResolutionRequestBuilder::build(const DriverEnvironment& environment,
                                           const DriverResolutionSelection& selection) const {
    // Compared before anything is built, because the branch below follows the selection's family
    // while the raw values come from the environment.
    if (selection.family != environment.family) {
        throw ArgumentError(QStringLiteral("Selection family ") + onlineDriverFamilyText(selection.family) +
                            QStringLiteral(" does not match environment family ") +
                            onlineDriverFamilyText(environment.family) + QStringLiteral("."));
    }
    Json body = Json::object();
    body["schemaVersion"] = "1.0";
    if (selection.family == OnlineDriverFamily::raspberryPi) {
        if (!selection.adapter) {
            throw ArgumentError(QStringLiteral("Raspberry Pi resolution requires cameraModule and adapter."));
        }
        // Each inner pair starts with a string, which is how nlohmann's initializer list is read
        // as an object instead of an array.
        body["selection"] = Json{{"driverProfileId", orNull(selection.driverProfileId)},
                                 {"interfaceType", orNull(selection.interfaceType)},
                                 {"cameraModule", orNull(selection.cameraModule)},
                                 {"adapter", orNull(selection.adapter)}};
    } else {
        // Both optionals are dereferenced just below, so this check has to stay ahead of them.
        if (!selection.categoryId || !selection.platformModelId) {
            throw ArgumentError(QStringLiteral("NVIDIA resolution requires categoryId and platformModelId."));
        }
        body["categoryId"] = selection.categoryId->toStdString();
        body["platformModelId"] = selection.platformModelId->toStdString();
        // An architecture the probe did not report goes out as an empty string, unlike absent
        // selection values, which go out as null.
        body["architecture"] =
            environment.rawValue(QStringLiteral("architecture")).value_or(QString()).toStdString();
        body["selection"] = Json{{"driverProfileId", orNull(selection.driverProfileId)},
                                 {"interfaceType", orNull(selection.interfaceType)},
                                 {"cameraModule", orNull(selection.cameraModule)}};
    }
    body["rawEnvironment"] = rawMap(environment);
    body["installedDriverSignals"] = signalMap(environment);
    return body;
}

}  // namespace zv
