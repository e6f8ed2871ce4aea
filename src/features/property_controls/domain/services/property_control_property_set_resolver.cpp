/*
 * Keeps fixed lists of property identifiers for the two control modes and picks one by mode and
 * capabilities. Each list is a function-local static, built on first use and then shared, so
 * callers get a reference that outlives any running refresh and costs no copy. The ISP list
 * without eHDR is filtered from the full ISP list, so an ISP property is added in one place. A
 * refresh starts its reads in list order, so the order here is also the order of the requests.
 */
#include "features/property_controls/domain/services/property_control_property_set_resolver.h"

#include <algorithm>

namespace zv {

const std::vector<PropertyIdentifier>& PropertyControlPropertySetResolver::uvcProperties() {
    using U = UvcPropertyId;
    // whiteBalanceMode stands before whiteBalance and exposureMode before exposure, so a refresh
    // asks for the mode ahead of the value that goes with it.
    static const std::vector<PropertyIdentifier> set{
        U::brightness,   U::contrast,         U::saturation,   U::sharpness,
        U::gamma,        U::whiteBalanceMode, U::whiteBalance, U::backlightCompensation,
        U::exposureMode, U::exposure,         U::gain};
    return set;
}

const std::vector<PropertyIdentifier>& PropertyControlPropertySetResolver::ispPropertiesWithEhdr() {
    using I = IspPropertyId;
    static const std::vector<PropertyIdentifier> set{I::brightness,
                                                     I::contrast,
                                                     I::saturation,
                                                     I::whiteBalanceMode,
                                                     I::whiteBalanceTemperature,
                                                     I::exposureMode,
                                                     I::exposureTime,
                                                     I::exposureMinTime,
                                                     I::exposureMaxTime,
                                                     I::exposureGain,
                                                     I::gamma,
                                                     I::sharpness,
                                                     I::backlightCompensation,
                                                     I::specialEffectMode,
                                                     I::denoise,
                                                     I::flipMode,
                                                     I::pan,
                                                     I::tilt,
                                                     I::zoom,
                                                     I::flickMode,
                                                     I::jpegQuality,
                                                     I::ehdrMode,
                                                     I::ehdrExposureMinNumber,
                                                     I::ehdrExposureMaxNumber,
                                                     I::ehdrRatioMin,
                                                     I::ehdrRatioMax};
    return set;
}

const std::vector<PropertyIdentifier>& PropertyControlPropertySetResolver::ispPropertiesWithoutEhdr() {
    // The lambda runs once, on the first call; later calls return the stored list without
    // filtering again.
    static const std::vector<PropertyIdentifier> set = [] {
        std::vector<PropertyIdentifier> out;
        const auto& all = ispPropertiesWithEhdr();
        // Copying keeps the order of the full list. Of its 26 entries the five ehdr ones drop out,
        // which leaves 21.
        std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                     [](const PropertyIdentifier& id) { return !isEHDRRelated(id.isp()); });
        return out;
    }();
    return set;
}

const std::vector<PropertyIdentifier>& PropertyControlPropertySetResolver::propertiesFor(
    const CameraPropertyCapabilities& capabilities, ControlMode mode) {
    // Asking for UVC is not enough: with mode uvc, supportsUvc false and supportsEhdr false, the
    // camera gets the ISP set of 21.
    if (mode == ControlMode::uvc && capabilities.supportsUvc) return uvcProperties();
    return capabilities.supportsEhdr ? ispPropertiesWithEhdr() : ispPropertiesWithoutEhdr();
}

}  // namespace zv
