/*
 * Maps ISP property identifiers to the SDK's own enum through a table indexed by the identifier's
 * numeric value, which keeps the two enums free to number their members differently.
 */
#include "features/property_controls/data/mappers/isp_sdk_mapper.h"

namespace zv {

const std::vector<std::pair<IspPropertyId, ZnIspImageProperties>>& IspSdkMapper::table() {
    using I = IspPropertyId;
    using S = ZnIspImageProperties;
    // The order must follow IspPropertyId, not the SDK enum: two swapped rows would still compile
    // and would address the wrong camera property.
    static const std::vector<std::pair<I, S>> rows{
        {I::brightness, S::brightness},
        {I::contrast, S::contrast},
        {I::saturation, S::saturation},
        {I::whiteBalanceMode, S::whiteBalanceMode},
        {I::whiteBalanceTemperature, S::whiteBalanceTemperature},
        {I::exposureMode, S::exposureMode},
        {I::exposureTime, S::exposureTime},
        {I::exposureMinTime, S::exposureMinTime},
        {I::exposureMaxTime, S::exposureMaxTime},
        {I::exposureGain, S::exposureGain},
        {I::gamma, S::gamma},
        {I::sharpness, S::sharpness},
        {I::backlightCompensation, S::backlightCompensation},
        {I::specialEffectMode, S::specialEffectMode},
        {I::denoise, S::denoise},
        {I::flipMode, S::flipMode},
        {I::pan, S::pan},
        {I::tilt, S::tilt},
        {I::zoom, S::zoom},
        {I::flickMode, S::flickMode},
        {I::jpegQuality, S::jpegQuality},
        {I::triggerMode, S::triggerMode},
        {I::ehdrMode, S::ehdrMode},
        {I::ehdrExposureMinNumber, S::ehdrExposureMinNumber},
        {I::ehdrExposureMaxNumber, S::ehdrExposureMaxNumber},
        {I::ehdrRatioMin, S::ehdrRatioMin},
        {I::ehdrRatioMax, S::ehdrRatioMax},
    };
    return rows;
}

ZnIspImageProperties IspSdkMapper::toSdkEnum(IspPropertyId id) {
    // The index is the enum value, so exposureGain, the tenth member, is 9 and reads the tenth
    // row. A member without a row at the end of the table raises std::out_of_range here.
    return table().at(static_cast<std::size_t>(id)).second;
}

}  // namespace zv
