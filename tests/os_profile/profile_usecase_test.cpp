/*
 * Runs the profile use cases on a real repository and data source over a test store, while a fake
 * property repository stands in for the camera's controls. A test seeds the store, hands a use
 * case's task to `only`, and checks the one event that comes back against what the store then
 * holds. The use cases share one repository and one event bus, so a change made by one is what the
 * next one reads. Captures also depend on a camera context, built here for a local or a network
 * camera and altered by the tests that need a gap in it.
 */
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "features/os_profile/data/datasources/profile_local_data_source_impl.h"
#include "features/os_profile/data/repositories/profile_repository_impl.h"
#include "features/os_profile/domain/usecases/add_profile_usecase.h"
#include "features/os_profile/domain/usecases/delete_profile_usecase.h"
#include "features/os_profile/domain/usecases/load_profile_collection_usecase.h"
#include "features/os_profile/domain/usecases/rename_default_profile_usecase.h"
#include "features/os_profile/domain/usecases/save_current_settings_as_profile_usecase.h"
#include "features/os_profile/domain/usecases/set_default_profile_usecase.h"
#include "os_profile_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;

// Serves both as the store key and as the camera name, so the ProductName of a captured profile
// can be checked against it.
const QString kCam = QStringLiteral("HZB-AR0822-C");

// Members are built in the order they are declared and destroyed in reverse. The store's home
// therefore comes before the data source, and the repository, bus and fake properties come before
// the use cases constructed from them.
class ProfileUseCaseTest : public ::testing::Test {
protected:
    test::ProfilesHome home;
    test::LogCapture logs;
    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    ProfileLocalDataSourceImpl source;
    std::shared_ptr<ProfileRepository> repo = std::make_shared<ProfileRepositoryImpl>(source);
    std::shared_ptr<test::FakePropertyRepository> properties =
        std::make_shared<test::FakePropertyRepository>();
    // Subscribes to the same bus the use cases publish on, so it has to be declared after `bus`.
    test::ProfileEventLog events{*bus};

    LoadProfileCollectionUseCase load{*repo, *bus};
    AddProfileUseCase add{*repo, *bus};
    DeleteProfileUseCase remove{*repo, *bus};
    SetDefaultProfileUseCase setDefault{*repo, *bus};
    RenameDefaultProfileUseCase rename{*repo, *bus};
    // The injected clock always gives the same text, which lets a test compare the generated date
    // exactly.
    SaveCurrentSettingsAsProfileUseCase save{*repo, *bus, *properties,
                                             [] { return QStringLiteral("2026-02-03T04:05:06.789"); }};

    // Reads through the repository again instead of reusing an event's collection, so a test can
    // tell what was stored from what was announced.
    ProfileCollection stored(const QString& key = kCam) {
        return test::await(repo->loadProfileCollection(key));
    }
    // Replaces the whole collection under `key` with minimal profiles that carry a name and
    // nothing else, and returns what the repository gives back for the save. Duplicate names are
    // let through as they are.
    ProfileCollection withNames(const QStringList& names, qint64 defaultIndex, const QString& key = kCam) {
        ProfileCollection c{key, {}, defaultIndex};
        for (const QString& n : names) c.profiles.append(MinimalProfile{n, {}, {}});
        return test::await(repo->saveProfileCollection(c));
    }
    // Runs one use case and gives the single event it announced.
    std::shared_ptr<const ProfileEvent> only(QCoro::Task<void>&& task) {
        // Drops what earlier steps announced, so the count below belongs to this task alone.
        events.events.clear();
        test::await(std::move(task));
        // The events are counted only after settling, so one delivered after the task has finished
        // is counted as well.
        test::settle();
        EXPECT_EQ(events.events.size(), 1u);
        // Without an event the result is null, and the caller's cast and ASSERT_TRUE then stop the
        // test instead of dereferencing it. With several events the last is returned, but the
        // expectation above has already failed.
        return events.events.empty() ? nullptr : events.events.back();
    }

    // A complete context for a USB camera under UVC control. The default UID is padded with blanks
    // on purpose: the capture has to store it as "U1".
    ProfileCameraContext localContext(const QString& name, bool ehdr,
                                      std::optional<QString> uid = QStringLiteral(" U1 ")) {
        ProfileCameraContext c;
        c.id = QStringLiteral("/dev/video6");
        c.cameraDisplayName = name;
        // The name doubles as the device key, so the profile lands under the camera's name unless
        // a test sets another key.
        c.deviceKey = name;
        c.currentFormat = CameraProfile{1920, 1080, 30, "MJPG"};
        c.controlMode = ControlMode::uvc;
        PropertyOperationTarget t;
        t.cameraId = c.id;
        t.cameraType = CameraType::local;
        t.devicePath = c.id;
        t.deviceName = name;
        t.sessionId = QStringLiteral("main-/dev/video6");
        t.controlMode = ControlMode::uvc;
        c.propertyTarget = t;
        c.kind = LocalProfileCameraContext{c.id, name, std::move(uid), ehdr};
        return c;
    }
    ProfileCameraContext networkContext() {
        ProfileCameraContext c;
        c.id = QStringLiteral("127.0.0.2");
        c.cameraDisplayName = QStringLiteral("lobby (127.0.0.2)");
        c.deviceKey = QStringLiteral("lobby");
        c.currentFormat = CameraProfile{1280, 720, 25, "MJPG"};
        c.controlMode = ControlMode::isp;
        PropertyOperationTarget t;
        t.cameraId = c.id;
        t.cameraType = CameraType::bralix;
        t.bralixTarget = BralixPropertyTarget{"127.0.0.2", 8080};
        c.propertyTarget = t;
        c.kind = BralixProfileCameraContext{"127.0.0.2", 8080, true};
        return c;
    }
    // Looks at the raw JSON, past the repository's own parsing. A key or index that is absent
    // yields null and does not throw, because the non-const operator[] of the json library fills
    // the gap in the temporary document.
    Json storedRecord(const QString& key, int index) {
        return Json::parse(home.readStore().toStdString())[key.toStdString()]["profiles"][index];
    }
};

// Follows one collection through load, add, set default and delete. Add, set default and delete
// all answer with the same event type, whose new default must be the index valid after the change,
// not before it.
TEST_F(ProfileUseCaseTest, CollectionOperationsAnnounceTheStoredCollection) {
    auto e = only(load.call(kCam));
    auto loaded = std::dynamic_pointer_cast<const ProfileCollectionLoadedEvent>(e);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->collection().profiles.isEmpty());
    EXPECT_TRUE(
        QRegularExpression(
            R"(^ProfileCollectionLoadedEvent\(device: HZB-AR0822-C, profiles: 0, timestamp: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\)$)")
            .match(loaded->toString())
            .hasMatch())
        << loaded->toString().toStdString();

    // Adding to an empty collection names the profile by the new count, 0 + 1, and makes it the
    // default at index 0.
    auto added = std::dynamic_pointer_cast<const DefaultProfileChangedEvent>(only(add.call(kCam, stored())));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->newDefault(), 0);
    EXPECT_EQ(added->collection().profileNames(), QStringList{"Profile_1"});

    // The number comes from the count and not from the names in use: three profiles give 3 + 1 =
    // 4, so a second "Profile_4" appears beside the first. Names are therefore not unique, and
    // profiles have to be addressed by index.
    withNames({"A", "B", "Profile_4"}, 0);
    added = std::dynamic_pointer_cast<const DefaultProfileChangedEvent>(only(add.call(kCam, stored())));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->newDefault(), 3);
    EXPECT_EQ(added->collection().profileNames(), (QStringList{"A", "B", "Profile_4", "Profile_4"}));
    EXPECT_EQ(added->collection(), stored());
    EXPECT_TRUE(added->toString().startsWith(
        "DefaultProfileChangedEvent(device: HZB-AR0822-C, newDefault: 3, timestamp: "));

    auto changed =
        std::dynamic_pointer_cast<const DefaultProfileChangedEvent>(only(setDefault.call(kCam, 1)));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->newDefault(), 1);
    EXPECT_EQ(changed->collection().defaultProfileName(), "B");

    // Removing index 0 shifts the rest down: B, the default at 1, becomes index 0. Had the default
    // stayed at 1, it would now point at the first Profile_4.
    changed = std::dynamic_pointer_cast<const DefaultProfileChangedEvent>(only(remove.call(kCam, 0)));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->newDefault(), 0) << "the store's new default: B moved to 0";
    EXPECT_EQ(changed->collection().defaultProfileName(), "B");

    // Deleting the only profile is allowed and leaves an empty collection whose default index is
    // still 0, so index 0 alone does not prove that a profile exists.
    withNames({"Last"}, 0);
    changed = std::dynamic_pointer_cast<const DefaultProfileChangedEvent>(only(remove.call(kCam, 0)));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->newDefault(), 0);
    EXPECT_TRUE(changed->collection().profiles.isEmpty());
}

// A profile lacking required fields must stay minimal after a rename, with the same list of
// missing fields, and must not be filled up with defaults.
TEST_F(ProfileUseCaseTest, RenameKeepsTheKindOfProfile) {
    // "Note" is a key the test adds to see whether a rewrite keeps content beyond the name.
    home.writeStore(
        R"({"HZB-AR0822-C": {"DefaultProfile": 0, "profiles": [{"ProfileName": "Old", "ProductName": "x", "Note": 1}]}})");
    const ProfileCollection c = stored();
    auto e = std::dynamic_pointer_cast<const DefaultProfileChangedEvent>(
        only(rename.call(kCam, 0, *c.defaultProfile(), QStringLiteral("New"))));
    ASSERT_TRUE(e);
    const Profile renamed = e->collection().profiles.at(0);
    EXPECT_FALSE(renamed.isComplete());
    EXPECT_EQ(renamed.profileName(), "New");
    EXPECT_EQ(renamed.minimal()->missingFields, c.profiles.at(0).minimal()->missingFields);
    // The dump is compared as text through an ordered json type, so the order of the keys counts
    // as well as their values.
    EXPECT_EQ(storedRecord(kCam, 0).dump(), R"({"ProfileName":"New","ProductName":"x","Note":1})");
}

// A failing use case must not let an exception out of its task. It publishes one event holding the
// device, the operation's name and the error text, and leaves the store's bytes as they were.
TEST_F(ProfileUseCaseTest, FailuresEndInOneFailureEventWithTheOperation) {
    withNames({"A", "B"}, 0);
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> run;
        QString operation;
        QString error;
    };
    // Two profiles are stored, so the valid indexes are 0 and 1 and the text says 0-1.
    const QString invalid5 = QStringLiteral("Invalid profile index: 5 (valid range: 0-1)");
    const std::vector<Case> cases{
        {"set default", [&] { return setDefault.call(kCam, 5); }, "set default profile", invalid5},
        {"delete", [&] { return remove.call(kCam, 5); }, "delete profile", invalid5},
        {"rename",
         [&] {
             return rename.call(kCam, 5, MinimalProfile{"A", {}, {}}, "Z");
         },
         "rename default profile", invalid5},
        {"save without format",
         [&] {
             // The context is otherwise complete, so the missing format alone causes the refusal.
             // The next case does the same with the property target.
             ProfileCameraContext c = localContext(kCam, false);
             c.currentFormat.reset();
             return save.call(c, 0, "A");
         },
         "save current settings as profile",
         "Bad state: Cannot save profile because no camera format is currently selected"},
        {"save without target",
         [&] {
             ProfileCameraContext c = localContext(kCam, false);
             c.propertyTarget.reset();
             return save.call(c, 0, "A");
         },
         "save current settings as profile",
         "Bad state: Cannot read profile properties because no property target is ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a write by one case cannot hide behind the snapshot of
        // another.
        const QByteArray before = home.readStore();
        auto failed = std::dynamic_pointer_cast<const ProfileOperationFailedEvent>(only(c.run()));
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->device(), kCam);
        EXPECT_EQ(failed->operation(), c.operation);
        EXPECT_EQ(failed->error(), c.error);
        EXPECT_EQ(home.readStore(), before);
    }

    // The collection passed to add is valid, yet the call fails on reading: add goes back to the
    // store and does not rely on its argument alone.
    home.writeStore("not json");
    auto failed = std::dynamic_pointer_cast<const ProfileOperationFailedEvent>(
        only(add.call(kCam, ProfileCollection{kCam, {}, 0})));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->operation(), "add profile");
    EXPECT_TRUE(failed->error().startsWith("Failed to read profiles: "));
    EXPECT_TRUE(
        failed->toString().startsWith("ProfileOperationFailedEvent(device: HZB-AR0822-C, operation: add "
                                      "profile, error: Failed to read profiles: "));

    // With false as its second argument, loadCollection reports failure only through an empty
    // result. The same broken store read through `call` does announce the failure.
    events.events.clear();
    EXPECT_FALSE(test::await(load.loadCollection(kCam, false)).has_value());
    test::settle();
    EXPECT_TRUE(events.events.empty()) << "a quiet load announces nothing, failure included";
    auto loadFailed = std::dynamic_pointer_cast<const ProfileOperationFailedEvent>(only(load.call(kCam)));
    ASSERT_TRUE(loadFailed);
    EXPECT_EQ(loadFailed->operation(), "load profile collection");
}

// A full capture reads 26 ISP properties, five of them for eHDR, and 14 UVC ones, 40 in all.
// Without eHDR it is 21 + 14 = 35.
TEST_F(ProfileUseCaseTest, CaptureOfALocalCameraReadsBothFamiliesWithEhdrOnlyFor0821And0822) {
    properties->values[IspPropertyId::brightness] = {11};
    properties->values[IspPropertyId::jpegQuality] = {90};
    // Available from the fake for both cameras, so the 0 expected for the camera without eHDR
    // shows that the property was never asked for.
    properties->values[IspPropertyId::ehdrRatioMax] = {16};
    properties->values[UvcPropertyId::whiteBalance] = {4600, PropertyMode::manual};
    // Value and mode differ on purpose: the stored mode has to be 1 for auto, and 4600 there would
    // mean the wrong half of the read was used.
    properties->values[UvcPropertyId::whiteBalanceMode] = {4600, PropertyMode::auto_};
    properties->values[UvcPropertyId::exposureMode] = {-6, PropertyMode::auto_};
    // One property of each family fails. The capture still succeeds, stores 0 for both and names
    // them in a single warning.
    properties->failing = {UvcPropertyId::zoom, IspPropertyId::gamma};
    struct Case {
        const char* name;
        QString camera;
        bool ehdr;
        int reads;
        qint64 ratioMax;
    };
    for (const Case& c :
         {Case{"0822 camera", kCam, true, 40, 16}, Case{"other camera", "HZC-AR0234-C", false, 35, 0}}) {
        SCOPED_TRACE(c.name);
        withNames({"First", "Second"}, 1, c.camera);
        // The fake gathers reads across captures, so they are cleared, as are the peak of parallel
        // reads and the log, before the second camera is counted.
        properties->reads.clear();
        properties->maxInFlight = 0;
        logs.clear();
        auto saved = std::dynamic_pointer_cast<const CurrentSettingsSavedAsProfileEvent>(
            only(save.call(localContext(c.camera, c.ehdr), 1, QStringLiteral("Second"))));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->savedIndex(), 1);
        EXPECT_EQ(properties->reads.size(), c.reads);
        EXPECT_EQ(properties->reads.first(), "IspPropertyId.brightness@isp");
        EXPECT_EQ(properties->reads.last(), "UvcPropertyId.zoom@uvc") << "ISP first, then UVC";
        EXPECT_EQ(properties->reads.contains("IspPropertyId.ehdrMode@isp"), c.ehdr);
        // The bound is the size of the ISP family. The 14 UVC reads could not reach it by
        // themselves, so the peak must come from issuing the whole ISP family at once.
        EXPECT_GE(properties->maxInFlight, c.ehdr ? 26 : 21) << "a family's reads are issued together";

        const Profile p = saved->collection().profiles.at(1);
        ASSERT_TRUE(p.isComplete());
        const CompleteProfile& cp = *p.complete();
        EXPECT_EQ(cp.profileName, "Second");
        EXPECT_EQ(cp.productName, c.camera);
        // The context carried " U1 ", so the blanks around it were trimmed.
        EXPECT_EQ(cp.uid, QStringLiteral("U1"));
        EXPECT_EQ(cp.profileVersion, "2");
        EXPECT_EQ(cp.generateDate, "2026-02-03T04:05:06.789");
        EXPECT_EQ(cp.controlMode, ControlMode::uvc);
        EXPECT_EQ(cp.cameraProfile, (CameraProfile{1920, 1080, 30, "MJPG"}));
        EXPECT_EQ(cp.ispSettings.brightness, 11);
        EXPECT_EQ(cp.ispSettings.jpegQual, 90);
        EXPECT_EQ(cp.ispSettings.gamma, 0) << "a failed read stores 0";
        EXPECT_EQ(cp.ispSettings.eHDRRatioMax, c.ratioMax);
        EXPECT_EQ(cp.uvcSettings.whiteBalanceTemperature, 4600);
        EXPECT_EQ(cp.uvcSettings.whiteBalanceMode, 1) << "the mode's integer, not the value";
        EXPECT_EQ(cp.uvcSettings.exposureMode, 1);
        EXPECT_EQ(cp.uvcSettings.zoom, 0);
        // Saving into index 1 must replace that entry only.
        EXPECT_EQ(saved->collection().profiles.at(0).profileName(), "First");
        const auto warnings = logs.withTag(SaveCurrentSettingsAsProfileUseCase::kLogTag);
        ASSERT_EQ(warnings.size(), 1u);
        // The names follow the order of reading, ISP before UVC, and not the order in which the
        // failures were set up.
        EXPECT_TRUE(warnings[0].message.endsWith("IspPropertyId.gamma, UvcPropertyId.zoom"))
            << warnings[0].message.toStdString();
    }

    // A failed mode read stores the manual mode.
    properties->failing = {UvcPropertyId::exposureMode};
    // The fake still holds auto for this mode, so the 0 can only come from the failed read.
    auto saved = std::dynamic_pointer_cast<const CurrentSettingsSavedAsProfileEvent>(
        only(save.call(localContext(kCam, true), 0, QStringLiteral("First"))));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->collection().profiles.at(0).complete()->uvcSettings.exposureMode, 0);
}

// A network camera is captured through its ISP properties alone, yet its record keeps the full set
// of keys, with 0 for what was not read.
TEST_F(ProfileUseCaseTest, CaptureNamesAndNetworkCameras) {
    withNames({"Net"}, 0, QStringLiteral("lobby"));
    properties->values[IspPropertyId::brightness] = {5};
    auto saved = std::dynamic_pointer_cast<const CurrentSettingsSavedAsProfileEvent>(
        only(save.call(networkContext(), 0, QStringLiteral("Net"))));
    ASSERT_TRUE(saved);
    EXPECT_EQ(properties->reads.size(), 21) << "no eHDR and no UVC reads";
    const Json record = storedRecord(QStringLiteral("lobby"), 0);
    // The product name stays empty although the context has a display name, and no UID key is
    // written at all.
    EXPECT_EQ(record["ProductName"], "");
    EXPECT_FALSE(record.contains("UID"));
    EXPECT_EQ(record["ControlMode"], "ISP");
    EXPECT_EQ(record["ISPProfiles"]["Brightness"], 5);
    for (const char* k :
         {"eHDRMode", "eHDRExposureMinNumber", "eHDRExposureMaxNumber", "eHDRRatioMin", "eHDRRatioMax"}) {
        EXPECT_EQ(record["ISPProfiles"][k], 0) << k;
    }
    for (const auto& [k, v] : record["UVCProfiles"].items()) EXPECT_EQ(v, 0) << k;

    struct Naming {
        const char* name;
        QString cameraName;
        QString key;
        std::optional<QString> uid;
        QString product;
        bool hasUid;
    };
    // The product name falls back from the camera name to the device key and then to the literal
    // "productName", a blank counting as absent at each stage. A blank UID is treated like a
    // missing one.
    for (const Naming& n : {Naming{"blank name", "  ", "Key", QStringLiteral("  "), "Key", false},
                            Naming{"blank name and key", " ", " ", std::nullopt, "productName", false}}) {
        SCOPED_TRACE(n.name);
        ProfileCameraContext c = localContext(n.cameraName, false, n.uid);
        c.deviceKey = n.key;
        // The store needs a profile at index 0 under this very key, even the blank one, because
        // the capture overwrites an existing entry.
        withNames({"P"}, 0, n.key);
        auto ok =
            std::dynamic_pointer_cast<const CurrentSettingsSavedAsProfileEvent>(only(save.call(c, 0, "P")));
        ASSERT_TRUE(ok);
        const Json r = storedRecord(n.key, 0);
        EXPECT_EQ(QString::fromStdString(r["ProductName"].get<std::string>()), n.product);
        EXPECT_EQ(r.contains("UID"), n.hasUid);
    }
}

// Single failed reads become 0, but when all of them fail the capture is refused. Otherwise a
// profile made up of zeros would replace the good one.
TEST_F(ProfileUseCaseTest, CaptureFailsWhenNoPropertyCanBeRead) {
    withNames({"Keep"}, 0);
    properties->failAll = true;
    const QByteArray before = home.readStore();
    auto failed = std::dynamic_pointer_cast<const ProfileOperationFailedEvent>(
        only(save.call(localContext(kCam, true), 0, QStringLiteral("Keep"))));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error(), "Bad state: Cannot save profile because no camera property could be read");
    EXPECT_EQ(home.readStore(), before);
}

TEST(ProfileUseCaseClockTest, GenerateDateIsLocalIsoWithMilliseconds) {
    const QString text = SaveCurrentSettingsAsProfileUseCase::generateDateNow();
    // Accepts three or six fractional digits and nothing after them, so a trailing Z or a UTC
    // offset would fail.
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)").match(text).hasMatch())
        << text.toStdString();
}

}  // namespace
}  // namespace zv
