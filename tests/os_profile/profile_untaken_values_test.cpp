// Which values of an activated profile count as not taken: compared on the property's own scale,
// with the range the camera reports, the UVC modes by the mode the camera reports, and nothing said
// of a value that could not be read back or that an automatic mode of the profile controls.
#include <limits>

#include <gtest/gtest.h>

#include "features/os_profile/domain/entities/profile_property_ids.h"
#include "os_profile_test_support.h"

namespace zv {
namespace {

TEST(ProfileUntakenValuesTest, TakenMeansHeldOnThePropertysScaleAndInsideItsRange) {
    const PropertyIdentifier wb = IspPropertyId::whiteBalanceTemperature;
    const PropertyRange wbRange{2300, 7500, 100, 5000};
    const PropertyIdentifier mode = UvcPropertyId::exposureMode;
    struct Case {
        const char* what;
        ProfilePropertyRequest request;
        std::optional<ProfilePropertyReading> reading;
        UntakenProfileProperties untaken;
    };
    const std::vector<Case> cases{
        {"held as asked", {wb, 5000}, ProfilePropertyReading{5000, std::nullopt, wbRange}, {}},
        {"rounded to the step", {wb, 5050}, ProfilePropertyReading{5000, std::nullopt, wbRange}, {}},
        {"a step or more away",
         {wb, 5150},
         ProfilePropertyReading{5000, std::nullopt, wbRange},
         {{wb, 5150, 5000, wbRange}}},
        {"held, but outside the range the camera reports",
         {wb, 9000},
         ProfilePropertyReading{9000, std::nullopt, wbRange},
         {{wb, 9000, 9000, wbRange}}},
        {"the extremes of a profile's integers",
         {wb, std::numeric_limits<qint64>::min()},
         ProfilePropertyReading{5000, std::nullopt, wbRange},
         {{wb, std::numeric_limits<qint64>::min(), 5000, wbRange}}},
        {"no range known: the value alone",
         {wb, 7},
         ProfilePropertyReading{8, std::nullopt, std::nullopt},
         {{wb, 7, 8, std::nullopt}}},
        {"not read back: nothing is known", {wb, 9000}, std::nullopt, {}},
        {"a mode as asked",
         {mode, 1, true},
         ProfilePropertyReading{156, PropertyMode::auto_, std::nullopt},
         {}},
        {"a mode refused",
         {mode, 1, true},
         ProfilePropertyReading{156, PropertyMode::manual, std::nullopt},
         {{mode, 1, 0, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findUntakenProfileProperties({c.request}, {c.reading}), c.untaken);
    }
}

TEST(ProfileUntakenValuesTest, UvcAutoWhiteBalanceLeavesOutTheTemperatureAndModesAreFlags) {
    CompleteProfile profile;
    profile.uvcSettings.whiteBalanceMode = 1;
    profile.uvcSettings.whiteBalanceTemperature = 100000;
    profile.uvcSettings.exposureMode = 0;
    QStringList ids;
    QStringList flags;
    for (const ProfilePropertyRequest& r : profilePropertyRequests(profile, ControlMode::uvc, true)) {
        ids << r.id.name();
        if (r.isModeFlag) flags << r.id.name();
    }
    EXPECT_FALSE(ids.contains("whiteBalance"));
    EXPECT_TRUE(ids.contains("exposure") && ids.contains("gain")) << "manual exposure: compared";
    EXPECT_EQ(flags, (QStringList{"whiteBalanceMode", "exposureMode"}));
}

}  // namespace
}  // namespace zv
