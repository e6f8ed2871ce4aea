/*
 * Runs the link-margin batch end to end against a simulated camera SDK that a PluginHost loads
 * with a three-camera scenario. The first test wires gateway, preparer, repository, use cases and
 * notifier by hand, so a failure there points at those parts. The second lets the provider
 * container build the tool and follows it from outside, through the SDK's count of open cameras, a
 * state listener and the user event log. Both keep to one order: load the SDK, discover, wait for
 * the rows to settle, run, let the cameras go, dispose of the container, and only then shut the
 * host down.
 */
#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/di/watch_token.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/gmsl_link_margin/data/datasources/gmsl_margin_datasource.h"
#include "features/gmsl_link_margin/data/repositories/gmsl_margin_repository_impl.h"
#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"
#include "features/gmsl_link_margin/di/gmsl_margin_providers.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_user_event_log_bridge.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "frame_stats.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"
#include "zantrisdk/zantrisdk.h"

namespace zv {
namespace {

// Gives an empty array when the file can't be opened, which is why the callers assert on the
// content before they load the SDK with it.
QByteArray rigScenario() {
    QFile file(QStringLiteral(ZV_GMSL_RIG_SCENARIO));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The link-margin tool over the simulated camera SDK, loaded through the real plug-in host with the
// three-camera GMSL rig.
TEST(GmslMarginBatchSimulatedSdkTest, RigOfThreeCamerasGivesTwoPassesAndOneFail) {
    const QByteArray scenario = rigScenario();
    ASSERT_FALSE(scenario.isEmpty()) << ZV_GMSL_RIG_SCENARIO;
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    const QString loadError = test::loadSimulatedSdk(*host, dir, scenario);
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    {
        // The container and all the objects built on it live in this inner scope, so they are gone
        // before host->shutdown() below.
        ProviderContainer container;
        // Overridden before the first read, so that what the container builds from here on finds
        // the host with the simulated SDK.
        container.overrideWith(pluginHostProvider, host);
        QuorbelDeviceDatasource& gateway = container.read(quorbelDeviceDatasourceProvider);
        // Preparer and resolver share this one store: it links the session prepared for a row to
        // the later run on that row.
        GmslMarginSessionStore store;
        GmslMarginLocalCameraPreparer preparer(gateway, store);
        GmslMarginDatasourceImpl datasource(ZantriSDK::instance());
        GmslMarginSessionHandleResolver resolver(store);
        GmslMarginRepositoryImpl repository(datasource, resolver);
        RunGmslMarginUseCase single(repository);
        RunGmslMarginBatchUseCase batch(single);
        EventBus bus;
        // Takes raw pointers to the bus, the preparer and the batch use case through its
        // dependencies. Those are declared earlier, so they are destroyed after the notifier.
        GmslMarginBatchNotifier notifier;
        GmslMarginBatchDependencies deps;
        deps.eventBus = &bus;
        deps.preparer = &preparer;
        deps.runBatchUseCase = &batch;
        notifier.configure(std::move(deps));

        const QStringList texts = test::await(gateway.discoverDevices());
        ASSERT_EQ(texts.size(), 3) << texts.join(QStringLiteral("; ")).toStdString();
        QList<QuorbelDiscoveredDevice> devices;
        for (int i = 0; i < texts.size(); ++i)
            devices.append(QuorbelDiscoveredDevice::fromDiscoveryText(i, texts[i]));
        notifier.handleDiscoveredDevicesChanged(devices);
        // Both conditions matter: the messages below are read once, not polled, so the list must
        // be ready and the sync over by then.
        ASSERT_TRUE(test::waitUntil([&] {
            return notifier.state().discoveryStatus == GmslMarginDiscoveryStatus::ready &&
                   !notifier.isSyncRunning();
        }));
        for (const auto& row : notifier.state().rows)
            EXPECT_EQ(row.statusMessage, "Ready") << row.devicePath.toStdString();

        notifier.selectAllRunnable();
        notifier.setIteration(2);
        test::await(notifier.startBatch());

        QStringList results;
        for (const auto& row : notifier.state().rows)
            results.append(row.devicePath + QLatin1Char(' ') + row.statusMessage);
        EXPECT_EQ(results, (QStringList{"/dev/video0 PASS", "/dev/video2 PASS", "/dev/video4 FAIL"}));
        const auto* failing = notifier.state().row(QStringLiteral("/dev/video4"));
        // Guards the two dereferences that follow: the row has to exist and has to hold a result.
        ASSERT_TRUE(failing && failing->result);
        // The second value decides the verdict: 240 is above the 150 that the chart tests take as
        // the forward minimum, but 62 is below their 90 for reverse. One weak direction fails the
        // camera.
        EXPECT_EQ(*failing->result, (GmslMarginResult{240, 62}));
        // A failed camera is a verdict, not an error of the batch, so the batch still ends as
        // completed.
        EXPECT_EQ(notifier.state().batchStatus, GmslMarginBatchStatus::completed);

        // Awaited before the container is disposed of, because the preparer works through the
        // gateway that the container handed out.
        test::await(preparer.releaseAll());
        EXPECT_TRUE(store.preparedRows().isEmpty());
        container.disposeAll();
    }
    host->shutdown();
}

// Claims to be running but drops both callbacks, so the second test gets no devices or errors from
// this service.
class IdleBralixDiscovery final : public BackgroundBralixDiscoveryService {
public:
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    bool isRunning() const override { return true; }
};

// The whole tool as the application puts it together: the main camera is one of the rig's
// cameras, the tool defers it, and a batch over all three clears the main camera first.
TEST(GmslMarginBatchSimulatedSdkTest, ToolTakesTheMainCameraOverForItsBatch) {
    const QByteArray scenario = rigScenario();
    ASSERT_FALSE(scenario.isEmpty());
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    const QString loadError = test::loadSimulatedSdk(*host, dir, scenario);
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    // The simulated SDK exports its own handle statistics. Reading them gives a count of open
    // cameras that doesn't depend on what the application's state claims.
    auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
    ASSERT_NE(handleStats, nullptr);
    const auto openCameras = [&] {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s.openCameras;
    };
    {
        ProviderContainer container;
        // The host, the preferences and the background discovery are replaced; the container's own
        // providers build the rest.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleBralixDiscovery>());
        // Read for its effect alone: the bridge has to exist before the batch runs, or the log
        // checked at the end would have no entry from it.
        container.read(gmslMarginUserEventLogBridgeProvider);
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        WatchToken watch = options.watch();
        ASSERT_TRUE(test::waitUntil([&] { return options.state().size() == 3; }, 15000))
            << options.state().size();
        auto& camera = container.read(cameraInformationNotifierProvider);
        test::await(camera.selectCamera(QStringLiteral("/dev/video2")));
        ASSERT_EQ(camera.state().status, MainCameraSelectionStatus::selected);
        // The baseline for the later counts: one camera, held by the main session.
        ASSERT_EQ(openCameras(), 1);

        auto& provider = container.read(gmslMarginBatchNotifierProvider);
        // This pointer is the test's watch on the tool; resetting it later means that the test no
        // longer watches.
        std::shared_ptr<GmslMarginBatchNotifier> tool = provider.watch();
        const auto texts = [](const GmslMarginBatchState& state) {
            QStringList out;
            for (const auto& row : state.rows)
                out.append(row.devicePath + QLatin1Char(' ') + row.statusMessage);
            return out;
        };
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return texts(tool->state()) == QStringList{"/dev/video0 Ready",
                                                           "/dev/video2 Preview will close before test",
                                                           "/dev/video4 Ready"};
            },
            15000))
            << texts(tool->state()).join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(openCameras(), 3) << "two opened by the tool, one by the main session";

        // The test gives up its pointer before the batch ends, so a listener catches the last rows
        // instead of a read of the state afterwards.
        QObject context;
        QStringList last;
        tool->listen(&context,
                     [&](const GmslMarginBatchState&, const GmslMarginBatchState& s) { last = texts(s); });
        tool->selectAllRunnable();
        // Started but not yet awaited, which leaves room to drop the watch and check the provider
        // while the batch is under way.
        auto batch = tool->startBatch();
        // No screen watches the tool during its batch; the batch keeps it alive.
        tool.reset();
        EXPECT_TRUE(provider.isAlive());
        test::await(std::move(batch));
        EXPECT_EQ(camera.state().status, MainCameraSelectionStatus::none) << "the main camera was cleared";
        EXPECT_EQ(last, (QStringList{"/dev/video0 PASS", "/dev/video2 PASS", "/dev/video4 FAIL"}));
        const auto& log = container.read(userEventLogProvider);
        // Polled, since the entry need not be there at the moment the batch task ends.
        ASSERT_TRUE(test::waitUntil([&] {
            return !log.entries().isEmpty() &&
                   log.entries().front().title == "GMSL link margin completed with failures";
        }));
        EXPECT_EQ(log.entries().front().message, "3 cameras tested: 2 passed, 1 failed.");

        // Once the batch is over and nobody watches, the tool lets its three cameras go.
        EXPECT_TRUE(test::waitUntil([&] { return !provider.isAlive(); }));
        // Waited for separately from the provider's end, as closing the cameras may take further
        // turns of the event loop.
        EXPECT_TRUE(test::waitUntil([&] { return openCameras() == 0; }));
        container.disposeAll();
    }
    host->shutdown();
}

}  // namespace
}  // namespace zv
