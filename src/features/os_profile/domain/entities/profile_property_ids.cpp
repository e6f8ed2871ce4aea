#include "features/os_profile/domain/entities/profile_property_ids.h"

namespace zv {

const std::vector<IspPropertyId>& profileIspPropertyIds() {
    static const std::vector<IspPropertyId> ids{IspPropertyId::brightness,
                                                IspPropertyId::contrast,
                                                IspPropertyId::saturation,
                                                IspPropertyId::sharpness,
                                                IspPropertyId::whiteBalanceMode,
                                                IspPropertyId::whiteBalanceTemperature,
                                                IspPropertyId::exposureMode,
                                                IspPropertyId::exposureTime,
                                                IspPropertyId::exposureMinTime,
                                                IspPropertyId::exposureMaxTime,
                                                IspPropertyId::exposureGain,
                                                IspPropertyId::gamma,
                                                IspPropertyId::backlightCompensation,
                                                IspPropertyId::specialEffectMode,
                                                IspPropertyId::denoise,
                                                IspPropertyId::flipMode,
                                                IspPropertyId::pan,
                                                IspPropertyId::tilt,
                                                IspPropertyId::zoom,
                                                IspPropertyId::flickMode,
                                                IspPropertyId::jpegQuality,
                                                IspPropertyId::ehdrMode,
                                                IspPropertyId::ehdrExposureMinNumber,
                                                IspPropertyId::ehdrExposureMaxNumber,
                                                IspPropertyId::ehdrRatioMin,
                                                IspPropertyId::ehdrRatioMax};
    return ids;
}

}  // namespace zv
