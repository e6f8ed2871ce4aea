/*
 * Converts a raw SDK value answer into a record and renders that record as text or as a map.
 */
#include "features/property_controls/data/dto/sdk_property_value_dto.h"

#include <QStringList>

#include "features/property_controls/data/exceptions/sdk_data_format_exception.h"

namespace zv {

SdkPropertyValueDto SdkPropertyValueDto::fromSdkResponse(const QMap<QString, int>& response) {
    QStringList missing;
    // QMap::value() would give 0 for an absent key, which looks like a real reading, so presence
    // is tested first; a flag of 0 that is present is accepted.
    for (const char* key : {"value", "flag"}) {
        if (!response.contains(QLatin1String(key))) missing.append(QLatin1String(key));
    }
    if (!missing.isEmpty()) {
        throw SdkDataFormatException(QStringLiteral("SDK returned invalid property value data"), response,
                                     missing, QStringLiteral("SdkPropertyValueDto.fromSdkResponse"));
    }
    return SdkPropertyValueDto{response.value(QStringLiteral("value")),
                               response.value(QStringLiteral("flag"))};
}

QString SdkPropertyValueDto::toString() const {
    return QStringLiteral("SdkPropertyValueDto(value: %1, modeFlag: %2)").arg(value).arg(modeFlag);
}

QVariantMap SdkPropertyValueDto::toMap() const {
    return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("modeFlag"), modeFlag}};
}

}  // namespace zv
