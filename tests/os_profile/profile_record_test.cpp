/*
 * Checks how stored profile records become profiles and are written back. A JSON record passes
 * through ProfileDto::fromJson and toEntity, and fromEntity with toJson leads the way back. Tests
 * that start from the one complete record change or remove keys and look at which of three results
 * follows: a complete profile, a minimal one that lists what is missing, or an exception. The
 * collection test adds the default index and the position of a broken element. Nothing here needs
 * a camera or the store file.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "features/os_profile/data/dto/profile_dto.h"
#include "features/os_profile/data/dto/profile_record_format_exception.h"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;

// A complete record in the written key order; tests take keys away or change them.
Json completeRecord() {
    // Each setting has its own number, 1 to 26 for ISP and -1 to -14 for UVC, so a value that
    // lands in the wrong field or section is noticed. The ordered JSON type keeps the keys as
    // written here, which makes comparing dumps a check of the key order too.
    return Json::parse(R"({
      "CameraProfile": {"Framerate": 30, "Height": 1080, "PixelFormat": "MJPG", "Width": 1920},
      "ControlMode": "UVC", "GenerateDate": "2026-01-02T03:04:05.678", "ProductName": "HZC-AR0234-C",
      "ProfileName": "Day", "ProfileVersion": "2", "UID": "ABC",
      "ISPProfiles": {"BacklightCompensation": 1, "Brightness": 2, "Contrast": 3, "Denoise": 4, "ExposureGain": 5,
        "ExposureMaxTime": 6, "ExposureMinTime": 7, "ExposureMode": 8, "ExposureTime": 9, "FlickMode": 10,
        "FlipMode": 11, "Gamma": 12, "JpegQual": 13, "Pan": 14, "Saturation": 15, "Sharpness": 16,
        "SpecialEffectMode": 17, "Tilt": 18, "WhiteBalanceMode": 19, "WhiteBalanceTemperature": 20, "Zoom": 21,
        "eHDRMode": 22, "eHDRExposureMinNumber": 23, "eHDRExposureMaxNumber": 24, "eHDRRatioMin": 25,
        "eHDRRatioMax": 26},
      "UVCProfiles": {"BacklightCompensation": -1, "Brightness": -2, "Contrast": -3, "ExposureGain": -4,
        "ExposureMode": -5, "ExposureTime": -6, "Gamma": -7, "Pan": -8, "Saturation": -9, "Sharpness": -10,
        "Tilt": -11, "WhiteBalanceMode": -12, "WhiteBalanceTemperature": -13, "Zoom": -14}})");
}

// Two steps that can go wrong in different ways: fromJson throws on wrong types, while toEntity's
// result is minimal when something required is missing.
Profile read(const Json& json) { return ProfileDto::fromJson(json).toEntity(); }
// Goes all the way through the entity, so anything the entity does not hold would be lost from the
// result.
Json writeBack(const Json& json) { return ProfileDto::fromEntity(read(json)).toJson(); }

TEST(ProfileRecordTest, CompleteRecordReadsIntoEveryFieldAndWritesBackInTheSameKeyOrder) {
    const Json record = completeRecord();
    const Profile profile = read(record);
    // Must hold before the next line, which dereferences the complete form.
    ASSERT_TRUE(profile.isComplete());
    const CompleteProfile& p = *profile.complete();
    EXPECT_EQ(p.profileName, "Day");
    EXPECT_EQ(p.productName, "HZC-AR0234-C");
    EXPECT_EQ(p.uid, QStringLiteral("ABC"));
    EXPECT_EQ(p.controlMode, ControlMode::uvc);
    // The struct takes width, height, frame rate and format in that order, while the record lists
    // its keys alphabetically.
    EXPECT_EQ(p.cameraProfile, (CameraProfile{1920, 1080, 30, "MJPG"}));
    // Field order differs from key order; a swapped pair of fields shows here.
    EXPECT_EQ(p.ispSettings.brightness, 2);
    // In the record the maximum time comes before the minimum, so mixing up the two would give 6
    // here.
    EXPECT_EQ(p.ispSettings.exposureMinTime, 7);
    EXPECT_EQ(p.ispSettings.exposureMaxTime, 6);
    EXPECT_EQ(p.ispSettings.jpegQual, 13);
    EXPECT_EQ(p.ispSettings.eHDRExposureMaxNumber, 24);
    EXPECT_EQ(p.uvcSettings.whiteBalanceTemperature, -13);
    EXPECT_EQ(p.uvcSettings.exposureGain, -4);
    // Compares the text, so a key in another place fails just as a wrong value does.
    EXPECT_EQ(writeBack(record).dump(), record.dump());
    EXPECT_EQ(p.cameraProfile.toString(), "CameraProfile(1920x1080@30fps, MJPG)");
    EXPECT_EQ(p.toString(), "CompleteProfile(Day, HZC-AR0234-C)");
}

TEST(ProfileRecordTest, SettingsFromValueListsFollowTheFieldOrder) {
    std::vector<qint64> isp;
    // Each value equals its position, so the number found in a field tells which place in the list
    // it was read from.
    for (int i = 1; i <= 26; ++i) isp.push_back(i);
    const ISPProfileSettings s = ispProfileSettingsFromValues(isp);
    EXPECT_EQ(s.brightness, 1);
    // Ninth in the field order, while the same setting is the seventh key in the record. The two
    // orders must not be exchanged.
    EXPECT_EQ(s.exposureMinTime, 9);
    EXPECT_EQ(s.jpegQual, 21);
    // The last field gets the last of the 26 values, which shows that none was skipped or used
    // twice on the way.
    EXPECT_EQ(s.eHDRRatioMax, 26);
    const UVCProfileSettings u =
        uvcProfileSettingsFromValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    EXPECT_EQ(u.whiteBalanceMode, 5);
    EXPECT_EQ(u.whiteBalanceTemperature, 6);
    EXPECT_EQ(u.exposureGain, 9);
    EXPECT_EQ(u.zoom, 14);
}

TEST(ProfileRecordTest, IncompleteOrOddRecordsBecomeMinimalOrStayComplete) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        bool complete;
        // Compared only for incomplete profiles. A null counts as missing just like an absent key,
        // and a section that is missing altogether is named once, not key by key.
        QStringList missing;
    };
    // Being incomplete and lacking a key are not the same: the unknown control mode "Manual" makes
    // the profile minimal, yet the list stays empty because the key is there. An absent UID or an
    // empty product name does no harm.
    const std::vector<Case> cases{
        {"only the name",
         [](Json& j) {
             j = Json{{"ProfileName", "Day"}};
         },
         false,
         {"ProductName", "ProfileVersion", "GenerateDate", "ControlMode", "CameraProfile", "ISPProfiles",
          "UVCProfiles"}},
        {"lower-case isp", [](Json& j) { j["ControlMode"] = "isp"; }, true, {}},
        {"no UID", [](Json& j) { j.erase("UID"); }, true, {}},
        {"empty product name", [](Json& j) { j["ProductName"] = ""; }, true, {}},
        {"missing width", [](Json& j) { j["CameraProfile"].erase("Width"); }, false, {"CameraProfile.Width"}},
        {"null ISP gamma",
         [](Json& j) { j["ISPProfiles"]["Gamma"] = nullptr; },
         false,
         {"ISPProfiles.Gamma"}},
        {"CameraProfile null", [](Json& j) { j["CameraProfile"] = nullptr; }, false, {"CameraProfile"}},
        {"unknown control mode", [](Json& j) { j["ControlMode"] = "Manual"; }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, since edit changes it in place.
        Json record = completeRecord();
        c.edit(record);
        const Profile p = read(record);
        EXPECT_EQ(p.isComplete(), c.complete);
        // The name is available in either form, so even an incomplete profile can be shown and
        // renamed.
        EXPECT_EQ(p.profileName(), "Day");
        if (!c.complete) {
            EXPECT_EQ(p.minimal()->missingFields, c.missing);
        }
    }
}

TEST(ProfileRecordTest, RecordsWrittenBackInTheirForm) {
    // A complete one in the full form with the mode upper-cased and no UID key when none was read.
    Json lower = completeRecord();
    lower["ControlMode"] = "isp";
    lower.erase("UID");
    const Json written = writeBack(lower);
    EXPECT_EQ(written["ControlMode"], "ISP");
    // A missing UID stays missing and is not written as null or as an empty text.
    EXPECT_FALSE(written.contains("UID"));
    // The empty product name still selects the full form.
    Json noProduct = completeRecord();
    noProduct["ProductName"] = "";
    // Looks for a section that the name-only form does not write. An empty text is still a value
    // and must not be mistaken for an absent one.
    EXPECT_TRUE(writeBack(noProduct).contains("UVCProfiles"));
    // A name-only profile writes the single key.
    EXPECT_EQ(ProfileDto::fromEntity(MinimalProfile{"Slot", {}, {}}).toJson().dump(),
              R"({"ProfileName":"Slot"})");
    // An incomplete record keeps what it held, under its current name.
    Json partial = completeRecord();
    // One missing key is enough to make the whole profile minimal, although all the other settings
    // are there.
    partial["UVCProfiles"].erase("Zoom");
    // A key the reader does not know. It has to survive, so a minimal profile must carry the
    // record as it was read and not just the known fields.
    partial["Comment"] = "kept";
    const Profile renamed = read(partial).renamed("Evening");
    Json expected = partial;
    // Replacing the value of an existing key leaves it in its place, so the dumps can still be
    // compared in full.
    expected["ProfileName"] = "Evening";
    EXPECT_EQ(ProfileDto::fromEntity(renamed).toJson().dump(), expected.dump());
    EXPECT_EQ(renamed.toString(), "MinimalProfile(Evening, [UVCProfiles.Zoom])");
}

TEST(ProfileRecordTest, IntegersAndPixelFormatAreReadTolerantly) {
    struct Case {
        const char* name;
        Json value;
        qint64 expected;
    };
    const std::vector<Case> cases{
        {"integer", 1920, 1920},       {"text", "1920", 1920},     {"signed text", "-12", -12},
        {"hex text", "0x1F", 31},      {"fraction", 1920.9, 1920}, {"negative fraction", -3.7, -3},
        {"not a number", "wide", 0},   {"boolean", true, 0},       {"null", nullptr, 0},
        {"list", Json::array({1}), 0}, {"double sign", "--4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fractions are cut towards zero, so -3.7 gives -3 and not -4. Hex text is understood:
        // 0x1F is 16 + 15 = 31. What cannot be read as a number gives 0 instead of an error.
        EXPECT_EQ(readTolerantInteger(c.value), c.expected);
        Json record = completeRecord();
        record["CameraProfile"]["Width"] = c.value;
        const Profile p = read(record);
        // The reader alone turns null into 0, but in a record the null counts as a missing field,
        // so that 0 never becomes a width.
        if (c.value.is_null()) {
            EXPECT_FALSE(p.isComplete()) << "a null width is a missing one";
        } else {
            ASSERT_TRUE(p.isComplete());
            EXPECT_EQ(p.complete()->cameraProfile.width, c.expected);
        }
    }
    struct Pixel {
        Json value;
        QString expected;
    };
    // The format is taken as it stands: lower case is kept, a number becomes its text and null an
    // empty text.
    for (const Pixel& c : {Pixel{"mjpg", "mjpg"}, Pixel{5, "5"}, Pixel{nullptr, ""}}) {
        Json record = completeRecord();
        record["CameraProfile"]["PixelFormat"] = c.value;
        // The camera section is read on its own, so that the text taken from a null can be seen
        // without a whole profile around it.
        EXPECT_EQ(CameraProfileDto::fromJson(record["CameraProfile"]).pixelFormat, c.expected);
    }
}

TEST(ProfileRecordTest, WrongTypesFailTheRead) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
    };
    // The name is the strictest field: absent or null, it fails the read, whereas other required
    // fields then only make the profile minimal. A section of the wrong kind also fails, even when
    // it is an empty list.
    const std::vector<Case> cases{
        {"name a number", [](Json& j) { j["ProfileName"] = 3; }},
        {"name null", [](Json& j) { j["ProfileName"] = nullptr; }},
        {"name absent", [](Json& j) { j.erase("ProfileName"); }},
        {"version a number", [](Json& j) { j["ProfileVersion"] = 2; }},
        {"UID a number", [](Json& j) { j["UID"] = 7; }},
        {"CameraProfile a number", [](Json& j) { j["CameraProfile"] = 5; }},
        {"ISPProfiles a text", [](Json& j) { j["ISPProfiles"] = "x"; }},
        {"UVCProfiles a list", [](Json& j) { j["UVCProfiles"] = Json::array(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json record = completeRecord();
        c.edit(record);
        // The exception comes from fromJson itself, before any entity is made.
        EXPECT_THROW(ProfileDto::fromJson(record), FormatException);
    }
    // The counterpart to the version case above: the text "2" is accepted where the number 2 is
    // not.
    Json version = completeRecord();
    version["ProfileVersion"] = "2";
    EXPECT_NO_THROW(ProfileDto::fromJson(version));
}

TEST(ProfileRecordTest, CollectionRecordRules) {
    const Json two = Json{{"DefaultProfile", 7},
                          {"profiles", Json::array({completeRecord(), Json{{"ProfileName", "Slot"}}})}};
    const ProfileCollection c = ProfileCollectionDto::fromJson(two).toEntity("cam");
    // The index 7 points past the two profiles and is kept as read, neither clamped nor reset. The
    // lookups below then find no default and give an empty name.
    EXPECT_EQ(c.defaultProfileIndex, 7);
    EXPECT_FALSE(c.defaultProfile().has_value());
    EXPECT_EQ(c.defaultProfileName(), "");
    EXPECT_EQ(c.profileNames(), (QStringList{"Day", "Slot"}));
    EXPECT_TRUE(c.isProfileActivatable(0));
    EXPECT_FALSE(c.isProfileActivatable(1));
    // A negative index is answered with false like one past the end, so callers need not check the
    // range first.
    EXPECT_FALSE(c.isProfileActivatable(-1));
    EXPECT_FALSE(c.isDefaultProfileActivatable());
    EXPECT_EQ(c.toString(), "ProfileCollection(cam, 2 profiles, default: 7)");
    // Writing back keeps the odd index and both forms of profile, so reading and saving a
    // collection does not alter it.
    EXPECT_EQ(ProfileCollectionDto::fromEntity(c).toJson().dump(), two.dump());

    struct Case {
        const char* name;
        Json json;
        // The position of the element that could not be read, or nothing when the collection
        // itself is at fault.
        std::optional<int> brokenIndex;
    };
    // The default index is read strictly, so even 1.0 fails, unlike the widths that accept
    // fractions. In the case with the number 3, the element before it is complete, so the reported
    // position is 1.
    const std::vector<Case> broken{
        {"no DefaultProfile", Json{{"profiles", Json::array()}}, std::nullopt},
        {"DefaultProfile 1.0", Json::parse(R"({"DefaultProfile": 1.0, "profiles": []})"), std::nullopt},
        {"profiles an object", Json{{"DefaultProfile", 0}, {"profiles", Json::object()}}, std::nullopt},
        {"an element a number", Json{{"DefaultProfile", 0}, {"profiles", Json::array({completeRecord(), 3})}},
         1},
        {"an element without name",
         Json{{"DefaultProfile", 0}, {"profiles", Json::array({Json{{"ProductName", "x"}}})}}, 0},
    };
    for (const Case& b : broken) {
        SCOPED_TRACE(b.name);
        // Written out instead of using EXPECT_THROW, because the position inside the exception has
        // to be checked as well.
        try {
            (void)ProfileCollectionDto::fromJson(b.json);
            ADD_FAILURE() << "read must fail";
        } catch (const ProfileRecordFormatException& e) {
            EXPECT_EQ(e.profileIndex(), b.brokenIndex);
        } catch (const FormatException&) {
            // A plain format error carries no position, so it is accepted only where none is
            // expected.
            EXPECT_FALSE(b.brokenIndex.has_value());
        }
    }
}

TEST(ProfileRecordTest, RequiredKeysAreListedInCheckOrder) {
    Json record = completeRecord();
    record.erase("GenerateDate");
    record["ISPProfiles"].erase("eHDRRatioMax");
    // Removed after eHDRRatioMax but expected before it: the list follows the validator's own
    // order, not the order of the changes. Nor is it the record's order, where CameraProfile
    // stands before GenerateDate.
    record["ISPProfiles"].erase("Brightness");
    record["UVCProfiles"]["Zoom"] = nullptr;
    // A list where an object belongs counts as the whole section missing, so none of its keys are
    // named one by one.
    record["CameraProfile"] = Json::array();
    // Not required, so the expected list below does not mention it.
    record.erase("UID");
    EXPECT_EQ(ProfileRequiredFieldsValidator::findMissingRequiredFields(record),
              (QStringList{"GenerateDate", "CameraProfile", "ISPProfiles.Brightness",
                           "ISPProfiles.eHDRRatioMax", "UVCProfiles.Zoom"}));
}

}  // namespace
}  // namespace zv
