/*
 * Turns an ISP property identifier into a camera setting name by using the enum value as an index
 * into a fixed table, so a lookup is right only while the rows stay in enum order.
 */
#include "features/property_controls/data/mappers/bralix_property_mapper.h"

namespace zv {

const std::vector<std::pair<IspPropertyId, QString>>& BralixPropertyMapper::table() {
    using I = IspPropertyId;
    // Built on the first call and shared by later ones. A member added in the middle of
    // IspPropertyId needs its row at the same place here; otherwise the lookups after it return a
    // neighbour's name without any error.
    static const std::vector<std::pair<I, QString>> rows{
        {I::brightness, QStringLiteral("brightness")},
        {I::contrast, QStringLiteral("contrast")},
        {I::saturation, QStringLiteral("saturation")},
        {I::whiteBalanceMode, QStringLiteral("whitebalance_mode")},
        {I::whiteBalanceTemperature, QStringLiteral("whitebalance_temperature")},
        {I::exposureMode, QStringLiteral("exposure_mode")},
        {I::exposureTime, QStringLiteral("exposure_time")},
        {I::exposureMinTime, QStringLiteral("exposure_min_time")},
        {I::exposureMaxTime, QStringLiteral("exposure_max_time")},
        {I::exposureGain, QStringLiteral("exposure_gain")},
        {I::gamma, QStringLiteral("gamma")},
        {I::sharpness, QStringLiteral("sharpness")},
        {I::backlightCompensation, QStringLiteral("backlight_compensation")},
        {I::specialEffectMode, QStringLiteral("special_effect_mode")},
        {I::denoise, QStringLiteral("denoise")},
        {I::flipMode, QStringLiteral("flip_mode")},
        {I::pan, QStringLiteral("pan")},
        {I::tilt, QStringLiteral("tilt")},
        {I::zoom, QStringLiteral("zoom")},
        {I::flickMode, QStringLiteral("flick_mode")},
        {I::jpegQuality, QStringLiteral("jpeg_quality")},
        {I::triggerMode, QStringLiteral("trigger_mode")},
        {I::ehdrMode, QStringLiteral("ehdr_mode")},
        {I::ehdrExposureMinNumber, QStringLiteral("ehdr_exposure_min_number")},
        {I::ehdrExposureMaxNumber, QStringLiteral("ehdr_exposure_max_number")},
        {I::ehdrRatioMin, QStringLiteral("ehdr_ratio_min")},
        {I::ehdrRatioMax, QStringLiteral("ehdr_ratio_max")},
    };
    return rows;
}

QString BralixPropertyMapper::toSettingName(IspPropertyId id) {
    // Position alone decides; the identifier stored in the row is not compared with id. With
    // members numbered from 0, whiteBalanceMode is 3 and picks the fourth row,
    // "whitebalance_mode". at() throws std::out_of_range for a value past the last row.
    return table().at(static_cast<std::size_t>(id)).second;
}

}  // namespace zv
