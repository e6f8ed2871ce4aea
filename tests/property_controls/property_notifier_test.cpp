/*
 * Checks how a selected camera becomes a property target and how a notifier, keyed by that target
 * and one property, loads, writes and follows events. The first group feeds hand-built main-camera
 * states to the mapper and to the providers derived from it. The second group runs real notifiers
 * on a scripted repository, a recorded event bus and a short load limit. Loads are posted and
 * results also come back as bus events, so the tests wait for the event loop before they read a
 * state.
 */
#include "features/property_controls/presentation/providers/property_notifier.h"

#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/property_controls/data/services/sdk_result_handler.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/presentation/providers/property_control_target_mapper.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/property_controls/presentation/providers/time_unit_notifier.h"
#include "property_controls/property_test_support.h"
#include "support/log_capture.h"

namespace zv {
namespace {

using test::settle;
using test::waitUntil;

// Builds a selected local camera whose id is its device path. The session id is derived from the
// path as well, so "/dev/video0" gives "main-/dev/video0". Without a session the state still says
// selected, which is the case the mapper must turn into no target.
MainCameraState localState(const QString& name, const QString& path, ZnCameraInterfaceType type,
                           bool withSession = true) {
    auto camera = std::make_shared<UsbLocalCamera>(name, path, type, QList<LocalCameraFormatEntity>{},
                                                   std::nullopt, ZnUsbDeviceSpeed::superSpeed, QString(),
                                                   QString(), QString(), QString(), QString());
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    state.id = path;
    state.cameraType = CameraType::local;
    state.localCamera = camera;
    if (withSession) {
        state.session = LocalCameraSession{
            QStringLiteral("main-") + path, {name, path, 0, name}, type, ZnCameraHandle{3}, true};
    }
    return state;
}

// Builds a selected network camera whose id is its IP address. The two flags are passed separately
// because the mapper has to count the camera as connected when either of them is set.
MainCameraState bralixState(bool initialized, bool connected) {
    BralixEntityFields fields;
    fields.ip = QStringLiteral("127.0.0.2");
    fields.deviceName = QStringLiteral("bralix-01");
    fields.port = 8080;
    fields.initialized = initialized;
    fields.isConnected = connected;
    MainCameraState state;
    state.status = MainCameraSelectionStatus::selected;
    state.id = fields.ip;
    state.cameraType = CameraType::bralix;
    state.bralix = BralixEntity(fields);
    return state;
}

TEST(PropertyControlTargetTest, MapsTheMainCameraStateByKindAndMode) {
    // The defaulted fields matter only for rows that expect a target. Rows without one stop at
    // hasTarget, because the loop moves on before the other fields are compared.
    struct Case {
        const char* what;
        ControlMode mode;
        MainCameraState state;
        bool hasTarget;
        bool isUvcMode = false;
        bool isConnected = false;
        bool supportsControls = false;
        CameraPropertyCapabilities capabilities{};
    };
    const auto usb = ZnCameraInterfaceType::usb;
    MainCameraState selecting =
        localState(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), usb);
    // The camera and its session stay complete here, so the status alone must be what withholds
    // the target. The failed state below works the same way with an initialised and connected
    // network camera.
    selecting.status = MainCameraSelectionStatus::selecting;
    MainCameraState failed = bralixState(true, true);
    failed.status = MainCameraSelectionStatus::error;
    // Some rows differ from their neighbours in one respect. The MIPI camera in uvc mode keeps
    // isUvcMode false, since that mode takes effect for USB cameras only; a network camera ignores
    // it too. The boot loader still gets a connected target, but with supportsControls false, so
    // the controls can say why they are unavailable. The second capability is set just for the
    // AR0822 camera.
    const std::vector<Case> cases = {
        {"USB in isp",
         ControlMode::isp,
         localState("HZC-AR0234-C", "/dev/video0", usb),
         true,
         false,
         true,
         true,
         {true, false}},
        {"USB in uvc",
         ControlMode::uvc,
         localState("HZC-AR0234-C", "/dev/video0", usb),
         true,
         true,
         true,
         true,
         {true, false}},
        {"eHDR USB",
         ControlMode::uvc,
         localState("HZC-AR0822-C", "/dev/video2", usb),
         true,
         true,
         true,
         true,
         {true, true}},
        {"MIPI in uvc",
         ControlMode::uvc,
         localState("MZC-AR0234", "/dev/video4", ZnCameraInterfaceType::mipiCsi2),
         true,
         false,
         true,
         true,
         {false, false}},
        {"boot loader",
         ControlMode::isp,
         localState("UnknownBoot", "/dev/video6", usb),
         true,
         false,
         true,
         false,
         {true, false}},
        {"local without session", ControlMode::isp, localState("HZC-AR0234-C", "/dev/video0", usb, false),
         false},
        {"Bralix initialised",
         ControlMode::uvc,
         bralixState(true, false),
         true,
         false,
         true,
         true,
         {false, false}},
        {"Bralix connected",
         ControlMode::isp,
         bralixState(false, true),
         true,
         false,
         true,
         true,
         {false, false}},
        {"Bralix neither",
         ControlMode::isp,
         bralixState(false, false),
         true,
         false,
         false,
         true,
         {false, false}},
        {"selecting", ControlMode::isp, selecting, false},
        {"error", ControlMode::isp, failed, false},
        {"none", ControlMode::isp, MainCameraState{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto target = PropertyControlTargetMapper::fromMainCameraState(c.mode, c.state);
        // This has to be an assertion that ends the test, because the lines after the null check
        // read through the optional and rely on the row's expectation being right.
        ASSERT_EQ(target.has_value(), c.hasTarget);
        if (!target) continue;
        EXPECT_EQ(target->isUvcMode, c.isUvcMode);
        EXPECT_EQ(target->isConnected, c.isConnected);
        EXPECT_EQ(target->supportsControls, c.supportsControls);
        EXPECT_EQ(target->capabilities, c.capabilities);
        // A target carries either local or network details, never both in these cases, so each
        // branch also checks that the other kind is empty.
        if (target->cameraType == CameraType::local) {
            ASSERT_TRUE(target->localTarget.has_value());
            EXPECT_FALSE(target->bralixTarget.has_value());
            EXPECT_EQ(target->cameraId, c.state.localCamera->devicePath());
            EXPECT_EQ(target->localTarget->sessionId, c.state.session->id);
            EXPECT_EQ(target->localTarget->interfaceType, c.state.localCamera->interfaceType());
        } else {
            EXPECT_EQ(target->cameraId, "127.0.0.2");
            EXPECT_EQ(target->displayName, "bralix-01 (127.0.0.2)");
            EXPECT_EQ(target->bralixTarget, (BralixPropertyTarget{"127.0.0.2", 8080}));
            EXPECT_FALSE(target->localTarget.has_value());
        }
    }
}

// A target counts as streaming when the camera type and the id both match the preview and the
// preview reports that it is running. Each false row breaks one of these conditions or leaves a
// side out: for example, "/dev/video0" under the network camera type has the right id but the
// wrong type.
TEST(PropertyControlTargetTest, StreamingFlagNeedsTheSameCameraStreaming) {
    const auto local = PropertyControlTargetMapper::fromMainCameraState(
        ControlMode::isp, localState("HZC-AR0234-C", "/dev/video0", ZnCameraInterfaceType::usb));
    const auto bralix =
        PropertyControlTargetMapper::fromMainCameraState(ControlMode::isp, bralixState(true, true));
    struct Case {
        const char* what;
        std::optional<CameraPropertyControlTarget> target;
        PropertyPreviewStreamingStatus preview;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"same device", local, {CameraType::local, "/dev/video0", true}, true},
        {"same device, stopped", local, {CameraType::local, "/dev/video0", false}, false},
        {"other device", local, {CameraType::local, "/dev/video2", true}, false},
        {"Bralix preview with the device path", local, {CameraType::bralix, "/dev/video0", true}, false},
        {"same host", bralix, {CameraType::bralix, "127.0.0.2", true}, true},
        {"other host", bralix, {CameraType::bralix, "127.0.0.3", true}, false},
        {"host as a local preview", bralix, {CameraType::local, "127.0.0.2", true}, false},
        {"no preview target", bralix, {std::nullopt, {}, true}, false},
        {"no control target", std::nullopt, {CameraType::local, "/dev/video0", true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isPropertyTargetStreaming(c.target, c.preview), c.expected);
    }
}

TEST(PropertyControlTargetTest, ProvidersFollowTheCameraTheModeAndThePreview) {
    ProviderContainer container;
    EXPECT_EQ(container.read(propertyControlModeProvider).state(), ControlMode::isp);
    // The same two references are read after each change below, so the derived providers must
    // recompute in place when the camera, the mode or the preview changes.
    auto& target = container.read(currentPropertyControlTargetProvider);
    auto& streaming = container.read(isCurrentPropertyTargetStreamingProvider);
    EXPECT_FALSE(target.state().has_value());
    EXPECT_FALSE(streaming.state()) << "no preview reports streaming yet";

    container.read(propertyControlMainCameraProvider)
        .setMainCameraState(localState("HZC-AR0234-C", "/dev/video0", ZnCameraInterfaceType::usb));
    ASSERT_TRUE(target.state().has_value());
    EXPECT_FALSE(target.state()->isUvcMode);
    // The camera is not set again here. The mode change alone must rebuild the target, which is
    // why isUvcMode flips from false to true for the same USB camera.
    container.read(propertyControlModeProvider).setMode(ControlMode::uvc);
    EXPECT_TRUE(target.state()->isUvcMode);

    container.read(propertyPreviewStreamingStatusProvider)
        .setStatus({CameraType::local, "/dev/video0", true});
    EXPECT_TRUE(streaming.state());
    container.read(propertyPreviewStreamingStatusProvider)
        .setStatus({CameraType::local, "/dev/video2", true});
    EXPECT_FALSE(streaming.state()) << "the preview streams another camera";
}

TEST(PropertyControlTargetTest, TimeUnitByIndex) {
    ProviderContainer container;
    auto& unit = container.read(timeUnitNotifierProvider, QStringLiteral("IspPropertyId.exposureTime"));
    EXPECT_EQ(unit.state(), TimeUnit::microseconds);
    unit.setUnitByIndex(1);
    EXPECT_EQ(unit.state(), TimeUnit::milliseconds);
    EXPECT_EQ(
        container.read(timeUnitNotifierProvider, QStringLiteral("RealtimePropertyId.currentExposureTime"))
            .state(),
        TimeUnit::microseconds)
        << "each key has its own unit";
    // Index 7 lies outside the two units. The unit was milliseconds just before, so the result
    // shows that an unknown index falls back to microseconds and does not keep the previous
    // choice.
    unit.setUnitByIndex(7);
    EXPECT_EQ(unit.state(), TimeUnit::microseconds);
    EXPECT_EQ(TimeUnits::symbols(), (QStringList{"µs", "ms"}));
    EXPECT_EQ(TimeUnits::text(TimeUnit::milliseconds), "TimeUnit.milliseconds");
}

// Answers from a table after a pause; set failures are scripted per property.
class SlowRepository final : public PropertyRepository {
public:
    test::ScriptedRepository table;
    // Both delays are in milliseconds and start at zero, which skips the pause entirely. Tests set
    // them against the 60 ms load limit: 250 overruns it, while 40 stays inside it.
    int getDelayMs = 0;
    int setDelayMs = 0;
    // An entry stays in force for every later write of that property until it is replaced. It is
    // expected to throw; if it returned normally, the write would go on to the table.
    std::map<PropertyIdentifier, std::function<void()>> setFailures;
    // Reads of these fail as the SDK answers a property the camera does not have.
    std::set<PropertyIdentifier> unsupported;

    // Counted before the pause, so a test can tell that a read is under way while table.calls is
    // still empty.
    int getsStarted = 0;

    // The order is count, pause, refuse, then read. An unsupported property therefore counts as a
    // started read but never reaches the table. The parameters are taken by value, so they live in
    // the coroutine frame and stay valid across the pause.
    QCoro::Task<Property> getProperty(PropertyOperationTarget target, PropertyIdentifier id) override {
        ++getsStarted;
        if (getDelayMs > 0) {
            auto pause = delay(getDelayMs);
            co_await std::move(pause);
        }
        if (unsupported.count(id)) {
            throw PropertyUnsupportedException(
                QStringLiteral("Unsupported get property: PlatformException(UNSUPPORTED_PROPERTY, "
                               "HZC-AR0234-C cannot support this function: ISP property 7)"));
        }
        auto read = table.getProperty(target, id);
        const Property p = co_await std::move(read);
        co_return p;
    }
    // Value and range reads go straight to the table: they are neither delayed nor counted in
    // getsStarted, which follows full property reads only.
    QCoro::Task<PropertyValue> getPropertyValue(PropertyOperationTarget target,
                                                PropertyIdentifier id) override {
        return table.getPropertyValue(std::move(target), id);
    }
    QCoro::Task<PropertyRange> getPropertyRange(PropertyOperationTarget target,
                                                PropertyIdentifier id) override {
        return table.getPropertyRange(std::move(target), id);
    }
    QCoro::Task<void> setPropertyValue(PropertyOperationTarget target, PropertyIdentifier id, int value,
                                       std::optional<int> flag) override {
        if (setDelayMs > 0) {
            auto pause = delay(setDelayMs);
            co_await std::move(pause);
        }
        // The scripted failure runs before the table is touched, so a refused write leaves the
        // stored value as it was and a read-back returns the old one. With a gain of 100 and a
        // refused 120, the next read still gives 100.
        if (auto it = setFailures.find(id); it != setFailures.end()) it->second();
        auto write = table.setPropertyValue(target, id, value, flag);
        co_await std::move(write);
    }
    QCoro::Task<int> getCurrentExposure(PropertyOperationTarget target) override {
        return table.getCurrentExposure(std::move(target));
    }
    QCoro::Task<int> getCurrentGain(PropertyOperationTarget target) override {
        return table.getCurrentGain(std::move(target));
    }
};

class PropertyNotifierTest : public ::testing::Test {
protected:
    // The overrides must be in place before the first watch, because a notifier gets its bus,
    // repository and time limit from this container. The limit of 60 ms is what appears as "0.06
    // seconds" in the time-out message. Dereferencing the mapper's result is fine here, since a
    // selected local camera with a session always maps to a target.
    void SetUp() override {
        container.overrideWith(eventBusProvider, events.bus);
        container.overrideWith(propertyRepositoryProvider, std::shared_ptr<PropertyRepository>(repository));
        container.overrideWith(propertyLoadTimeoutMsProvider, std::make_shared<int>(60));
        repository->table.put(
            Property{IspPropertyId::exposureGain, 100, 0, 255, 1, 64, PropertyMode::manual});
        target = *PropertyControlTargetMapper::fromMainCameraState(
            ControlMode::isp, localState("HZC-AR0234-C", "/dev/video0", ZnCameraInterfaceType::usb));
    }
    // The handles share ownership of the notifiers, so they are released first, while the
    // container and the services the notifiers use still exist.
    void TearDown() override {
        handles.clear();
        container.disposeAll();
    }

    // Watches a property on the fixture's target, or on another one if given. The stored handle
    // keeps the notifier alive until TearDown, so the returned reference stays valid even when the
    // vector grows. A test that needs disposal has to hold its own handle instead.
    PropertyNotifier& watch(PropertyIdentifier id,
                            std::optional<CameraPropertyControlTarget> on = std::nullopt) {
        handles.push_back(propertyNotifierProvider.watch(container, PropertyParams{on.value_or(target), id}));
        return *handles.back();
    }
    // Lets the posted work and bus events run before the state is read; a state read straight
    // after a publish could still be the old one.
    PropertyState settled(PropertyNotifier& n) {
        settle(10);
        return n.state();
    }
    PropertyOperationTarget operationTarget() const {
        return PropertyOperationTarget::fromPropertyTarget(target);
    }

    // Members are destroyed in reverse order, so the bus and the repository outlive the container
    // that was given them, and the handles go before the container.
    test::EventRecorder events;
    std::shared_ptr<SlowRepository> repository = std::make_shared<SlowRepository>();
    ProviderContainer container;
    CameraPropertyControlTarget target;
    std::vector<std::shared_ptr<PropertyNotifier>> handles;
    test::LogCapture logs;
};

TEST_F(PropertyNotifierTest, LoadsAfterTheBuildAndWritesThroughTheUseCase) {
    auto& gain = watch(IspPropertyId::exposureGain);
    EXPECT_TRUE(gain.state().isLoading());
    EXPECT_TRUE(repository->table.calls.isEmpty()) << "the load is posted, not run inside the build";
    ASSERT_TRUE(waitUntil([&] { return gain.state().isLoaded(); }));
    EXPECT_EQ(gain.state().property->value, 100);
    EXPECT_TRUE(logs.find("Loading property exposureGain for HZC-AR0234-C").has_value());

    // Awaiting the write covers the call itself; the settling that follows gives the resulting
    // events time to arrive before the value is compared.
    test::await(gain.setValue(120));
    EXPECT_EQ(settled(gain).property->value, 120);
    EXPECT_EQ(repository->table.calls.last(), "set(exposureGain=120,flag=none)");
}

TEST_F(PropertyNotifierTest, UnusableTargetsAndHardwarePropertiesNeverReachTheCamera) {
    // This device name maps to a target without control support. The load must end in the error
    // form, and a later write must leave that same error standing rather than replace it with
    // another.
    CameraPropertyControlTarget boot = *PropertyControlTargetMapper::fromMainCameraState(
        ControlMode::isp, localState("UnknownBoot", "/dev/video6", ZnCameraInterfaceType::usb));
    auto& blocked = watch(IspPropertyId::brightness, boot);
    EXPECT_EQ(settled(blocked), PropertyState::error("Property controls are unavailable for UnknownBoot."));
    test::await(blocked.setValue(3));
    EXPECT_EQ(blocked.state(), PropertyState::error("Property controls are unavailable for UnknownBoot."));

    CameraPropertyControlTarget uvc = *PropertyControlTargetMapper::fromMainCameraState(
        ControlMode::uvc, localState("HZC-AR0234-C", "/dev/video0", ZnCameraInterfaceType::usb));
    // The iris gets a loaded state that holds only an id and the manual mode, with no value or
    // range. It is therefore loaded but not complete, and setting it does nothing. The empty call
    // list at the end covers this property as well as the blocked brightness.
    auto& iris = watch(UvcPropertyId::iris, uvc);
    const PropertyState loaded = settled(iris);
    ASSERT_TRUE(loaded.isLoaded());
    EXPECT_EQ(*loaded.property, (Property{UvcPropertyId::iris, {}, {}, {}, {}, {}, PropertyMode::manual}));
    EXPECT_FALSE(loaded.property->isComplete());
    test::await(iris.setValue(4));
    EXPECT_TRUE(repository->table.calls.isEmpty()) << repository->table.calls.join(", ").toStdString();
}

TEST_F(PropertyNotifierTest, ATimedOutLoadShowsTheLimitUntilTheLateReadArrives) {
    // The read takes 250 ms against a limit of 60 ms. The notifier turns to its error at the
    // limit, but the read itself is not cancelled; when it ends, its event brings the state to
    // loaded with the value 100.
    repository->getDelayMs = 250;
    auto& gain = watch(IspPropertyId::exposureGain);
    ASSERT_TRUE(waitUntil([&] { return gain.state().isError(); }));
    EXPECT_EQ(gain.state().message,
              "Timeout: load property exposureGain did not complete within 0.06 seconds");
    const auto warning = logs.find(
        "Error for exposureGain: Timeout: load property exposureGain did not complete within 0.06 seconds");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->level, LogLevel::warning);
    EXPECT_EQ(warning->tag, "PropertyNotifier");
    ASSERT_TRUE(waitUntil([&] { return gain.state().isLoaded(); })) << "the retrieved event of the late read";
    EXPECT_EQ(gain.state().property->value, 100);
}

// A refused value is read back: the state holds what the camera holds, with the refusal told in the
// words of the value boxes' notes, and the refusal is logged once.
TEST_F(PropertyNotifierTest, RefusedWritesAreReadBackAndToldTimedOutWritesTurnToError) {
    // The range and the step give the second case its refusal: 0 and 3600 are valid positions,
    // while 3599 falls just short of a step and must not be rounded to it.
    repository->table.put(Property{UvcPropertyId::pan, 0, -36000, 36000, 3600, 0, PropertyMode::manual});
    CameraPropertyControlTarget uvc = *PropertyControlTargetMapper::fromMainCameraState(
        ControlMode::uvc, localState("HZC-AR0234-C", "/dev/video0", ZnCameraInterfaceType::usb));
    auto& pan = watch(UvcPropertyId::pan, uvc);
    auto& gain = watch(IspPropertyId::exposureGain);
    ASSERT_TRUE(waitUntil([&] { return gain.state().isLoaded() && pan.state().isLoaded(); }));
    const PropertyState before = gain.state();
    // This stays in place for the whole first table but decides only the third case. The value 300
    // fails the range check, as its logged reason shows, and pan has no scripted failure.
    repository->setFailures[IspPropertyId::exposureGain] = [] {
        throw PropertySdkException(QStringLiteral(
            "Error during set ISP property exposureGain: PlatformException(SDK_BUSY, , null, null)"));
    };
    // Here asked is the value written and held is the one the camera keeps. The same refusal is
    // worded twice: note is the short form carried in the state, logged is the full warning.
    struct Case {
        const char* what;
        PropertyNotifier* notifier;
        int asked;
        int held;
        QString note;
        QString logged;
    };
    const std::vector<Case> cases{
        {"out of range", &gain, 300, 100, "300 is out of range (0 to 255); the camera holds 100",
         "Failed to set exposureGain to 300: Value 300 is out of range [0-255] for property exposureGain; "
         "the camera holds 100"},
        {"between two steps", &pan, 3599, 0, "3599 is not a step of 3600; the camera holds 0",
         "Failed to set pan to 3599: Value 3599 does not align with step size 3600 for property pan; the "
         "camera holds 0"},
        {"turned down by the camera", &gain, 120, 100,
         "120 was refused (Error during set ISP property exposureGain: PlatformException(SDK_BUSY, , null, "
         "null)); the camera holds 100",
         "Failed to set exposureGain to 120: Error during set ISP property exposureGain: "
         "PlatformException(SDK_BUSY, , null, null); the camera holds 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so that the warnings counted below belong to this write alone.
        logs.clear();
        const int readsBefore = repository->getsStarted;
        // The refusal comes with the state that follows the write; the read's own event replaces it.
        std::vector<PropertyState> states;
        PropertyNotifier* notifier = c.notifier;
        // The slot holds a reference to a vector local to this pass of the loop, so it has to be
        // disconnected before the pass ends; a later change of the notifier would otherwise write
        // to a dead vector.
        const QMetaObject::Connection watching = QObject::connect(
            notifier, &NotifierBase::changed, [&states, notifier] { states.push_back(notifier->state()); });
        test::await(notifier->setValue(c.asked));
        settle(10);
        QObject::disconnect(watching);
        EXPECT_EQ(repository->getsStarted, readsBefore + 1) << "read back from the camera";
        ASSERT_FALSE(states.empty());
        // The first recorded state is checked, not the last, because the refusal is present only
        // until the event of the read-back replaces the state. The held value must be right in
        // both.
        ASSERT_TRUE(states.front().isLoaded());
        EXPECT_EQ(states.front().property->value, c.held);
        EXPECT_EQ(states.front().refusal, (PropertyRefusal{c.asked, c.note}));
        EXPECT_EQ(notifier->state().property->value, c.held);
        QStringList warnings;
        // Keeping every warning that mentions the asked value, and comparing the whole list, makes
        // a second warning for the same refusal fail the test.
        for (const auto& e : logs.entries()) {
            if (e.level == LogLevel::warning && e.message.contains(QString::number(c.asked)))
                warnings << e.message;
        }
        EXPECT_EQ(warnings, QStringList{c.logged});
    }
    EXPECT_EQ(settled(gain).property, before.property);
    EXPECT_FALSE(repository->table.calls.join(",").contains("set(exposureGain=300")) << "never sent";

    // A write that got no answer in time, by the property layer's limit or by the SDK plug-in's own
    // (as the data source hands it on), says nothing of what the camera holds: no read-back asks the
    // silent camera again, and the control turns to its error form.
    struct TimedOut {
        const char* what;
        std::function<void()> failure;
        QString reason;
    };
    const std::vector<TimedOut> timedOut{
        {"the property time-out",
         [] {
             throw PropertyTimeoutException(
                 QStringLiteral("Timeout: set property did not complete within 3 seconds"));
         },
         "Timeout: set property did not complete within 3 seconds"},
        {"the plug-in's call limit",
         [] {
             // The platform error passes through the same conversion that the data source applies,
             // which prefixes the operation name. This checks that the notifier recognises the
             // plug-in's time-out after conversion, when it no longer arrives as the plain
             // property time-out.
             std::rethrow_exception(
                 SdkResultHandler::convert(std::make_exception_ptr(PlatformException(
                                               QStringLiteral("SDK_CALL_TIMEOUT"),
                                               QStringLiteral("setIspProperty did not answer within 3000 ms"),
                                               QStringLiteral("setIspProperty"))),
                                           QStringLiteral("set ISP property exposureGain")));
         },
         "Error during set ISP property exposureGain: PlatformException(SDK_CALL_TIMEOUT, setIspProperty did "
         "not answer within 3000 ms, setIspProperty, null)"},
    };
    for (const TimedOut& c : timedOut) {
        SCOPED_TRACE(c.what);
        // The previous pass leaves the notifier in its error form, where a write is turned away
        // before it reaches the repository. A fresh load is needed for the scripted failure to be
        // hit; that script affects writes only, so the load succeeds.
        test::await(gain.load());
        ASSERT_TRUE(settled(gain).isLoaded());
        repository->setFailures[IspPropertyId::exposureGain] = c.failure;
        // Taken after the reload, so that the reload's own read is not mistaken for a read-back.
        const int readsBefore = repository->getsStarted;
        test::await(gain.setValue(10));
        EXPECT_EQ(settled(gain), PropertyState::error(c.reason)) << gain.state().toString().toStdString();
        EXPECT_EQ(repository->getsStarted, readsBefore) << "no read-back";
        EXPECT_TRUE(logs.find("Failed to set exposureGain: " + c.reason).has_value());

        // After a time-out there is no loaded property to check a value against. The next write
        // therefore ends in a different error, asking for a refresh, even though 12 is within the
        // range.
        test::await(gain.setValue(12));
        EXPECT_EQ(gain.state(), PropertyState::error("Property not loaded. Please refresh and try again."));
    }
}

TEST_F(PropertyNotifierTest, FollowsOnlyTheEventsOfItsOwnCameraAndProperty) {
    auto& gain = watch(IspPropertyId::exposureGain);
    ASSERT_TRUE(waitUntil([&] { return gain.state().isLoaded(); }));
    const PropertyState before = gain.state();

    // The first event differs from the watched one in its camera id alone, the second in its
    // property alone. Each must be ignored, which shows that both parts of the key are compared.
    PropertyOperationTarget other = operationTarget();
    other.cameraId = QStringLiteral("/dev/video2");
    events.bus->publish(std::make_shared<PropertyValueChangedEvent>(7, IspPropertyId::exposureGain,
                                                                    PropertyChangeSource::userSet, other));
    events.bus->publish(std::make_shared<PropertyValueChangedEvent>(
        7, IspPropertyId::brightness, PropertyChangeSource::userSet, operationTarget()));
    EXPECT_EQ(settled(gain), before);

    // A change reported by the camera is taken over like one made by the user, and the optional
    // mode in the event replaces the stored one along with the value.
    events.bus->publish(std::make_shared<PropertyValueChangedEvent>(42, IspPropertyId::exposureGain,
                                                                    PropertyChangeSource::cameraUpdate,
                                                                    operationTarget(), PropertyMode::auto_));
    EXPECT_EQ(settled(gain).property->value, 42);
    EXPECT_EQ(gain.state().property->mode, PropertyMode::auto_);

    events.bus->publish(
        std::make_shared<PropertyOperationFailedEvent>(QStringLiteral("boom"), QStringLiteral("get property"),
                                                       IspPropertyId::exposureGain, operationTarget()));
    EXPECT_EQ(settled(gain), PropertyState::error("boom"))
        << "a failed read turns the control into its error form";
    // The reset event carries a whole property, so it can bring the notifier from the error form
    // back to loaded without another read.
    events.bus->publish(std::make_shared<PropertyResetEvent>(
        Property{IspPropertyId::exposureGain, 64, 0, 255, 1, 64, PropertyMode::manual},
        IspPropertyId::exposureGain, operationTarget()));
    EXPECT_EQ(settled(gain).property->value, 64);
}

TEST_F(PropertyNotifierTest, NothingIsLoadedOrSetOnceDisposed) {
    {
        // The handle is dropped at the end of this block, before the event loop runs, so the
        // posted load finds its notifier already gone.
        auto handle =
            propertyNotifierProvider.watch(container, PropertyParams{target, IspPropertyId::exposureGain});
    }
    settle(10);
    EXPECT_TRUE(repository->table.calls.isEmpty()) << "a notifier disposed before its load never reads";

    // A delay of 40 ms stays below the 60 ms limit, so this read ends with the table's scripted
    // failure and not with a time-out.
    repository->getDelayMs = 40;
    repository->table.failing.insert(IspPropertyId::brightness);
    auto handle =
        propertyNotifierProvider.watch(container, PropertyParams{target, IspPropertyId::brightness});
    ASSERT_TRUE(waitUntil([&] { return repository->getsStarted == 1; }));
    // Released while the read is paused. This was the only handle, so the notifier is disposed at
    // once although its read goes on in the repository.
    handle.reset();
    EXPECT_FALSE(
        propertyNotifierProvider.isAlive(container, PropertyParams{target, IspPropertyId::brightness}));
    // An entry in the table's calls shows that the read went past its pause. Without this wait,
    // the missing warning could simply mean that the failure had not happened yet.
    ASSERT_TRUE(waitUntil([&] { return !repository->table.calls.isEmpty(); }));
    settle(10);
    EXPECT_TRUE(logs.withPrefix("Error for brightness").empty()) << "the failed read ended after disposal";
}

// A property the camera does not have shows its error form at every visit of the controls, but is
// no warning: the log notes it once per camera, and only at debug level.
TEST_F(PropertyNotifierTest, AnUnsupportedPropertyIsNotedOncePerCameraAndNeverWarned) {
    repository->unsupported.insert(IspPropertyId::gamma);
    // The handle ends with each pass, so the second visit builds a new notifier and reads again.
    // What has been noted must therefore be kept outside the notifier, in the container.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        auto handle = propertyNotifierProvider.watch(container, PropertyParams{target, IspPropertyId::gamma});
        ASSERT_TRUE(waitUntil([&] { return handle->state().isError(); }));
        EXPECT_TRUE(handle->state().message.contains("UNSUPPORTED_PROPERTY"))
            << handle->state().message.toStdString();
        settle(10);
    }
    EXPECT_TRUE(logs.withPrefix("Error for gamma").empty()) << "not a warning, twice or at all";
    auto& notices = container.read(unsupportedPropertyNoticesProvider);
    EXPECT_FALSE(notices.firstNotice(target.cameraType, target.cameraId, IspPropertyId::gamma))
        << "the first visit noted it";
    EXPECT_TRUE(notices.firstNotice(target.cameraType, QStringLiteral("/dev/video2"), IspPropertyId::gamma))
        << "another camera is noted on its own";
    // A different property of the same camera has not been noted either, so the record is kept per
    // property as well as per camera.
    EXPECT_TRUE(notices.firstNotice(target.cameraType, target.cameraId, IspPropertyId::contrast));

    // Any other failure stays a warning each time.
    repository->table.failing.insert(IspPropertyId::brightness);
    auto& brightness = watch(IspPropertyId::brightness);
    ASSERT_TRUE(waitUntil([&] { return brightness.state().isError(); }));
    settle(10);
    const auto warnings = logs.withPrefix("Error for brightness");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front().level, LogLevel::warning);
}

TEST_F(PropertyNotifierTest, KeysCompareOnCameraAndPropertyOnly) {
    // The copy keeps the camera but changes the display name and the uvc flag. Neither belongs to
    // the key, so both copies must lead to the same notifier.
    CameraPropertyControlTarget renamed = target;
    renamed.displayName = QStringLiteral("renamed");
    renamed.isUvcMode = true;
    EXPECT_EQ((PropertyParams{target, IspPropertyId::gamma}),
              (PropertyParams{renamed, IspPropertyId::gamma}));
    EXPECT_NE((PropertyParams{target, IspPropertyId::gamma}),
              (PropertyParams{target, IspPropertyId::contrast}));
    EXPECT_EQ((PropertyParams{target, IspPropertyId::gamma}.toString()),
              "PropertyParams(target: /dev/video0, property: gamma)");
    // The second watch finds the existing notifier and does not update its target. A caller that
    // watches with a changed name or mode while the first handle is alive still sees the details
    // of the first watch.
    auto& first = watch(IspPropertyId::gamma);
    auto& again = watch(IspPropertyId::gamma, renamed);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(again.target().displayName, "HZC-AR0234-C") << "the notifier keeps its first target";
}

}  // namespace
}  // namespace zv
