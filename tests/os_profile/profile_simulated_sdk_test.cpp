// Capture and format application through the real plug-in host and the simulated camera SDK: the
// property reads, the stored profile and the preview's stop and restart around the format change.
#include <atomic>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/services/local_camera_main_session_factory.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/usecases/add_profile_usecase.h"
#include "features/os_profile/domain/usecases/apply_profile_format_usecase.h"
#include "features/os_profile/domain/usecases/save_current_settings_as_profile_usecase.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "framepost/framepost.h"
#include "os_profile_test_support.h"
#include "support/private_home.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

class CountingFrames final : public LocalCameraFrameSink {
public:
    // The start, stop and error callbacks finish at once, because the test judges the stream by
    // the frame count alone.
    QCoro::Task<> onStart(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onFrame(const LocalCameraFramePacket&) override {
        ++frames;
        co_return;
    }
    QCoro::Task<> onStop(const LocalCameraStreamSession&) override { co_return; }
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent&) override { co_return; }
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }
    // Atomic, so the test can poll the count whatever thread delivers the frames. It is not reset,
    // so it keeps growing across a stop and restart of the preview.
    std::atomic<int> frames{0};
};

TEST(ProfileUseCaseRoadTest, CaptureFromTheMainCameraThenApplyAProfileWithItsOtherFormat) {
    test::PrivateHome home;
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    // Set before the simulated SDK is loaded and removed again as the last step, so that the
    // setting does not reach later tests in the same process.
    qputenv("QZ_CAMERA_DMA_MODE", "regular");
    // One camera with exactly two formats that differ in size and pixel format, so there is always
    // one other format to switch to. The name and device path are repeated below and must stay the
    // same in all places.
    const QString loadError = test::loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}, "cameras": [{
        "name": "HZB-AR0822-C", "devicePath": "/dev/video6", "interface": "USB", "uvc": "standard", "isp": "ehdr",
        "formats": [{"width": 64, "height": 48, "framerate": 100, "format": "YUY2"},
                    {"width": 32, "height": 24, "framerate": 100, "format": "MJPG"}]}]})");
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    QString framepostError;
    ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
        << framepostError.toStdString();
    // This hands over a raw pointer, so the host has to stay alive until the pointer is withdrawn
    // at the end of the test.
    Framepost::useHost(host.get());
    {
        // The container lives in its own block, so it and the services it owns are destroyed
        // before the host pointer is withdrawn and the host is shut down.
        ProviderContainer container;
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        test::await(container.read(quorbelDeviceDatasourceProvider).discoverDevices());
        auto& store = container.read(localCameraMainSessionStoreProvider);
        store.mainLocalSession = test::await(
            container.read(localCameraMainSessionFactoryProvider)
                .acquireMainSession({"HZB-AR0822-C", "/dev/video6", 0, "HZB-AR0822-C (/dev/video6)"}));
        const PreparedLocalCamera& camera = store.mainLocalSession->camera();
        // The index flip below works for two formats only: a selected index of 0 gives 1, and 1
        // gives 0. With no selection, 0 counts as the first.
        ASSERT_EQ(camera.formats().size(), 2);
        const int firstIndex = camera.selectedFormatIndex().value_or(0);
        const int otherIndex = firstIndex == 0 ? 1 : 0;

        // The state is filled by hand, with the camera and the session taken from the one held in
        // the store. The context built from it and the format change checked later therefore
        // concern the same camera.
        MainCameraState state;
        state.status = MainCameraSelectionStatus::selected;
        state.cameraType = CameraType::local;
        state.id = QStringLiteral("/dev/video6");
        state.localCamera = store.mainLocalSession->cameraPtr();
        state.session = store.mainLocalSession->session();
        // The control mode and the main camera are both set before the target is read, since the
        // target is taken from the state they leave behind.
        container.read(propertyControlModeProvider).setMode(ControlMode::isp);
        container.read(propertyControlMainCameraProvider).setMainCameraState(state);
        const auto target = container.read(currentPropertyControlTargetProvider).state();
        ASSERT_TRUE(target);
        const std::optional<ProfileCameraContext> context = profileCameraContextOf(state, target);
        // The context is dereferenced in everything that follows, so a missing one ends the test
        // here.
        ASSERT_TRUE(context && context->local());
        EXPECT_TRUE(context->local()->supportsEhdr);
        // Profiles are filed under the camera's name, not its device path. The same key is used
        // below to add and to load them.
        EXPECT_EQ(context->deviceKey, "HZB-AR0822-C");

        // Capture.
        EventBus* bus = &container.read(eventBusProvider);
        // The log has to be listening before the first change, or the saved event counted below
        // could be missed.
        test::ProfileEventLog events(*bus);
        auto& repo = container.read(profileRepositoryProvider);
        // An empty collection goes in, so the new profile lands at index 0. That is the slot the
        // next call fills with the camera's current settings.
        test::await(container.read(addProfileUseCaseProvider).call(context->deviceKey, ProfileCollection{}));
        test::await(
            container.read(saveCurrentSettingsAsProfileUseCaseProvider).call(*context, 0, "Profile_1"));
        test::settle();
        ASSERT_EQ(events.of<CurrentSettingsSavedAsProfileEvent>().size(), 1u)
            << (events.events.empty() ? std::string("no event")
                                      : events.events.back()->toString().toStdString());
        const ProfileCollection stored = test::await(repo.loadProfileCollection(context->deviceKey));
        ASSERT_TRUE(stored.isDefaultProfileActivatable());
        // This copy is used twice: its values are checked against the camera here, and it is the
        // base of the profile that is applied later.
        const CompleteProfile captured = *stored.defaultProfile()->complete();
        EXPECT_EQ(captured.productName, "HZB-AR0822-C");
        EXPECT_EQ(captured.cameraProfile,
                  ProfileFormatContext::fromLocalFormat(camera.formats()[firstIndex]).toCameraProfile());

        auto& properties = container.read(propertyRepositoryProvider);
        // The context's target is copied and only its control mode is changed, giving two targets
        // for one camera. Each block of captured settings is compared with the value read live in
        // its own mode. The capture ran with the ISP mode selected, so the gamma check shows that
        // the UVC settings were taken too.
        PropertyOperationTarget isp = *context->propertyTarget;
        isp.controlMode = ControlMode::isp;
        PropertyOperationTarget uvc = isp;
        uvc.controlMode = ControlMode::uvc;
        EXPECT_EQ(captured.ispSettings.brightness,
                  test::await(properties.getPropertyValue(isp, IspPropertyId::brightness)).value);
        EXPECT_EQ(captured.ispSettings.eHDRRatioMax,
                  test::await(properties.getPropertyValue(isp, IspPropertyId::ehdrRatioMax)).value);
        EXPECT_EQ(captured.uvcSettings.gamma,
                  test::await(properties.getPropertyValue(uvc, UvcPropertyId::gamma)).value);

        // Preview running, then the profile with the camera's other format.
        auto& service = container.read(mainLocalPreviewStreamServiceProvider);
        auto frames = std::make_shared<CountingFrames>();
        // The shared pointer is captured by value, so each start of the stream gets a new list
        // around the same counter.
        auto sinks = [frames](const MainLocalPreviewStreamSinkContext&) {
            return LocalCameraFrameSinkList{frames};
        };
        QStringList steps;
        // Both steps note their name before they do their work, so the list shows the order in
        // which they were called. They capture local variables by reference, and a coroutine
        // lambda reads its captures from the lambda object, so both must outlive the tasks they
        // return.
        ApplyProfileFormatUseCase::PreviewStep start = [&]() -> QCoro::Task<void> {
            steps.append("start");
            auto started = service.start(sinks, QStringLiteral("/dev/video6"));
            co_await std::move(started);
        };
        ApplyProfileFormatUseCase::PreviewStep stop = [&]() -> QCoro::Task<void> {
            steps.append("stop");
            auto stopped =
                service.stop(QStringLiteral("/dev/video6"), LocalCameraStreamStopReason::formatChanged);
            co_await std::move(stopped);
        };
        // The test itself starts the preview here, which also notes a step. The list is cleared
        // once frames arrive, so that it later holds only the calls made by the use case.
        test::await(start());
        ASSERT_TRUE(test::waitUntil([&] { return frames->frames >= 5; }, 10000));
        steps.clear();

        std::vector<std::shared_ptr<const MainLocalCameraFormatChangedEvent>> formatEvents;
        QObject listener;
        bus->on<MainLocalCameraFormatChangedEvent>(
            &listener,
            [&](std::shared_ptr<const MainLocalCameraFormatChangedEvent> e) { formatEvents.push_back(e); });
        // Only the format differs from the captured profile. Its pixel format is put in lower
        // case, so MJPG would become mjpg, and the format is found only if the comparison ignores
        // case.
        CompleteProfile other = captured;
        other.cameraProfile =
            ProfileFormatContext::fromLocalFormat(camera.formats()[otherIndex]).toCameraProfile();
        other.cameraProfile.pixelFormat = other.cameraProfile.pixelFormat.toLower();
        auto& apply = container.read(applyProfileFormatUseCaseProvider);
        const ProfileFormatApplicationResult result = test::await(apply.call(*context, other, start, stop));
        // The first flag says that the format was changed, the second that a property refresh is
        // asked for. A real change gives true and false; applying the same profile again gives the
        // reverse.
        EXPECT_EQ(result, (ProfileFormatApplicationResult{true, false}));
        // The running stream has to end before the format changes, and starts once more
        // afterwards.
        EXPECT_EQ(steps, (QStringList{"stop", "start"}));
        EXPECT_EQ(store.mainLocalSession->camera().selectedFormatIndex(), otherIndex);
        test::settle();
        ASSERT_EQ(formatEvents.size(), 1u);
        EXPECT_EQ(formatEvents[0]->formatIndex(), otherIndex);
        // The counter still holds the frames from before the change, so five more than this value
        // are needed to show that the restarted stream delivers. With 12 counted here, the wait
        // ends at 17.
        const int before = frames->frames;
        EXPECT_TRUE(test::waitUntil([&] { return frames->frames >= before + 5; }, 10000))
            << "frames flow again";

        // The same profile again changes nothing and only asks for a property refresh.
        steps.clear();
        EXPECT_EQ(test::await(apply.call(*context, other, start, stop)),
                  (ProfileFormatApplicationResult{false, true}));
        EXPECT_TRUE(steps.isEmpty());

        // The preview is running again after the format change, so it is stopped while the
        // container and its service still exist.
        test::await(stop());
    }
    // The pointer is withdrawn first, so nothing can reach the host through it during or after the
    // shutdown.
    Framepost::useHost(nullptr);
    host->shutdown();
    qunsetenv("QZ_CAMERA_DMA_MODE");
}

}  // namespace
}  // namespace zv
