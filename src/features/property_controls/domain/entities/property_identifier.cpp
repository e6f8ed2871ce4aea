/*
 * Turns property identifiers into text and lists the members of the three enumerations. One name
 * table per enumeration, indexed by the enum's integer value, drives both: its length gives the
 * member list and its entries give the names. PropertyIdentifier picks the table through its
 * family and joins enumeration and member name into the qualified form. Adding or moving an enum
 * member therefore means changing the table at the same position.
 */
#include "features/property_controls/domain/entities/property_identifier.h"

#include <array>

namespace zv {

namespace {

// Order must match UvcPropertyId exactly, since the enum value is the index: hue is 2 and finds
// the third entry.
constexpr std::array<const char*, 19> kUvcNames{"brightness",
                                                "contrast",
                                                "hue",
                                                "saturation",
                                                "sharpness",
                                                "gamma",
                                                "colorEnable",
                                                "whiteBalance",
                                                "whiteBalanceMode",
                                                "backlightCompensation",
                                                "gain",
                                                "pan",
                                                "tilt",
                                                "roll",
                                                "zoom",
                                                "exposure",
                                                "exposureMode",
                                                "iris",
                                                "focus"};

// The same positional rule holds for IspPropertyId. Shared names can have different numbers, for
// example saturation is 3 in the UVC enumeration and 2 here.
constexpr std::array<const char*, 27> kIspNames{"brightness",
                                                "contrast",
                                                "saturation",
                                                "whiteBalanceMode",
                                                "whiteBalanceTemperature",
                                                "exposureMode",
                                                "exposureTime",
                                                "exposureMinTime",
                                                "exposureMaxTime",
                                                "exposureGain",
                                                "gamma",
                                                "sharpness",
                                                "backlightCompensation",
                                                "specialEffectMode",
                                                "denoise",
                                                "flipMode",
                                                "pan",
                                                "tilt",
                                                "zoom",
                                                "flickMode",
                                                "jpegQuality",
                                                "triggerMode",
                                                "ehdrMode",
                                                "ehdrExposureMinNumber",
                                                "ehdrExposureMaxNumber",
                                                "ehdrRatioMin",
                                                "ehdrRatioMax"};

constexpr std::array<const char*, 2> kRealtimeNames{"currentExposureTime", "currentGain"};

// Each check compares the last member's value plus one with the table length, 18 + 1 == 19 for
// UVC, so a member inserted before the last one without a name stops the build. A member appended
// at the end must also replace the one named here, and the order of the names is not checked.
static_assert(static_cast<std::size_t>(UvcPropertyId::focus) + 1 == kUvcNames.size());
static_assert(static_cast<std::size_t>(IspPropertyId::ehdrRatioMax) + 1 == kIspNames.size());
static_assert(static_cast<std::size_t>(RealtimePropertyId::currentGain) + 1 == kRealtimeNames.size());

// The array is passed only so that its length N can be deduced. The values 0 to N - 1 are cast to
// E, which requires an enumeration that runs from 0 without gaps.
template <class E, std::size_t N>
std::vector<E> membersOf(const std::array<const char*, N>&) {
    std::vector<E> out;
    out.reserve(N);
    for (std::size_t i = 0; i < N; ++i) out.push_back(static_cast<E>(i));
    return out;
}

template <std::size_t N>
QString nameAt(const std::array<const char*, N>& names, int index) {
    // An index outside the table, possible when an arbitrary integer was cast to the enum, yields
    // its number as text: 40 gives "40".
    if (index < 0 || static_cast<std::size_t>(index) >= N) return QString::number(index);
    return QString::fromLatin1(names[static_cast<std::size_t>(index)]);
}

}  // namespace

const std::vector<UvcPropertyId>& allUvcPropertyIds() {
    // Built on the first call and kept in a function-local static, so the returned reference stays
    // valid between calls and the initialisation is thread-safe.
    static const auto members = membersOf<UvcPropertyId>(kUvcNames);
    return members;
}

const std::vector<IspPropertyId>& allIspPropertyIds() {
    static const auto members = membersOf<IspPropertyId>(kIspNames);
    return members;
}

const std::vector<RealtimePropertyId>& allRealtimePropertyIds() {
    static const auto members = membersOf<RealtimePropertyId>(kRealtimeNames);
    return members;
}

QString propertyIdName(UvcPropertyId id) { return nameAt(kUvcNames, static_cast<int>(id)); }
QString propertyIdName(IspPropertyId id) { return nameAt(kIspNames, static_cast<int>(id)); }
QString propertyIdName(RealtimePropertyId id) { return nameAt(kRealtimeNames, static_cast<int>(id)); }

// The members are listed one by one, so a new eHDR member counts as unrelated until it is added
// here.
bool isEHDRRelated(IspPropertyId id) {
    switch (id) {
        case IspPropertyId::ehdrMode:
        case IspPropertyId::ehdrExposureMinNumber:
        case IspPropertyId::ehdrExposureMaxNumber:
        case IspPropertyId::ehdrRatioMin:
        case IspPropertyId::ehdrRatioMax:
            return true;
        default:
            return false;
    }
}

QString PropertyIdentifier::name() const {
    // There is no default label, so a compiler can warn when a family is added without a case. The
    // empty return after the switch covers a value outside the enumeration.
    switch (family_) {
        case Family::uvc:
            return propertyIdName(uvc());
        case Family::isp:
            return propertyIdName(isp());
        case Family::realtime:
            return propertyIdName(realtime());
    }
    return {};
}

QString PropertyIdentifier::enumerationName() const {
    switch (family_) {
        case Family::uvc:
            return QStringLiteral("UvcPropertyId");
        case Family::isp:
            return QStringLiteral("IspPropertyId");
        case Family::realtime:
            return QStringLiteral("RealtimePropertyId");
    }
    return {};
}

QString PropertyIdentifier::toString() const { return enumerationName() + QLatin1Char('.') + name(); }

}  // namespace zv
