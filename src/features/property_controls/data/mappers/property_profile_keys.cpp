/*
 * Supplies the key names for property values in stored profiles, with one table for UVC
 * identifiers and one for ISP identifiers. Both lookups index their table by the enum value and
 * return the optional key found there. An empty optional is a normal answer that callers must
 * check before using the key; an identifier outside the table throws instead.
 */
#include "features/property_controls/data/mappers/property_profile_keys.h"

namespace zv {

const std::vector<std::pair<UvcPropertyId, std::optional<QString>>>& PropertyProfileKeys::uvcTable() {
    using U = UvcPropertyId;
    // Several keys differ from the member names because they match the ISP spelling: gain is
    // stored as "ExposureGain", exposure as "ExposureTime" and whiteBalance as
    // "WhiteBalanceTemperature". Members without a key keep a nullopt row, since leaving out hue,
    // for example, would move saturation and all rows after it up by one.
    static const std::vector<std::pair<U, std::optional<QString>>> rows{
        {U::brightness, QStringLiteral("Brightness")},
        {U::contrast, QStringLiteral("Contrast")},
        {U::hue, std::nullopt},
        {U::saturation, QStringLiteral("Saturation")},
        {U::sharpness, QStringLiteral("Sharpness")},
        {U::gamma, QStringLiteral("Gamma")},
        {U::colorEnable, std::nullopt},
        {U::whiteBalance, QStringLiteral("WhiteBalanceTemperature")},
        {U::whiteBalanceMode, QStringLiteral("WhiteBalanceMode")},
        {U::backlightCompensation, QStringLiteral("BacklightCompensation")},
        {U::gain, QStringLiteral("ExposureGain")},
        {U::pan, QStringLiteral("Pan")},
        {U::tilt, QStringLiteral("Tilt")},
        {U::roll, std::nullopt},
        {U::zoom, QStringLiteral("Zoom")},
        {U::exposure, QStringLiteral("ExposureTime")},
        {U::exposureMode, QStringLiteral("ExposureMode")},
        {U::iris, std::nullopt},
        {U::focus, std::nullopt},
    };
    return rows;
}

const std::vector<std::pair<IspPropertyId, std::optional<QString>>>& PropertyProfileKeys::ispTable() {
    using I = IspPropertyId;
    // These strings name stored data, so changing one makes values saved under the old key
    // unreachable by the new one. Note the irregular spellings "JpegQual" and the lower-case e in
    // "eHDRMode" and its companions.
    static const std::vector<std::pair<I, std::optional<QString>>> rows{
        {I::brightness, QStringLiteral("Brightness")},
        {I::contrast, QStringLiteral("Contrast")},
        {I::saturation, QStringLiteral("Saturation")},
        {I::whiteBalanceMode, QStringLiteral("WhiteBalanceMode")},
        {I::whiteBalanceTemperature, QStringLiteral("WhiteBalanceTemperature")},
        {I::exposureMode, QStringLiteral("ExposureMode")},
        {I::exposureTime, QStringLiteral("ExposureTime")},
        {I::exposureMinTime, QStringLiteral("ExposureMinTime")},
        {I::exposureMaxTime, QStringLiteral("ExposureMaxTime")},
        {I::exposureGain, QStringLiteral("ExposureGain")},
        {I::gamma, QStringLiteral("Gamma")},
        {I::sharpness, QStringLiteral("Sharpness")},
        {I::backlightCompensation, QStringLiteral("BacklightCompensation")},
        {I::specialEffectMode, QStringLiteral("SpecialEffectMode")},
        {I::denoise, QStringLiteral("Denoise")},
        {I::flipMode, QStringLiteral("FlipMode")},
        {I::pan, QStringLiteral("Pan")},
        {I::tilt, QStringLiteral("Tilt")},
        {I::zoom, QStringLiteral("Zoom")},
        {I::flickMode, QStringLiteral("FlickMode")},
        {I::jpegQuality, QStringLiteral("JpegQual")},
        {I::triggerMode, std::nullopt},
        {I::ehdrMode, QStringLiteral("eHDRMode")},
        {I::ehdrExposureMinNumber, QStringLiteral("eHDRExposureMinNumber")},
        {I::ehdrExposureMaxNumber, QStringLiteral("eHDRExposureMaxNumber")},
        {I::ehdrRatioMin, QStringLiteral("eHDRRatioMin")},
        {I::ehdrRatioMax, QStringLiteral("eHDRRatioMax")},
    };
    return rows;
}

std::optional<QString> PropertyProfileKeys::uvcProfileKey(UvcPropertyId id) {
    // Two outcomes to keep apart: hue has index 2 and yields nullopt from its row, while an index
    // of 19 or more is past the table and throws std::out_of_range.
    return uvcTable().at(static_cast<std::size_t>(id)).second;
}

std::optional<QString> PropertyProfileKeys::ispProfileKey(IspPropertyId id) {
    // Returns a copy of the optional, so the caller may change it without touching the shared
    // table. triggerMode, at index 21, is the one ISP row that yields nullopt.
    return ispTable().at(static_cast<std::size_t>(id)).second;
}

}  // namespace zv
