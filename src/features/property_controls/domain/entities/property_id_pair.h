#pragma once

#include <variant>

#include <QString>

#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// A min and a max property shown as one range slider.
struct RangePropertyPair {
    PropertyIdentifier min;
    PropertyIdentifier max;

    static const RangePropertyPair ehdrExposureNumber;
    static const RangePropertyPair ehdrRatio;
    static const RangePropertyPair exposureTime;

    // "RangePropertyPair(min: IspPropertyId.ehdrRatioMin, max: IspPropertyId.ehdrRatioMax)"
    QString toString() const;

    friend bool operator==(const RangePropertyPair&, const RangePropertyPair&) = default;
};

inline const RangePropertyPair RangePropertyPair::ehdrExposureNumber{IspPropertyId::ehdrExposureMinNumber,
                                                                     IspPropertyId::ehdrExposureMaxNumber};
inline const RangePropertyPair RangePropertyPair::ehdrRatio{IspPropertyId::ehdrRatioMin,
                                                            IspPropertyId::ehdrRatioMax};
inline const RangePropertyPair RangePropertyPair::exposureTime{IspPropertyId::exposureMinTime,
                                                               IspPropertyId::exposureMaxTime};

// The live exposure (shown with its time unit) and the live gain, shown together.
struct RealtimePropertyPair {
    RealtimePropertyId unit;
    RealtimePropertyId raw;

    // The only pair the controls accept.
    static const RealtimePropertyPair currentExposureWithGain;

    // "RealtimePropertyPair(unit: RealtimePropertyId.currentExposureTime, raw:
    // RealtimePropertyId.currentGain)"
    QString toString() const;

    friend bool operator==(const RealtimePropertyPair&, const RealtimePropertyPair&) = default;
};

inline const RealtimePropertyPair RealtimePropertyPair::currentExposureWithGain{
    RealtimePropertyId::currentExposureTime, RealtimePropertyId::currentGain};

// Two identifiers the panel shows as one control.
using PropertyIdPair = std::variant<RangePropertyPair, RealtimePropertyPair>;

}  // namespace zv
