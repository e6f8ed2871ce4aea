/*
 * Picks a camera's identifying texts out of raw SDK data: the uid from boot data and the vendor
 * and product ids from the hardware id. The two sources are independent, so a missing one leaves
 * only its own fields empty.
 */
#include "features/local_camera/data/dto/local_camera_simulation_details_dto.h"

#include <QStringList>

#include "core/errors/app_errors.h"

namespace zv {

QString encodableText(const EncodableValue& value) {
    if (const auto* s = value.getIf<std::string>()) return QString::fromStdString(*s);
    if (const auto i = value.integer()) return QString::number(*i);
    if (const auto* d = value.getIf<double>()) return textForm(*d);
    if (const auto* b = value.getIf<bool>()) return textForm(*b);
    if (value.isNull()) return nullText();
    // Lists, maps and other remaining kinds get a debug text, so every value yields some text.
    return QString::fromStdString(embedder::debugString(value));
}

LocalCameraSimulationDetailsDto LocalCameraSimulationDetailsDto::fromRawData(
    const std::optional<EncodableMap>& bootdata, const QString& hardwareId, int headerVersion) {
    LocalCameraSimulationDetailsDto dto;
    if (bootdata && (headerVersion == 2 || headerVersion == 3)) {
        if (const EncodableValue* fuse = bootdata->find("sensorFuseId"))
            dto.uid = encodableText(*fuse).toUpper();
    }
    if (hardwareId.isEmpty()) return dto;
    // Lower case first, so that prefixes match in any case. "VID_12ab&PID_34cd&MI_00" splits into
    // "vid_12ab", "pid_34cd" and "mi_00"; dropping four characters gives vendorId "12AB" and
    // productId "34CD", and the last part is ignored.
    const QStringList parts = hardwareId.toLower().split(QLatin1Char('&'));
    for (const QString& part : parts) {
        if (part.startsWith(QLatin1String("vid_"))) {
            dto.vendorId = part.mid(4).toUpper();
        } else if (part.startsWith(QLatin1String("pid_"))) {
            dto.productId = part.mid(4).toUpper();
        }
    }
    return dto;
}

}  // namespace zv
