/*
 * Maps UVC property identifiers to SDK identifiers by position in a table ordered like
 * UvcPropertyId.
 */
#include "features/property_controls/data/mappers/uvc_sdk_mapper.h"

namespace zv {

const std::vector<std::pair<UvcPropertyId, ZnUvcImageProperties>>& UvcSdkMapper::table() {
    using U = UvcPropertyId;
    using S = ZnUvcImageProperties;
    // The mapping cannot be reversed without more information: whiteBalance and whiteBalanceMode
    // share one SDK identifier, as do exposure and exposureMode.
    static const std::vector<std::pair<U, S>> rows{
        {U::brightness, S::brightness},
        {U::contrast, S::contrast},
        {U::hue, S::hue},
        {U::saturation, S::saturation},
        {U::sharpness, S::sharpness},
        {U::gamma, S::gamma},
        {U::colorEnable, S::colorEnable},
        {U::whiteBalance, S::whiteBalance},
        {U::whiteBalanceMode, S::whiteBalance},
        {U::backlightCompensation, S::backlightCompensation},
        {U::gain, S::gain},
        {U::pan, S::pan},
        {U::tilt, S::tilt},
        {U::roll, S::roll},
        {U::zoom, S::zoom},
        {U::exposure, S::exposure},
        {U::exposureMode, S::exposure},
        {U::iris, S::iris},
        {U::focus, S::focus},
    };
    return rows;
}

ZnUvcImageProperties UvcSdkMapper::toSdkEnum(UvcPropertyId id) {
    // exposureMode has index 16 and gives S::exposure, the same result as exposure at index 15. An
    // index past the last row throws std::out_of_range.
    return table().at(static_cast<std::size_t>(id)).second;
}

}  // namespace zv
