#pragma once

#include <optional>
#include <vector>

#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/untaken_profile_property.h"
#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// The ISP properties a profile keeps, in the order they are saved, reset and read back.
const std::vector<IspPropertyId>& profileIspPropertyIds();
// The UVC properties a profile keeps, in the order of its UVC settings.
const std::vector<UvcPropertyId>& profileUvcPropertyIds();

// One property a profile sets on the camera by hand, and the value it asks for.
struct ProfilePropertyRequest {
    PropertyIdentifier id;
    qint64 asked = 0;
    // The UVC mode members: the asked value is the auto flag, which the camera reports as the
    // property's mode; their range is that of the value, not of the flag.
    bool isModeFlag = false;

    friend bool operator==(const ProfilePropertyRequest&, const ProfilePropertyRequest&) = default;
};

// The properties of one family that the profile sets by hand, in the family's order: all it keeps
// except those an automatic mode it turns on controls (exposure time and gain under auto
// exposure, gain under automatic gain, the white balance temperature under auto white balance),
// and the eHDR values unless withEhdr.
std::vector<ProfilePropertyRequest> profilePropertyRequests(const CompleteProfile& profile,
                                                            ControlMode family, bool withEhdr);

// What the camera reports of one property after an activation.
struct ProfilePropertyReading {
    int value = 0;
    std::optional<PropertyMode> mode{};
    // None when the range could not be read.
    std::optional<PropertyRange> range{};
};

// What the read-back learnt of one property: the camera's reading, or why there is none.
struct ProfilePropertyReadBack {
    std::optional<ProfilePropertyReading> reading{};
    // Without a reading: the camera has no control for the property, else why the read failed.
    bool noSuchControl = false;
    QString failure{};
    // A call of this read got no answer in time: the camera has stopped answering, and the reads
    // after it are not made.
    bool unanswered = false;
    // Never asked: an earlier read got no answer.
    bool notRead = false;

    static ProfilePropertyReadBack read(ProfilePropertyReading reading) { return {reading}; }
    static ProfilePropertyReadBack missingControl() { return {std::nullopt, true}; }
    static ProfilePropertyReadBack failed(QString failure) {
        return {std::nullopt, false, std::move(failure)};
    }
    static ProfilePropertyReadBack timedOut(QString failure) {
        return {std::nullopt, false, std::move(failure), true};
    }
    static ProfilePropertyReadBack skipped() { return {std::nullopt, false, {}, false, true}; }
};

// The requests the camera did not take, each accounted for: it holds another value than the one
// asked (a value between the camera's steps never counts as held), or holds it outside the range it
// reports, or it has no such control, or the read failed, or it was not read. readBacks[i] answers
// requests[i]; a request without one counts as not read.
UntakenProfileProperties findUntakenProfileProperties(const std::vector<ProfilePropertyRequest>& requests,
                                                      const std::vector<ProfilePropertyReadBack>& readBacks);

}  // namespace zv
