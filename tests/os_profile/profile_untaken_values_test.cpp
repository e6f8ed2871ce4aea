// Which values of an activated profile count as not taken and how each is named: held exactly or
// not at all, with the range the camera reports or the step the value missed, the UVC modes by the
// mode the camera reports, a control the camera lacks and a read that failed named as such, and
// nothing said of a value that an automatic mode of the profile controls.
#include <limits>

#include <gtest/gtest.h>

#include "features/os_profile/domain/entities/profile_property_ids.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "os_profile_test_support.h"

namespace zv {
namespace {

// Each row is judged alone: one request and one read-back go in, the descriptions that come out
// are joined by line breaks, and the whole text must equal the row's `named`. A value reported
// twice would therefore fail as surely as one not reported at all.
TEST(ProfileUntakenValuesTest, EveryValueIsHeldExactlyOrNamedWithWhatTheCameraSaid) {
    const PropertyIdentifier wb = IspPropertyId::whiteBalanceTemperature;
    // The first two numbers bound the range and the third is the step, counted from the minimum.
    // 5050 lies 2750 above 2300, which is 27 steps and a half, so its message names the step; 9050
    // is beyond 7500, so its message names the range.
    const PropertyRange wbRange{2300, 7500, 100, 5000};
    const PropertyIdentifier pan = UvcPropertyId::pan;
    // With a negative bound the message writes "-36000 to 36000", because a hyphen between the
    // numbers would be misread. 7200 is on a step, as 7200 + 36000 = 43200 = 12 * 3600, while 3599
    // is not.
    const PropertyRange panRange{-36000, 36000, 3600, 0};
    const PropertyIdentifier mode = UvcPropertyId::exposureMode;
    using R = ProfilePropertyReadBack;
    struct Case {
        const char* what;
        // The third member, where given, marks the request as a mode flag. It is then compared
        // with the reported mode, auto as 1 and manual as 0, and the 156 read beside it plays no
        // part.
        ProfilePropertyRequest request;
        R readBack;
        std::string named;  // empty: taken
    };
    // The row with the smallest qint64 guards the arithmetic: taking 2300 from that number
    // overflows, so the range has to be settled before any distance to a step is worked out.
    const std::vector<Case> cases{
        {"held as asked", {wb, 5000}, R::read({5000, std::nullopt, wbRange}), ""},
        {"on a step, held", {pan, -7200}, R::read({-7200, std::nullopt, panRange}), ""},
        {"between the steps, rounded by the camera",
         {wb, 5050},
         R::read({5000, std::nullopt, wbRange}),
         "CCT: 5050 asked, 5000 held (step 100)"},
        {"between the steps, refused",
         {pan, 3599},
         R::read({0, std::nullopt, panRange}),
         "Pan: 3599 asked, 0 held (step 3600)"},
        {"on a step, another one held",
         {pan, 7200},
         R::read({3600, std::nullopt, panRange}),
         "Pan: 7200 asked, 3600 held (range -36000 to 36000)"},
        {"outside the range: the range says why",
         {wb, 9050},
         R::read({5000, std::nullopt, wbRange}),
         "CCT: 9050 asked, 5000 held (range 2300-7500)"},
        {"held, but outside the range the camera reports",
         {wb, 9000},
         R::read({9000, std::nullopt, wbRange}),
         "CCT: 9000 asked, 9000 held (range 2300-7500)"},
        {"the extremes of a profile's integers",
         {wb, std::numeric_limits<qint64>::min()},
         R::read({5000, std::nullopt, wbRange}),
         "CCT: -9223372036854775808 asked, 5000 held (range 2300-7500)"},
        {"no range known: the value alone",
         {wb, 7},
         R::read({8, std::nullopt, std::nullopt}),
         "CCT: 7 asked, 8 held"},
        {"a mode as asked", {mode, 1, true}, R::read({156, PropertyMode::auto_, std::nullopt}), ""},
        {"a mode refused",
         {mode, 1, true},
         R::read({156, PropertyMode::manual, std::nullopt}),
         "Exposure Mode: 1 asked, 0 held"},
        {"no such control",
         {pan, 3599},
         R::missingControl(),
         "Pan: 3599 asked, the camera has no such control"},
        {"a mode without its control",
         {mode, 1, true},
         R::missingControl(),
         "Exposure Mode: 1 asked, the camera has no such control"},
        {"the read failed",
         {wb, 5000},
         R::failed(
             "Timeout: get ISP property value for whiteBalanceTemperature did not complete within 3 seconds"),
         "CCT: 5000 asked, the read-back failed: Timeout: get ISP property value for "
         "whiteBalanceTemperature did not complete within 3 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two lists are matched by position, so a request and its read-back must share an
        // index.
        const UntakenProfileProperties untaken = findUntakenProfileProperties({c.request}, {c.readBack});
        QStringList named;
        for (const UntakenProfileProperty& p : untaken) named << UntakenProfileMessage::describe(p);
        EXPECT_EQ(named.join('\n').toStdString(), c.named);
    }
}

TEST(ProfileUntakenValuesTest, UvcAutoWhiteBalanceLeavesOutTheTemperatureAndModesAreFlags) {
    CompleteProfile profile;
    profile.uvcSettings.whiteBalanceMode = 1;
    // With the mode at 1 this number must produce no request, whatever it is.
    profile.uvcSettings.whiteBalanceTemperature = 100000;
    // Mode 0 is manual, so exposure and gain stay in the comparison.
    profile.uvcSettings.exposureMode = 0;
    QStringList ids;
    QStringList flags;
    for (const ProfilePropertyRequest& r : profilePropertyRequests(profile, ControlMode::uvc, true)) {
        ids << r.id.name();
        if (r.isModeFlag) flags << r.id.name();
    }
    EXPECT_FALSE(ids.contains("whiteBalance"));
    EXPECT_TRUE(ids.contains("exposure") && ids.contains("gain")) << "manual exposure: compared";
    // Comparing the whole list also pins the order and shows that no other request is marked as a
    // mode.
    EXPECT_EQ(flags, (QStringList{"whiteBalanceMode", "exposureMode"}));
}

}  // namespace
}  // namespace zv
