#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

namespace zv {

// A property's value and auto flag as the camera SDK answers them.
struct SdkPropertyValueDto {
    int value = 0;
    int modeFlag = 0;

    // From the answer keys "value" and "flag"; throws SdkDataFormatException naming the missing
    // ones (operation "SdkPropertyValueDto.fromSdkResponse").
    static SdkPropertyValueDto fromSdkResponse(const QMap<QString, int>& response);

    // "SdkPropertyValueDto(value: 5, modeFlag: 1)"
    QString toString() const;
    // {"value", "modeFlag"}
    QVariantMap toMap() const;

    friend bool operator==(const SdkPropertyValueDto&, const SdkPropertyValueDto&) = default;
};

}  // namespace zv
