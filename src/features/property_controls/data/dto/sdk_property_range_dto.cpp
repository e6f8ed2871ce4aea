/*
 * Checks and converts a raw SDK range answer, and renders the record as text or as a map.
 */
#include "features/property_controls/data/dto/sdk_property_range_dto.h"

#include <QStringList>

#include "features/property_controls/data/exceptions/sdk_data_format_exception.h"

namespace zv {

SdkPropertyRangeDto SdkPropertyRangeDto::fromSdkResponse(const QMap<QString, int>& response) {
    QStringList missing;
    // All missing keys are gathered before throwing: an answer with just "min" and "max" reports
    // "step" and "default" together. Only presence is checked, so a step of 0 or a min above max
    // passes.
    for (const char* key : {"min", "max", "step", "default"}) {
        if (!response.contains(QLatin1String(key))) missing.append(QLatin1String(key));
    }
    if (!missing.isEmpty()) {
        throw SdkDataFormatException(QStringLiteral("SDK returned invalid property range data"), response,
                                     missing, QStringLiteral("SdkPropertyRangeDto.fromSdkResponse"));
    }
    return SdkPropertyRangeDto{response.value(QStringLiteral("min")), response.value(QStringLiteral("max")),
                               response.value(QStringLiteral("step")),
                               response.value(QStringLiteral("default"))};
}

QString SdkPropertyRangeDto::toString() const {
    // Each arg() fills the lowest-numbered marker left, so the calls must keep this order.
    return QStringLiteral("SdkPropertyRangeDto(min: %1, max: %2, step: %3, default: %4)")
        .arg(min)
        .arg(max)
        .arg(step)
        .arg(defaultValue);
}

QVariantMap SdkPropertyRangeDto::toMap() const {
    return QVariantMap{{QStringLiteral("min"), min},
                       {QStringLiteral("max"), max},
                       {QStringLiteral("step"), step},
                       {QStringLiteral("default"), defaultValue}};
}

}  // namespace zv
