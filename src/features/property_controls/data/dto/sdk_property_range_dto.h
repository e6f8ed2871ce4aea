#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

namespace zv {

// A property's range as the camera SDK answers it.
struct SdkPropertyRangeDto {
    int min = 0;
    int max = 0;
    int step = 0;
    int defaultValue = 0;

    // From the answer keys "min", "max", "step" and "default"; throws SdkDataFormatException naming
    // the missing ones (operation "SdkPropertyRangeDto.fromSdkResponse").
    static SdkPropertyRangeDto fromSdkResponse(const QMap<QString, int>& response);

    // "SdkPropertyRangeDto(min: 0, max: 255, step: 1, default: 128)"
    QString toString() const;
    // {"min", "max", "step", "default"}
    QVariantMap toMap() const;

    friend bool operator==(const SdkPropertyRangeDto&, const SdkPropertyRangeDto&) = default;
};

}  // namespace zv
