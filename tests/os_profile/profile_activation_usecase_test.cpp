// Activation as a sequence: the profile chosen from the store, the format step, the camera step,
// the property re-read and the events, with faked camera roads; then the network road against the
// simulated Bralix camera.
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/di/core_providers.h"
#include "core/services/http_client.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/os_profile/data/repositories/profile_activation_repository_impl.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/services/profile_activation_effects.h"
#include "features/os_profile/domain/usecases/activate_profile_usecase.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "features/property_controls/data/services/sdk_result_handler.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/domain/events/property_events.h"
#include "os_profile_test_support.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/private_home.h"

namespace zv {
namespace {

// Builds a profile with every identifying field filled in, so it counts as complete and can be
// activated. Brightness 7 and contrast 40 are the two image values later tests look for; the other
// image settings keep their defaults.
CompleteProfile networkProfile(const QString& name, CameraProfile format) {
    CompleteProfile p;
    p.profileName = name;
    // The product name, the context's device key and the stored collection's key are all
    // "bralix-01". Change one and the others must follow, or the lookup by device no longer meets
    // the saved profiles.
    p.productName = QStringLiteral("bralix-01");
    p.profileVersion = QStringLiteral("2");
    p.generateDate = QStringLiteral("2026-01-01T00:00:00.000");
    p.controlMode = ControlMode::isp;
    p.cameraProfile = format;
    p.ispSettings.brightness = 7;
    p.ispSettings.contrast = 40;
    return p;
}

// Builds the context the property panel would hand over for a network camera. The address and port
// go in twice: in propertyTarget for the property reads, and in kind for the road that talks to
// the camera. The streaming flag decides whether the preview steps run.
ProfileCameraContext networkContext(const QString& ip, int port, bool streaming) {
    ProfileCameraContext c;
    c.id = ip;
    c.cameraDisplayName = QStringLiteral("bralix-01 (%1)").arg(ip);
    c.deviceKey = QStringLiteral("bralix-01");
    // Differs on purpose from the 1280x720 the stored profiles ask for, so activating one of them
    // has a format change to write.
    c.currentFormat = CameraProfile{1920, 1080, 30, QStringLiteral("NV12")};
    c.controlMode = ControlMode::isp;
    PropertyOperationTarget target;
    target.cameraId = ip;
    target.displayName = c.cameraDisplayName;
    target.cameraType = CameraType::bralix;
    target.bralixTarget = BralixPropertyTarget{ip, port};
    c.propertyTarget = target;
    c.kind = BralixProfileCameraContext{ip, port, streaming};
    return c;
}

// Every property event the bus delivers while it lives.
class PropertyEventLog {
public:
    explicit PropertyEventLog(EventBus& bus) {
        bus.on<PropertyEvent>(&context_,
                              [this](std::shared_ptr<const PropertyEvent> e) { events.push_back(e); });
    }
    // Filters the log by dynamic cast, so an event of a class derived from T matches too. Delivery
    // order is kept, which lets tests index the result, and the returned pointers share ownership
    // with the log.
    template <class T>
    std::vector<std::shared_ptr<const T>> of() const {
        std::vector<std::shared_ptr<const T>> out;
        for (const auto& e : events) {
            if (auto t = std::dynamic_pointer_cast<const T>(e)) out.push_back(t);
        }
        return out;
    }
    std::vector<std::shared_ptr<const PropertyEvent>> events;

private:
    // Context object of the subscription, whose handler writes into events through this. Members
    // are destroyed in reverse order, so being declared last it goes first, while events still
    // exists.
    QObject context_;
};

// Wires the real use case, format step, effects and profile store to fake camera repositories.
// Each collaborator is declared before the objects built on it, so useCase is destroyed first and
// never outlives what it refers to.
class ProfileActivationUseCaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = &container.read(eventBusProvider);
        // The fake camera writes each format change into the fixture's list, so a test can compare
        // the exact writes. The list is declared before the fake for that reason.
        bralix->steps = &steps;
        // The null argument is enough here because the tests of this fixture send only network
        // contexts through the format step; the local camera contexts go straight to the effects.
        apply = std::make_unique<ApplyProfileFormatUseCase>(sessions, nullptr, *bralix);
        effects = std::make_unique<ProfileActivationEffects>(*properties, *bus);
        useCase = std::make_unique<ActivateProfileUseCase>(container.read(profileRepositoryProvider),
                                                           *activation, *effects, *apply, *bus);
        // Index 0 is a complete profile that can be activated. Index 1 is known by name only, with
        // a missing field listed, and has to be rejected. Two entries make 0-1 the valid range
        // quoted in the error for index 5.
        ProfileCollection stored{
            QStringLiteral("bralix-01"),
            {networkProfile("Day", {1280, 720, 30, "NV12"}), MinimalProfile{"Bare", {"CameraProfile.Width"}}},
            0};
        // The save has to finish before the test body starts, because the use case finds the
        // profile by its index in the store.
        test::await(container.read(profileRepositoryProvider).saveProfileCollection(stored));
    }

    // Declared ahead of the container, so it is in place before any provider can build a store and
    // is still there while the container is torn down.
    test::PrivateHome home;
    ProviderContainer container;
    EventBus* bus = nullptr;
    QStringList steps;
    std::shared_ptr<test::FakeBralixRepository> bralix = std::make_shared<test::FakeBralixRepository>();
    std::shared_ptr<test::FakePropertyRepository> properties =
        std::make_shared<test::FakePropertyRepository>();
    std::shared_ptr<test::FakeProfileActivationRepository> activation =
        std::make_shared<test::FakeProfileActivationRepository>();
    LocalCameraMainSessionStore sessions;
    std::unique_ptr<ApplyProfileFormatUseCase> apply;
    std::unique_ptr<ProfileActivationEffects> effects;
    std::unique_ptr<ActivateProfileUseCase> useCase;
    // The camera is not streaming: the preview steps must not run.
    ActivateProfileUseCase::PreviewStep noPreview = []() -> QCoro::Task<void> {
        // ADD_FAILURE marks the test as failed without leaving the function, so the activation
        // still runs to its end. The co_return below is what makes the lambda a coroutine; without
        // it there would be no task to return.
        ADD_FAILURE() << "no preview step expected";
        co_return;
    };
};

TEST_F(ProfileActivationUseCaseTest, AppliesFormatThenProfileThenRereadsAndAnnounces) {
    test::ProfileEventLog profileEvents(*bus);
    PropertyEventLog propertyEvents(*bus);
    // One of the 21 reads fails and the others succeed, which gives the 20 change events and the
    // single failure event counted below.
    properties->failing = {IspPropertyId::gamma};
    properties->values[IspPropertyId::brightness] = PropertyValue{7, std::nullopt};
    // Reads as contrast, 40 asked, 10 held, and a range of 0 to 20 in steps of 1 with default 10.
    // The fake hands this list back from the activation, and the test follows it into both the
    // result and the event.
    const UntakenProfileProperties untaken{{IspPropertyId::contrast, 40, 10, PropertyRange{0, 20, 1, 10}}};
    activation->untaken = untaken;
    const ProfileCameraContext context = networkContext("127.0.0.2", 8080, false);

    const std::optional<ProfileActivationResult> result =
        test::await(useCase->call(context, 0, noPreview, noPreview));
    ASSERT_TRUE(result);
    // The context says 1920x1080 and the profile 1280x720, so exactly one format write is due,
    // with the profile's size and rate.
    EXPECT_EQ(steps, QStringList{"put 127.0.0.2:8080 NV12 1280x720@30"});
    EXPECT_EQ(activation->calls, QStringList{"activate Day on bralix-01 (127.0.0.2)"});
    // The result carries two contexts: updatedContext has the format now in force, while context
    // stays equal to the one passed in. A caller that goes on working with the camera needs the
    // first.
    EXPECT_EQ(result->updatedContext.currentFormat, (CameraProfile{1280, 720, 30, "NV12"}));
    EXPECT_EQ(result->context, context);
    EXPECT_FALSE(result->previewRestarted);
    EXPECT_EQ(result->untakenProperties, untaken) << "what the camera did not take travels with the result";

    // A network camera never gets the eHDR properties; the reads go a few at a time, in order.
    EXPECT_EQ(properties->reads.size(), 21);
    EXPECT_FALSE(properties->reads.contains("IspPropertyId.ehdrMode@isp"));
    EXPECT_EQ(properties->reads.first(), "IspPropertyId.brightness@isp");
    EXPECT_EQ(properties->reads.last(), "IspPropertyId.jpegQuality@isp");
    // The 21 reads overlap, but no more than four wait at once. A higher number here means the
    // limit on parallel reads has been lost; 1 would mean they run strictly one by one.
    EXPECT_EQ(properties->maxInFlight, 4);
    // The event logs are looked at only after this, so deliveries still pending on the bus get
    // their turn first.
    test::settle();
    const auto changed = propertyEvents.of<PropertyValueChangedEvent>();
    ASSERT_EQ(changed.size(), 20u);
    // The re-read values are marked as coming from the camera, which tells a listener that they
    // are not a user's edit.
    EXPECT_EQ(changed[0]->source(), PropertyChangeSource::cameraUpdate);
    const auto failed = propertyEvents.of<PropertyOperationFailedEvent>();
    ASSERT_EQ(failed.size(), 1u) << "a failed read does not fail the activation";
    EXPECT_EQ(failed[0]->operation(), "refresh profile properties");
    EXPECT_EQ(failed[0]->reason(), "Bad state: no answer");

    const auto activated = profileEvents.of<ProfileActivatedEvent>();
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0]->activatedIndex(), 0);
    EXPECT_EQ(activated[0]->result().untakenProperties, untaken);
    // The event carries the whole stored collection, not just the activated profile, so a listener
    // can refresh its list without another load.
    EXPECT_EQ(activated[0]->collection().profiles.size(), 2);
    // Only the start is compared, because the timestamp at the end changes from run to run.
    EXPECT_TRUE(activated[0]->toString().startsWith(
        "ProfileActivatedEvent(device: bralix-01, activatedIndex: 0, camera: 127.0.0.2, timestamp: "));
    EXPECT_TRUE(profileEvents.of<ProfileOperationFailedEvent>().empty());
}

// Runs the same call through failures at different depths. The list of format writes shows how far
// each got: a bad index or an incomplete profile stops before the camera is touched, while a
// refusal by the camera comes after the format was written.
TEST_F(ProfileActivationUseCaseTest, EveryFailureIsAnnouncedOnceUnderItsOperation) {
    struct Case {
        const char* what;
        qint64 index;
        std::optional<QString> activateError;
        QString error;
        QStringList formatWrites;
    };
    // For index 1 the error text goes on with the names of the missing fields, so the check
    // further down compares only the beginning.
    const std::vector<Case> cases{
        {"no profile there", 5, std::nullopt, "Invalid profile index: 5 (valid range: 0-1)", {}},
        {"name-only profile", 1, std::nullopt, "Profile at index 1 is missing required fields: ", {}},
        // The changed format stays changed.
        {"camera refuses",
         0,
         QStringLiteral("refused"),
         "Exception: refused",
         {"put 127.0.0.2:8080 NV12 1280x720@30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The steps list and the fake's error belong to the fixture and outlive one pass of the
        // loop. Both are set afresh, or a case would see the writes or the refusal of the one
        // before it.
        steps.clear();
        activation->activateError = c.activateError;
        // A new log for each case, so the count of one failure event covers this call alone.
        test::ProfileEventLog events(*bus);
        const auto context = networkContext("127.0.0.2", 8080, false);
        // A failed activation comes back as an empty optional, not as an exception; the reason
        // travels only in the event.
        EXPECT_FALSE(test::await(useCase->call(context, c.index, noPreview, noPreview)));
        test::settle();
        const auto failed = events.of<ProfileOperationFailedEvent>();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0]->operation(), "activate profile");
        EXPECT_TRUE(failed[0]->error().startsWith(c.error)) << failed[0]->error().toStdString();
        EXPECT_TRUE(events.of<ProfileActivatedEvent>().empty());
        EXPECT_EQ(steps, c.formatWrites);
    }
}

// The two on-sensor steps report failure differently. activateForOspSave returns an empty result
// like a plain activation, whereas saveAsOsp raises the error again after announcing it, so its
// caller has to catch. Each event names its own operation, so a listener can tell them apart.
TEST_F(ProfileActivationUseCaseTest, OnSensorStepsAnnounceUnderTheirOwnOperations) {
    test::ProfileEventLog events(*bus);
    const auto context = networkContext("127.0.0.2", 8080, false);
    activation->activateError = QStringLiteral("refused");
    EXPECT_FALSE(test::await(useCase->activateForOspSave(context, 0, noPreview, noPreview)));
    activation->saveOspError = QStringLiteral("flag refused");
    const std::exception_ptr failure = test::failureOf(useCase->saveAsOsp(context));
    ASSERT_TRUE(failure) << "the save failure is raised again";
    EXPECT_EQ(errorText(failure), "Exception: flag refused");
    test::settle();
    const auto failed = events.of<ProfileOperationFailedEvent>();
    // The log spans both calls, so the events are expected in call order: first the activation,
    // then the save.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0]->operation(), "activate profile for OSP save");
    EXPECT_EQ(failed[0]->error(), "Exception: refused");
    EXPECT_EQ(failed[1]->operation(), "save osp profile");
}

// The number of reads tells which family was used: 21 ISP properties, 26 when the five eHDR ones
// are added, and 14 for UVC, where the eHDR flag makes no difference. The sample name guards
// against a right count made of the wrong properties.
TEST_F(ProfileActivationUseCaseTest, RefreshReadsTheFamilyOfTheControlModeAndEhdrOnlyWhereSupported) {
    struct Case {
        const char* what;
        ControlMode mode;
        bool ehdr;
        int reads;
        const char* sample;
    };
    for (const Case& c :
         {Case{"isp with eHDR", ControlMode::isp, true, 26, "IspPropertyId.ehdrRatioMax@isp"},
          Case{"isp without eHDR", ControlMode::isp, false, 21, "IspPropertyId.jpegQuality@isp"},
          Case{"uvc", ControlMode::uvc, true, 14, "UvcPropertyId.whiteBalance@uvc"}}) {
        SCOPED_TRACE(c.what);
        // The fake collects reads across the loop, so the list is emptied to count one case at a
        // time.
        properties->reads.clear();
        ProfileCameraContext local;
        local.id = local.deviceKey = QStringLiteral("/dev/video6");
        local.controlMode = c.mode;
        local.kind = LocalProfileCameraContext{"/dev/video6", "HZB-AR0822-C", std::nullopt, c.ehdr};
        PropertyOperationTarget target;
        target.cameraId = "/dev/video6";
        target.devicePath = "/dev/video6";
        target.sessionId = "main-/dev/video6";
        // Stays at isp in the UVC case too. The expected sample ends in "@uvc", so the context's
        // control mode has to win over the one left in the target.
        target.controlMode = ControlMode::isp;
        local.propertyTarget = target;
        test::await(effects->refreshProfileProperties(local));
        EXPECT_EQ(properties->reads.size(), c.reads);
        EXPECT_TRUE(properties->reads.contains(c.sample)) << properties->reads.join(' ').toStdString();

        // Without a session id there is nothing to address the local camera by. This is raised as
        // an error to the caller, unlike a single failed read, which only becomes an event.
        local.propertyTarget->sessionId.reset();
        EXPECT_TRUE(test::failureOf(effects->refreshProfileProperties(local)))
            << "a local target needs its session";
    }
}

// The property panel's refresh after an activation ends the same way on a camera that stopped
// answering: what it did not read is announced as not read instead of waited for.
TEST_F(ProfileActivationUseCaseTest, RefreshReadsNoFurtherOnceAReadGetsNoAnswer) {
    // No read of the fake gets an answer from here on, so the first group of four is also the last
    // one sent.
    properties->noAnswer = true;
    PropertyEventLog events(*bus);
    ProfileCameraContext local;
    local.id = local.deviceKey = QStringLiteral("/dev/video6");
    local.controlMode = ControlMode::isp;
    local.kind = LocalProfileCameraContext{"/dev/video6", "HZB-AR0822-C", std::nullopt, false};
    PropertyOperationTarget target;
    target.cameraId = "/dev/video6";
    target.devicePath = "/dev/video6";
    target.sessionId = "main-/dev/video6";
    local.propertyTarget = target;
    test::await(effects->refreshProfileProperties(local));
    test::settle();
    EXPECT_EQ(properties->reads.size(), 4);
    const auto failed = events.of<PropertyOperationFailedEvent>();
    // 4 reads without an answer plus 17 never sent make the 21 properties of the ISP family
    // without eHDR. Each gets its own event, so none is left showing an old value with no word
    // about it.
    ASSERT_EQ(failed.size(), 21u) << "every property of the family is accounted for";
    int notRead = 0;
    for (const auto& f : failed) notRead += f->reason() == ProfileActivationEffects::kNotReadReason ? 1 : 0;
    EXPECT_EQ(notRead, 17);
    // jpegQuality is the last property of the family, so the announcements keep the reading order
    // even for what was not read.
    EXPECT_EQ(failed.back()->propertyId(), PropertyIdentifier(IspPropertyId::jpegQuality));
}

// Close fails on a temporary handle: release still goes out and the activation stands.
class CloseFailsGateway final : public test::GatewayStub {
public:
    QStringList calls;
    // The listing has the name followed by the device path in brackets. The path has to match the
    // camera in SdkRoadRepository, or the repository could not find its device in the list.
    QCoro::Task<QStringList> discoverDevices() override { co_return QStringList{"CAM (/dev/video3)"}; }
    QCoro::Task<ZnCameraHandle> initDevice(int) override { co_return ZnCameraHandle{9}; }
    QCoro::Task<> openCamera(ZnCameraHandle) override { co_return; }
    QCoro::Task<> loadProfileConfig(ZnCameraHandle, QString json) override {
        // Any line break in the profile text changes the recorded word, so the plain "load"
        // expected by the test also proves that the JSON was sent in compact form.
        calls << (json.contains('\n') ? "load (not compact)" : "load");
        co_return;
    }
    QCoro::Task<> activateProfileImageProcessing(ZnCameraHandle) override {
        calls << "activate";
        co_return;
    }
    QCoro::Task<> closeCamera(ZnCameraHandle) override {
        calls << "close";
        throw PlainException("Failed to close camera (code: -4)");
        // Never reached, but it makes the function a coroutine. The exception is therefore stored
        // in the task and comes out at the co_await, as a real failed call would, instead of being
        // thrown by the call itself.
        co_return;
    }
    QCoro::Task<> releaseHandle(ZnCameraHandle h) override {
        calls << QStringLiteral("release %1").arg(h.value);
        co_return;
    }
};

// The camera SDK road's repository over a gateway of the test's own, for one local camera.
struct SdkRoadRepository {
    // The repository takes references to the gateway and to the members below, so the gateway must
    // outlive this object. A test can pass a short limit to see a timeout without waiting out the
    // default one.
    explicit SdkRoadRepository(QuorbelDeviceDatasource& gateway,
                               int limitMs = SdkResultHandler::kDefaultTimeoutMs)
        : limits(limitMs), repository(gateway, bralix, sessions, limits) {}

    HttpClient client;
    BralixRemoteDataSourceImpl bralix{client};
    LocalCameraMainSessionStore sessions;
    // Declared before repository, as are bralix and sessions, because members are built in
    // declaration order and the repository's constructor is given all three.
    const SdkResultHandler limits;
    ProfileActivationRepositoryImpl repository;
    const std::shared_ptr<const DiscoveredLocalCamera> camera =
        std::make_shared<const DiscoveredLocalCamera>(QStringLiteral("CAM"), QStringLiteral("/dev/video3"));
};

// No exception may reach the caller although closeCamera throws. The recorded calls show the order
// that matters: load before activate, and the release of handle 9 still sent after the failed
// close, so the handle is not leaked.
TEST(ProfileActivationRepositoryTest, CloseFailureIsOnlyAWarning) {
    CloseFailsGateway gateway;
    SdkRoadRepository road(gateway);
    EXPECT_FALSE(test::failureOf(
        road.repository.activateProfile(road.camera, networkProfile("Day", {}), std::nullopt)));
    EXPECT_EQ(gateway.calls, (QStringList{"load", "activate", "close", "release 9"}));
}

// One camera that opens, takes a profile and closes without a word; its reads are each test's own.
class OneCameraGateway : public test::GatewayStub {
public:
    QCoro::Task<QStringList> discoverDevices() override { co_return QStringList{"CAM (/dev/video3)"}; }
    QCoro::Task<ZnCameraHandle> initDevice(int) override { co_return ZnCameraHandle{9}; }
    QCoro::Task<> openCamera(ZnCameraHandle) override { co_return; }
    QCoro::Task<> loadProfileConfig(ZnCameraHandle, QString) override { co_return; }
    QCoro::Task<> activateProfileImageProcessing(ZnCameraHandle) override { co_return; }
    QCoro::Task<> closeCamera(ZnCameraHandle) override { co_return; }
    QCoro::Task<> releaseHandle(ZnCameraHandle) override { co_return; }
};

// A camera that answers each read a moment later and counts how many wait at once.
class SlowReadsGateway final : public OneCameraGateway {
public:
    QStringList reads;
    int inFlight = 0;
    int maxInFlight = 0;

    QCoro::Task<QMap<QString, int>> getIspProperty(ZnCameraHandle, ZnIspImageProperties p) override {
        // Noted before the wait, so the list shows the order in which reads were asked for, not
        // the order in which answers came back.
        reads << QString::number(static_cast<int>(p));
        auto answer = answerLater({{"value", 0}, {"flag", 0}});
        co_return co_await std::move(answer);
    }
    QCoro::Task<QMap<QString, int>> getIspPropertyRange(ZnCameraHandle, ZnIspImageProperties) override {
        // The range is wide and the step is 1, so neither can explain a mismatch: whatever the
        // test names as not taken differs purely in the value held. Range reads use the same
        // counter as value reads, so the limit of four covers both.
        auto answer = answerLater({{"min", -100000}, {"max", 100000}, {"step", 1}, {"default", 0}});
        co_return co_await std::move(answer);
    }

private:
    QCoro::Task<QMap<QString, int>> answerLater(QMap<QString, int> answer) {
        // Counts a read from its start until its answer is ready. The pause hands control back to
        // the event loop so that other reads can start in between; if each answer came at once,
        // the highest count would never pass 1.
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        auto pause = delay(2);
        co_await std::move(pause);
        --inFlight;
        co_return answer;
    }
};

// The read-back asks the camera a few properties at a time, in the profile's order, and still
// compares every one of them.
TEST(ProfileActivationRepositoryTest, ReadsBackAFewValuesAtATimeInOrder) {
    SlowReadsGateway gateway;
    SdkRoadRepository road(gateway);
    CompleteProfile profile = networkProfile("Day", {});
    // Mode 0 is manual for both exposure and white balance. In an automatic mode the values it
    // controls are left out of the read-back, and the list would be shorter than 21.
    profile.ispSettings.exposureMode = 0;
    profile.ispSettings.whiteBalanceMode = 0;
    const UntakenProfileProperties untaken =
        test::await(road.repository.activateProfile(road.camera, profile, std::nullopt));
    // The profile's order (brightness, contrast, saturation, sharpness, white balance ...) by the
    // SDK's numbers, without the eHDR values.
    EXPECT_EQ(gateway.reads.join(' '), "0 1 2 11 3 4 5 6 7 8 9 10 12 13 14 15 16 17 18 19 20");
    EXPECT_EQ(gateway.maxInFlight, 4);
    // The gateway answers 0 for everything. The profile asks for brightness 7 and contrast 40, and
    // its remaining values match that 0, so just these two are named.
    ASSERT_EQ(untaken.size(), 2u) << "the profile's brightness and contrast, where the camera holds 0";
    EXPECT_EQ(untaken[0].id, PropertyIdentifier(IspPropertyId::brightness));
    EXPECT_EQ(untaken[1].id, PropertyIdentifier(IspPropertyId::contrast));
}

// A camera that never answers a value read, until the test lets the reads go.
class HungReadsGateway final : public OneCameraGateway {
public:
    int reads = 0;
    // One emission wakes all the reads that wait on it, so the test can end every hung coroutine
    // with a single signal.
    detail::CompletionSignal release;

    QCoro::Task<QMap<QString, int>> getIspProperty(ZnCameraHandle, ZnIspImageProperties) override {
        ++reads;
        auto released = qCoro(&release, &detail::CompletionSignal::done);
        co_await std::move(released);
        // By the time this answer comes the caller has given up on the read, so it stands for a
        // late reply that nobody waits for any more.
        co_return QMap<QString, int>{{"value", 0}, {"flag", 0}};
    }
};

// The first reads that get no answer end the read-back: no further value is asked for, each one
// is named as not read, and the activation waits out one time limit, not one per few values.
TEST(ProfileActivationRepositoryTest, OnceTheCameraStopsAnsweringTheRestIsNamedNotRead) {
    // Lives outside the inner block because the hung reads are coroutines of this object. They are
    // still suspended when the repository is destroyed, and they need the gateway and its signal
    // when they wake.
    HungReadsGateway gateway;
    {
        // The limit is 100 ms, which is the "0.1 seconds" in the message checked below.
        SdkRoadRepository road(gateway, 100);
        CompleteProfile profile = networkProfile("Day", {});
        profile.ispSettings.exposureMode = 0;
        profile.ispSettings.whiteBalanceMode = 0;
        const UntakenProfileProperties untaken =
            test::await(road.repository.activateProfile(road.camera, profile, std::nullopt));
        EXPECT_EQ(gateway.reads, 4) << "the first few at once, then none";
        ASSERT_EQ(untaken.size(), 21u) << "every value the profile sets by hand";
        // Entries 0 to 3 were asked and timed out, so they say that the read-back failed. Entries
        // 4 to 20 were never asked, so they are of the other kind; together they are the 21
        // values.
        for (std::size_t i = 0; i < untaken.size(); ++i) {
            SCOPED_TRACE(UntakenProfileMessage::describe(untaken[i]).toStdString());
            EXPECT_EQ(untaken[i].kind, i < 4 ? UntakenProfileProperty::Kind::readBackFailed
                                             : UntakenProfileProperty::Kind::notRead);
        }
        EXPECT_EQ(UntakenProfileMessage::describe(untaken[0]),
                  "Brightness: 7 asked, the read-back failed: Timeout: get ISP property value for brightness "
                  "did not complete within 0.1 seconds");
        EXPECT_EQ(UntakenProfileMessage::describe(untaken[4]),
                  "White Balance Mode: 0 asked, not read: the camera did not answer");
    }
    // Lets the four hung reads finish after the repository has gone, and settle gives them the
    // time to do so before the gateway itself is destroyed. A late answer must not reach into the
    // destroyed repository.
    emit gateway.release.done();
    test::settle();
}

// The network road end to end: a streaming camera is stopped, given the format, restarted, sent
// the profile and told to apply it; the re-read shows the values the camera took.
// A simulated network camera on loopback and a container whose local camera road is a stub.
class ProfileActivationNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null camera pointer.
        ASSERT_TRUE(rig.start());
        camera = rig.camera();
        // Replaced before any provider is read, so whatever the container builds later on the
        // local camera road gets the stub and no real device is touched.
        container.overrideWith(quorbelDeviceDatasourceProvider, std::shared_ptr<QuorbelDeviceDatasource>(
                                                                    std::make_shared<test::GatewayStub>()));
    }
    ProfileActivationRepository& repository() { return container.read(profileActivationRepositoryProvider); }
    // Made new on each call from the address and port the simulated camera really listens on. It
    // says that the camera is not streaming, so these tests involve no preview steps.
    std::shared_ptr<const ProfileCameraContext> context() const {
        return std::make_shared<const ProfileCameraContext>(
            networkContext(camera->address(), camera->httpPort(), false));
    }

    // Declared before the container, so the simulated camera is still up while the container's
    // clients are torn down. The camera pointer refers into the rig and is not owned here.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = nullptr;
    ProviderContainer container;
};

TEST_F(ProfileActivationNetworkTest, StreamingCameraGetsFormatAndProfileInOrder) {
    test::PrivateHome home;
    EventBus* bus = &container.read(eventBusProvider);
    BralixRemoteDataSource* source = &container.read(bralixDataSourceProvider);
    const QString ip = camera->address();
    const int port = camera->httpPort();
    // Height comes before width in this call: 1080, 1920. It matches the 1920x1080 in
    // networkContext, so the context describes the stream truthfully when the activation starts.
    test::await(source->startStream(ip, port, "h264", "NV12", 30, 1080, 1920));
    // Drops the request of the setup just above, so the list checked later begins with the
    // activation's own stop.
    camera->clearRequests();

    LocalCameraMainSessionStore sessions;
    ApplyProfileFormatUseCase apply(sessions, nullptr, container.read(bralixRepositoryProvider));
    ProfileActivationEffects effects(container.read(propertyRepositoryProvider), *bus);
    ActivateProfileUseCase useCase(container.read(profileRepositoryProvider),
                                   container.read(profileActivationRepositoryProvider), effects, apply, *bus);
    const ProfileCollection stored{"bralix-01", {networkProfile("Night", {1280, 720, 30, "NV12"})}, 0};
    test::await(container.read(profileRepositoryProvider).saveProfileCollection(stored));

    ActivateProfileUseCase::PreviewStep stop = [source, ip, port]() { return source->stopStream(ip, port); };
    // The step type returns no value, so this lambda awaits the start and drops its result. A
    // coroutine lambda reads its captures from the closure object, so that object has to stay
    // alive until the coroutine ends.
    ActivateProfileUseCase::PreviewStep start = [source, ip, port]() -> QCoro::Task<void> {
        auto started = source->startStream(ip, port, "h264", "NV12", 30, 720, 1280);
        co_await std::move(started);
    };
    test::ProfileEventLog profileEvents(*bus);
    PropertyEventLog propertyEvents(*bus);
    // The start step is passed before the stop step, although stop runs first. Both have the same
    // type, so the compiler would not notice a swap; the route order below would.
    const auto result = test::await(useCase.call(networkContext(ip, port, true), 0, start, stop));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->previewRestarted);

    QStringList routes;
    // Reads of image settings are left out, because the read-back and the refresh send many of
    // them. What remains are the requests that change something, and their order is the point of
    // the test.
    for (const auto& r : camera->requests()) {
        if (!r.route.startsWith("GET /image/settings")) routes << r.route;
    }
    EXPECT_EQ(routes, (QStringList{"POST /stream/stop", "PUT /stream/format", "POST /stream/start",
                                   "PUT /profile/config", "POST /profile/activate/image-processing"}));
    // This index counts all requests, not the filtered list. The profile being the fourth one also
    // shows that no setting was read before it was sent.
    EXPECT_TRUE(camera->requests().at(3).body.contains("\"ProfileName\":\"Night\""));
    EXPECT_EQ(camera->state().setting("brightness")->value, 7);
    test::settle();
    // Without this flag the loop would pass even if no brightness event had arrived at all.
    bool sawBrightness = false;
    for (const auto& e : propertyEvents.of<PropertyValueChangedEvent>()) {
        if (e->propertyId() == PropertyIdentifier(IspPropertyId::brightness)) {
            sawBrightness = true;
            EXPECT_EQ(e->value(), 7) << "the re-read shows what the camera now holds";
        }
    }
    EXPECT_TRUE(sawBrightness);
    EXPECT_EQ(profileEvents.of<ProfileActivatedEvent>().size(), 1u);

    // A refused step reaches the panel with the wrapped text.
    bralixsim::HttpFault refused;
    // The camera now answers the last step with HTTP 500. The error text must name the step and
    // the profile, so that a user can tell what was refused.
    refused.status = 500;
    camera->setFault("POST /profile/activate/image-processing", refused);
    EXPECT_FALSE(test::await(useCase.call(networkContext(ip, port, false), 0, start, stop)));
    test::settle();
    const auto failed = profileEvents.of<ProfileOperationFailedEvent>();
    // The same log has been running since the first activation, so a count of one also confirms
    // that the successful run announced no failure.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(
        failed[0]->error().startsWith("Exception: Failed to activate image processing for \"Night\": "))
        << failed[0]->error().toStdString();
}

// The network road reads each image setting and its range back after the camera applied the
// profile: refused values are named with what the camera holds; what an automatic mode the profile
// turns on controls is left out; a profile the camera takes whole names nothing. The grid's road
// (a discovered camera record) reads the same.
TEST_F(ProfileActivationNetworkTest, ValuesTheCameraDidNotTakeAreNamedWithWhatItHolds) {
    ProfileActivationRepository& repository = this->repository();
    const auto context = this->context();
    // The camera's own settings, as its on-sensor profile reads them: a profile it takes whole.
    CompleteProfile base = test::await(repository.loadOspProfile(context, std::nullopt));
    // The cases build on this start. With exposure on automatic, exposure time and gain are not
    // compared unless a case changes the mode.
    ASSERT_EQ(base.ispSettings.exposureMode, 1) << "the camera starts in auto exposure";
    using I = IspPropertyId;
    // change edits a copy of the camera's own profile; untaken lists what must be named
    // afterwards, each entry as property, value asked, value held and range.
    struct Case {
        const char* what;
        std::function<void(CompleteProfile&)> change;
        UntakenProfileProperties untaken;
    };
    const std::vector<Case> cases{
        {"taken whole", [](CompleteProfile&) {}, {}},
        {"out of range",
         [](CompleteProfile& p) {
             // 100000 lies outside 0 to 100, so the camera stays at 50 and the value is named.
             // Contrast 70 is changed in the same profile and taken, which shows that one refused
             // value does not drag the others along.
             p.ispSettings.saturation = 100000;
             p.ispSettings.contrast = 70;
         },
         {{I::saturation, 100000, 50, PropertyRange{0, 100, 1, 50}}}},
        {"in range but between the steps",
         [](CompleteProfile& p) {
             // The mode has to be manual for the temperature to count. Steps of 50 from 2800 give
             // 6000 and 6050, so 6025 falls between them although it is inside the range, and the
             // camera keeps 5000.
             p.ispSettings.whiteBalanceMode = 0;
             p.ispSettings.whiteBalanceTemperature = 6025;
         },
         {{I::whiteBalanceTemperature, 6025, 5000, PropertyRange{2800, 6500, 50, 5000}}}},
        {"auto exposure and auto white balance leave out what they control",
         [](CompleteProfile& p) {
             // These values would be named if they were compared. Exposure is automatic in the
             // base profile and white balance is set to automatic here, so the expected list is
             // empty.
             p.ispSettings.exposureTime = 99999999;
             p.ispSettings.exposureGain = 5;
             p.ispSettings.whiteBalanceMode = 1;
             p.ispSettings.whiteBalanceTemperature = 1;
         },
         {}},
        {"automatic gain leaves out the gain only",
         [](CompleteProfile& p) {
             // In mode 2 just the gain is automatic. The exposure time is still set by hand, so
             // 40000 against a maximum of 33333 is named with the 10000 held, while the gain is
             // passed over.
             p.ispSettings.exposureMode = 2;
             p.ispSettings.exposureTime = 40000;
             p.ispSettings.exposureGain = 5;
         },
         {{I::exposureTime, 40000, 10000, PropertyRange{10, 33333, 1, 10000}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the camera back to its own settings before each case. Otherwise a value taken in
        // one case, such as contrast 70, would be the value held in the next.
        test::await(repository.activateProfile(context, base, std::nullopt));
        CompleteProfile asked = base;
        c.change(asked);
        EXPECT_EQ(test::await(repository.activateProfile(context, asked, std::nullopt)), c.untaken);
    }

    CompleteProfile outOfRange = base;
    outOfRange.ispSettings.saturation = 100000;
    // The same refused saturation sent through the other overload, which takes a discovered camera
    // record instead of a context. The expected entry is identical, so both roads must compare
    // alike.
    auto record = std::make_shared<const BralixEntity>(BralixEntityFields{
        .ip = camera->address(), .deviceName = QStringLiteral("bralix-01"), .port = camera->httpPort()});
    EXPECT_EQ(test::await(repository.activateProfile(record, outOfRange, std::nullopt)),
              (UntakenProfileProperties{{I::saturation, 100000, 50, PropertyRange{0, 100, 1, 50}}}));
}

// On the network road too every value is accounted for: a setting the camera does not support is a
// control it lacks, a read it refuses is named with its reason, a value between its steps with the
// step.
TEST_F(ProfileActivationNetworkTest, EveryValueIsAccountedForEvenWhenItCannotBeRead) {
    ProfileActivationRepository& repository = this->repository();
    const auto context = this->context();
    CompleteProfile asked = test::await(repository.loadOspProfile(context, std::nullopt));
    asked.ispSettings.saturation = 40;
    asked.ispSettings.whiteBalanceMode = 0;
    asked.ispSettings.whiteBalanceTemperature = 6025;
    // Switched off only after the profile was loaded, so the profile still carries a saturation
    // for a control the camera no longer offers.
    camera->state().setting("saturation")->supported = false;
    bralixsim::HttpFault refused;
    refused.status = 503;
    // The fault is used up by one request. Its route covers every setting, and brightness is the
    // first one read, so brightness gets the 503 and the reads after it are answered normally.
    refused.times = 1;
    camera->setFault("GET /image/settings/{name}", refused);

    QStringList named;
    for (const UntakenProfileProperty& p :
         test::await(repository.activateProfile(context, asked, std::nullopt)))
        named << UntakenProfileMessage::describe(p);
    // Stops here on a wrong count, since the checks below index the list. The three entries follow
    // the profile's order, not the kind of problem.
    ASSERT_EQ(named.size(), 3) << named.join('\n').toStdString();
    EXPECT_TRUE(
        named[0].startsWith("Brightness: 0 asked, the read-back failed: HttpException [bad response]: "
                            "HTTP 503 for http://"))
        << named[0].toStdString();
    EXPECT_EQ(named[1], "Saturation: 40 asked, the camera has no such control");
    // 6025 is inside the range but not on a step, so the message gives the step of 50 as the
    // reason; a range would not explain the refusal.
    EXPECT_EQ(named[2], "CCT: 6025 asked, 5000 held (step 50)");
}

// A profile in UVC mode, which a network camera lacks, activated on one: every value it sets by hand
// is named as a control the camera lacks, in the words of the local camera's road, whether the
// camera is reached through the panel's context or the grid's camera record.
TEST_F(ProfileActivationNetworkTest, AProfileInAModeTheCameraLacksNamesEachValueItSets) {
    ProfileActivationRepository& repository = this->repository();
    // Starts from a profile the camera itself delivered and then switches the mode, so that the
    // mode is what makes it unfit for this camera.
    CompleteProfile uvc = test::await(repository.loadOspProfile(context(), std::nullopt));
    uvc.profileName = QStringLiteral("UVC on network");
    uvc.controlMode = ControlMode::uvc;
    uvc.uvcSettings.pan = 7200;
    uvc.uvcSettings.tilt = 3600;
    // Auto exposure and auto white balance: what they control is not set by hand.
    uvc.uvcSettings.exposureMode = 1;
    uvc.uvcSettings.whiteBalanceMode = 1;
    // Both mode settings are listed because the profile sets them itself; the values they control
    // are missing because the automatic modes are on. Values of 0 are named too: a default still
    // counts as asked.
    const std::string named =
        "Brightness: 0 asked, the camera has no such control\n"
        "Contrast: 0 asked, the camera has no such control\n"
        "Saturation: 0 asked, the camera has no such control\n"
        "Sharpness: 0 asked, the camera has no such control\n"
        "White Balance Mode: 1 asked, the camera has no such control\n"
        "Exposure Mode: 1 asked, the camera has no such control\n"
        "Gamma: 0 asked, the camera has no such control\n"
        "Backlight: 0 asked, the camera has no such control\n"
        "Pan: 7200 asked, the camera has no such control\n"
        "Tilt: 3600 asked, the camera has no such control\n"
        "Zoom: 0 asked, the camera has no such control";
    // Joins all messages into one text, so a difference in number, order or wording fails the
    // comparison, and both roads are held to the same expected text.
    auto describe = [](const UntakenProfileProperties& untaken) {
        QStringList lines;
        for (const UntakenProfileProperty& p : untaken) lines << UntakenProfileMessage::describe(p);
        return lines.join('\n').toStdString();
    };
    EXPECT_EQ(describe(test::await(repository.activateProfile(context(), uvc, std::nullopt))), named);
    auto record = std::make_shared<const BralixEntity>(BralixEntityFields{
        .ip = camera->address(), .deviceName = QStringLiteral("bralix-01"), .port = camera->httpPort()});
    EXPECT_EQ(describe(test::await(repository.activateProfile(record, uvc, std::nullopt))), named);
}

// A camera's on-sensor profile answer nested 200,000 lists deep is refused by the reader before
// any profile code sees it (it once crashed the program while being dumped into the log).
TEST_F(ProfileActivationNetworkTest, AnOnSensorProfileAnswerNestedWithoutEndIsRefused) {
    bralixsim::HttpFault deep;
    // 200,000 levels against the reader's limit of 64. The refusal has to come while reading,
    // since code that walks such a value recursively could run out of stack.
    deep.nestDepth = 200000;
    camera->setFault("GET /profile/osp/config", deep);
    // The error is raised to the caller of loadOspProfile as an ordinary exception, so the program
    // keeps running and can show the reason.
    const std::exception_ptr failure = test::failureOf(repository().loadOspProfile(context(), std::nullopt));
    ASSERT_TRUE(failure);
    EXPECT_EQ(errorText(failure), "FormatException: answer nested too deeply: more than 64 levels");
}

}  // namespace
}  // namespace zv
