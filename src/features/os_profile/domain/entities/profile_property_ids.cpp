/*
 * Turns a complete profile into the list of property values asked of the camera, then compares
 * that list with what the camera reads back. profilePropertyRequests pairs an id table with a
 * value list by position and leaves out values that one of the profile's own auto modes controls.
 * findUntakenProfileProperties again pairs by position, so the read-backs must come in the order
 * of the requests. Keeping the id tables, the value lists and the settings records in one order is
 * what holds this together.
 */
#include "features/os_profile/domain/entities/profile_property_ids.h"

namespace zv {

namespace {

// The camera's exposure modes as a profile stores them: 1 auto exposure, 2 automatic gain.
constexpr qint64 kIspAutoExposure = 1;
constexpr qint64 kIspAutoGain = 2;
constexpr qint64 kIspAutoWhiteBalance = 1;

// Judges by the modes stored in the profile, not by the camera's present state. Exposure mode 1
// covers both time and gain, mode 2 covers the gain only and leaves the time as a fixed request,
// and white balance mode 1 covers the temperature.
bool controlledByIspAutoMode(IspPropertyId id, const ISPProfileSettings& s) {
    switch (id) {
        case IspPropertyId::exposureTime:
            return s.exposureMode == kIspAutoExposure;
        case IspPropertyId::exposureGain:
            return s.exposureMode == kIspAutoExposure || s.exposureMode == kIspAutoGain;
        case IspPropertyId::whiteBalanceTemperature:
            return s.whiteBalanceMode == kIspAutoWhiteBalance;
        default:
            // exposureMinTime and exposureMaxTime land here too, so they are still requested under
            // auto exposure.
            return false;
    }
}

// A UVC camera's auto exposure drives its gain as well: the exposure mode switch sets both.
bool controlledByUvcAutoMode(UvcPropertyId id, const UVCProfileSettings& s) {
    // UVC modes are stored as the property mode's integer, so they are compared with that flag and
    // not with the ISP constants above.
    const qint64 autoFlag = propertyModeFlag(PropertyMode::auto_);
    switch (id) {
        case UvcPropertyId::exposure:
        case UvcPropertyId::gain:
            return s.exposureMode == autoFlag;
        case UvcPropertyId::whiteBalance:
            return s.whiteBalanceMode == autoFlag;
        default:
            return false;
    }
}

// Must match profileIspPropertyIds and ispProfileSettingsFromValues entry by entry; position 10,
// for instance, is the exposure gain in all three. An entry added to one list alone pairs later
// values with the wrong property.
std::vector<qint64> askedIspValues(const ISPProfileSettings& s) {
    return {s.brightness,
            s.contrast,
            s.saturation,
            s.sharpness,
            s.whiteBalanceMode,
            s.whiteBalanceTemperature,
            s.exposureMode,
            s.exposureTime,
            s.exposureMinTime,
            s.exposureMaxTime,
            s.exposureGain,
            s.gamma,
            s.backlightCompensation,
            s.specialEffectMode,
            s.denoise,
            s.flipMode,
            s.pan,
            s.tilt,
            s.zoom,
            s.flickMode,
            s.jpegQual,
            s.eHDRMode,
            s.eHDRExposureMinNumber,
            s.eHDRExposureMaxNumber,
            s.eHDRRatioMin,
            s.eHDRRatioMax};
}

// Pairs by position with profileUvcPropertyIds, where some names differ: whiteBalanceTemperature
// goes with whiteBalance, exposureTime with exposure and exposureGain with gain.
std::vector<qint64> askedUvcValues(const UVCProfileSettings& s) {
    return {s.brightness,
            s.contrast,
            s.saturation,
            s.sharpness,
            s.whiteBalanceMode,
            s.whiteBalanceTemperature,
            s.exposureMode,
            s.exposureTime,
            s.exposureGain,
            s.gamma,
            s.backlightCompensation,
            s.pan,
            s.tilt,
            s.zoom};
}

bool isUvcModeMember(UvcPropertyId id) {
    return id == UvcPropertyId::exposureMode || id == UvcPropertyId::whiteBalanceMode;
}

bool insideReportedRange(qint64 value, const std::optional<PropertyRange>& range) {
    // Without a reported range any value passes. Both ends count as inside: for 0 to 100, 100
    // passes and 101 does not.
    return !range || (value >= range->min && value <= range->max);
}

}  // namespace

const std::vector<IspPropertyId>& profileIspPropertyIds() {
    // Built once on the first call, so the returned reference stays valid for later callers.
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

const std::vector<UvcPropertyId>& profileUvcPropertyIds() {
    static const std::vector<UvcPropertyId> ids{UvcPropertyId::brightness,
                                                UvcPropertyId::contrast,
                                                UvcPropertyId::saturation,
                                                UvcPropertyId::sharpness,
                                                UvcPropertyId::whiteBalanceMode,
                                                UvcPropertyId::whiteBalance,
                                                UvcPropertyId::exposureMode,
                                                UvcPropertyId::exposure,
                                                UvcPropertyId::gain,
                                                UvcPropertyId::gamma,
                                                UvcPropertyId::backlightCompensation,
                                                UvcPropertyId::pan,
                                                UvcPropertyId::tilt,
                                                UvcPropertyId::zoom};
    return ids;
}

std::vector<ProfilePropertyRequest> profilePropertyRequests(const CompleteProfile& profile,
                                                            ControlMode family, bool withEhdr) {
    std::vector<ProfilePropertyRequest> requests;
    // The family argument alone picks the settings record; profile.controlMode is not consulted.
    // Any family other than isp is handled as UVC.
    if (family == ControlMode::isp) {
        const std::vector<qint64> values = askedIspValues(profile.ispSettings);
        const auto& ids = profileIspPropertyIds();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Skipping an id still advances i, so the ids after it keep their own values.
            if (isEHDRRelated(ids[i]) && !withEhdr) continue;
            if (controlledByIspAutoMode(ids[i], profile.ispSettings)) continue;
            // The flag is false even for the ISP modes: their stored number is compared as a plain
            // value.
            requests.push_back({ids[i], values[i], false});
        }
        return requests;
    }
    const std::vector<qint64> values = askedUvcValues(profile.uvcSettings);
    const auto& ids = profileUvcPropertyIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // A controlled value gets no request, so it can't be reported as untaken later. With both
        // UVC modes on auto, exposure, gain and white balance drop out and 11 of the 14 remain.
        if (controlledByUvcAutoMode(ids[i], profile.uvcSettings)) continue;
        requests.push_back({ids[i], values[i], isUvcModeMember(ids[i])});
    }
    return requests;
}

UntakenProfileProperties findUntakenProfileProperties(const std::vector<ProfilePropertyRequest>& requests,
                                                      const std::vector<ProfilePropertyReadBack>& readBacks) {
    UntakenProfileProperties untaken;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const ProfilePropertyRequest& request = requests[i];
        // A request the read-back gave no answer for is still accounted for.
        const ProfilePropertyReadBack readBack =
            i < readBacks.size() ? readBacks[i] : ProfilePropertyReadBack::skipped();
        if (!readBack.reading) {
            // The order decides when several marks are set: notRead wins over noSuchControl, and
            // the failure is used only when neither applies.
            if (readBack.notRead) {
                untaken.push_back(UntakenProfileProperty::notRead(request.id, request.asked));
            } else if (readBack.noSuchControl) {
                untaken.push_back(UntakenProfileProperty::noSuchControl(request.id, request.asked));
            } else {
                untaken.push_back(
                    UntakenProfileProperty::readBackFailed(request.id, request.asked, readBack.failure));
            }
            continue;
        }
        const ProfilePropertyReading& reading = *readBack.reading;
        if (request.isModeFlag) {
            // A reading without a mode counts as manual, so it satisfies a request for manual and
            // is reported for a request for auto.
            const qint64 held = propertyModeFlag(reading.mode.value_or(PropertyMode::manual));
            if (held != request.asked) untaken.push_back({request.id, request.asked, held, std::nullopt});
            continue;
        }
        // Exactly: a camera that rounds a value to its step does not hold the value asked.
        if (reading.value != request.asked || !insideReportedRange(request.asked, reading.range)) {
            // Also reached when the camera holds the asked value but reports a range that excludes
            // it: asked 120, read 120, range 0 to 100 is still listed. The range goes along so the
            // entry shows why.
            untaken.push_back({request.id, request.asked, reading.value, reading.range});
        }
    }
    // Entries keep the order of the requests, and an empty list means every request was matched.
    return untaken;
}

}  // namespace zv
