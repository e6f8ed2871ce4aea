#pragma once

#include <compare>
#include <cstddef>
#include <vector>

#include <QString>

namespace zv {

// The image properties of the UVC image-processing path.
enum class UvcPropertyId {
    brightness,
    contrast,
    hue,
    saturation,
    sharpness,
    gamma,
    colorEnable,
    whiteBalance,
    whiteBalanceMode,
    backlightCompensation,
    gain,
    pan,
    tilt,
    roll,
    zoom,
    exposure,
    exposureMode,
    iris,
    focus
};

// The image properties of the ISP path (local ISP cameras and Bralix network cameras).
enum class IspPropertyId {
    brightness,
    contrast,
    saturation,
    whiteBalanceMode,
    whiteBalanceTemperature,
    exposureMode,
    exposureTime,
    exposureMinTime,
    exposureMaxTime,
    exposureGain,
    gamma,
    sharpness,
    backlightCompensation,
    specialEffectMode,
    denoise,
    flipMode,
    pan,
    tilt,
    zoom,
    flickMode,
    jpegQuality,
    triggerMode,
    ehdrMode,
    ehdrExposureMinNumber,
    ehdrExposureMaxNumber,
    ehdrRatioMin,
    ehdrRatioMax
};

// Read-only live values of an ISP camera; never read through the value, range or mode operations.
enum class RealtimePropertyId { currentExposureTime, currentGain };

// Members in declaration order.
const std::vector<UvcPropertyId>& allUvcPropertyIds();
const std::vector<IspPropertyId>& allIspPropertyIds();
const std::vector<RealtimePropertyId>& allRealtimePropertyIds();

// The member name, e.g. "exposureTime".
QString propertyIdName(UvcPropertyId id);
QString propertyIdName(IspPropertyId id);
QString propertyIdName(RealtimePropertyId id);

// The members a camera without eHDR support does not have.
bool isEHDRRelated(IspPropertyId id);

// One member of any of the three enumerations. Equal only to the same member of the same
// enumeration; converts implicitly from each.
class PropertyIdentifier {
public:
    enum class Family { uvc, isp, realtime };

    constexpr PropertyIdentifier(UvcPropertyId id) : family_(Family::uvc), index_(static_cast<int>(id)) {}
    constexpr PropertyIdentifier(IspPropertyId id) : family_(Family::isp), index_(static_cast<int>(id)) {}
    constexpr PropertyIdentifier(RealtimePropertyId id)
        : family_(Family::realtime), index_(static_cast<int>(id)) {}

    constexpr Family family() const { return family_; }
    // Position within its enumeration.
    constexpr int index() const { return index_; }

    constexpr bool isUvc() const { return family_ == Family::uvc; }
    constexpr bool isIsp() const { return family_ == Family::isp; }
    constexpr bool isRealtime() const { return family_ == Family::realtime; }
    // The member; only valid for the matching family.
    constexpr UvcPropertyId uvc() const { return static_cast<UvcPropertyId>(index_); }
    constexpr IspPropertyId isp() const { return static_cast<IspPropertyId>(index_); }
    constexpr RealtimePropertyId realtime() const { return static_cast<RealtimePropertyId>(index_); }

    // "exposureTime"
    QString name() const;
    // "IspPropertyId"
    QString enumerationName() const;
    // "IspPropertyId.exposureTime"
    QString toString() const;

    friend constexpr bool operator==(const PropertyIdentifier&, const PropertyIdentifier&) = default;
    friend constexpr auto operator<=>(const PropertyIdentifier&, const PropertyIdentifier&) = default;

private:
    Family family_;
    int index_;
};

}  // namespace zv

template <>
struct std::hash<zv::PropertyIdentifier> {
    std::size_t operator()(const zv::PropertyIdentifier& id) const noexcept {
        return static_cast<std::size_t>(id.family()) * 64u + static_cast<std::size_t>(id.index());
    }
};
