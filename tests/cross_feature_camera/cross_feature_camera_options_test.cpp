/*
 * Checks how the list of selectable cameras is assembled from two sources: a local device scan and
 * Bralix network discovery. The fixture swaps scripted fakes into a ProviderContainer, and
 * watching the options provider sets both sources going. Scan results come back through a
 * coroutine that a gate can hold up, while network cameras arrive either by a direct state update
 * or through the callbacks the fake discovery has stored. Tests call settle() after starting work,
 * because the scan and the discovery start finish asynchronously. The last test replaces the fakes
 * with a simulated SDK and a simulated camera and runs the whole path.
 */
#include <memory>
#include <stdexcept>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kTag = "CrossFeatureCameraOptionsProvider";

// A one-way latch: once opened it stays open, so a test that wants to hold a second scan needs a
// new instance.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen = false;
    void open() {
        // The flag is set before the signal, so a coroutine resumed by the signal, or one that
        // starts during it, already sees the gate as open.
        isOpen = true;
        emit opened();
    }
signals:
    void opened();
};

// A camera SDK that answers the device scan with a scripted list, held while the gate is shut.
class ScanGateway final : public GatewayStub {
public:
    QStringList answer;
    Gate* gate = nullptr;
    // Counts calls rather than finished scans: it rises before the gate is awaited.
    int scans = 0;

    QCoro::Task<QStringList> discoverDevices() override { return scan(this); }

private:
    // The coroutine works through a plain pointer to the gateway, which must therefore outlive a
    // scan that is still held at the gate.
    static QCoro::Task<QStringList> scan(ScanGateway* self) {
        ++self->scans;
        // The flag has to be tested first: the signal fires only once, so awaiting it on a gate
        // that is already open would never resume. With no gate set the scan completes without
        // suspending.
        if (self->gate && !self->gate->isOpen) co_await qCoro(self->gate, &Gate::opened);
        // Read after the wait, so a test may still change the answer while the gate is shut.
        QStringList out = self->answer;
        co_return out;
    }
};

// Scans start at once when watched; the interval never passes here.
class IdleTimer final : public ScanTimer {
public:
    // The callback is dropped, so a repeat scan in these tests has to come from an explicit
    // invalidate().
    void start(int, std::function<void()>) override {}
    void stop() override {}
};

// Stands in for the discovery service and keeps the callbacks it is given, so that a test can
// deliver devices or errors at a moment of its choosing.
class FakeBackgroundDiscovery final : public BackgroundBralixDiscoveryService {
public:
    int starts = 0;
    bool running = false;
    bool failStart = false;
    BackgroundBralixDiscoveryConfig config;
    DevicesCallback onDevices;
    ErrorCallback onError;

    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig c, DevicesCallback devices,
                            ErrorCallback error) override {
        // Counted before the failure check, so failed attempts are included in the total.
        ++starts;
        // Thrown inside a coroutine, so the exception travels in the returned task and surfaces
        // where that task is awaited. Neither the running flag nor the callbacks have been touched
        // by then.
        if (failStart) throw std::runtime_error("no socket");
        running = true;
        config = c;
        onDevices = std::move(devices);
        onError = std::move(error);
        co_return;
    }
    QCoro::Task<void> stop() override {
        running = false;
        co_return;
    }
    bool isRunning() const override { return running; }
};

BralixEntity bralixCamera(const QString& ip, const QString& name) {
    return BralixEntity(BralixEntityFields{.ip = ip, .deviceName = name, .port = 8080});
}

class CrossFeatureCameraOptionsTest : public ::testing::Test {
protected:
    // The overrides are registered here, before a test reads its first provider, so that no real
    // store, scan or discovery is created. The scan notifier is built by a factory, which runs
    // only when the provider is needed and then picks up the gateway.
    CrossFeatureCameraOptionsTest() {
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideFactory<QuorbelDeviceScanNotifier>(
            quorbelDeviceScanProvider, [this](ProviderContainer&) {
                return std::make_shared<QuorbelDeviceScanNotifier>(
                    *gateway, [] { return std::make_unique<IdleTimer>(); });
            });
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 discovery);
    }

    CrossFeatureCameraOptionsNotifier& options() { return container.read(crossFeatureCameraOptionsProvider); }
    BralixNotifier& bralix() { return container.read(bralixProvider); }

    LogCapture log;
    std::shared_ptr<ScanGateway> gateway = std::make_shared<ScanGateway>();
    std::shared_ptr<FakeBackgroundDiscovery> discovery = std::make_shared<FakeBackgroundDiscovery>();
    // Declared last and so destroyed first, while the gateway, the discovery fake and the log that
    // its providers may use still exist.
    ProviderContainer container;
};

TEST_F(CrossFeatureCameraOptionsTest, EmptyAndLoadingDuringTheFirstScan) {
    Gate gate;
    // Set before the first watch, because watching is what launches the scan.
    gateway->gate = &gate;
    auto& loading = container.read(isCrossFeatureCameraOptionsLoadingProvider);
    WatchToken watch = options().watch();
    WatchToken watchLoading = loading.watch();
    settle();
    EXPECT_TRUE(options().state().isEmpty());
    EXPECT_TRUE(loading.state());
    // Two watchers, one on the options and one on the loading flag, share a single scan.
    EXPECT_EQ(gateway->scans, 1);

    gate.open();
    settle();
    EXPECT_FALSE(loading.state());
    // The scripted answer is empty, so the list looks the same before and after the scan; only the
    // loading flag tells "nothing yet" from "nothing found".
    EXPECT_TRUE(options().state().isEmpty());

    // A rescan after an invalidation loads again; Bralix discovery never counts.
    Gate rescanGate;
    // The first gate is open for good, so a fresh one must be in place before the invalidation or
    // the rescan would finish at once.
    gateway->gate = &rescanGate;
    container.read(quorbelDeviceScanProvider).invalidate();
    settle();
    EXPECT_TRUE(loading.state());
    bralix().updateDiscoveredDevices({bralixCamera("127.0.0.2", "Cam")});
    EXPECT_TRUE(loading.state());
    rescanGate.open();
    settle();
    EXPECT_FALSE(loading.state());
}

TEST_F(CrossFeatureCameraOptionsTest, LocalDevicesInScanOrderThenBralixCameras) {
    gateway->answer = {"HZC-AR0234-C (/dev/video0)", "  Plain Cam  "};
    // The network camera is known before the scan has even begun, yet it is expected last: the
    // order follows the source, not the time of arrival.
    bralix().updateDiscoveredDevices({bralixCamera("127.0.0.2", "Bralix One")});
    WatchToken watch = options().watch();
    settle();

    const auto& list = options().state();
    ASSERT_EQ(list.size(), 3);
    // The scan text is split at the parenthesised path: "HZC-AR0234-C (/dev/video0)" gives the
    // path as id and the part before it as name, while the display name keeps the full text.
    EXPECT_EQ(list[0].id, "/dev/video0");
    EXPECT_EQ(list[0].name, "HZC-AR0234-C");
    EXPECT_EQ(list[0].displayName, "HZC-AR0234-C (/dev/video0)");
    EXPECT_EQ(list[0].cameraType, CameraType::local);
    EXPECT_EQ(list[0].discoveryIndex, 0);
    // The identity is held through its base type, so the cast also proves which concrete kind was
    // stored. The assertion after it stops the test before a null pointer could be used.
    const auto* local = dynamic_cast<const DiscoveredLocalCamera*>(list[0].identity.get());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->name(), "HZC-AR0234-C");
    EXPECT_EQ(local->devicePath(), "/dev/video0");

    // Without a parenthesised path: the name trimmed, the text as it came.
    EXPECT_EQ(list[1].name, "Plain Cam");
    EXPECT_EQ(list[1].displayName, "  Plain Cam  ");
    EXPECT_EQ(list[1].id, "  Plain Cam  ");
    EXPECT_EQ(list[1].discoveryIndex, 1);

    EXPECT_EQ(list[2].id, "127.0.0.2");
    EXPECT_EQ(list[2].name, "Bralix One");
    EXPECT_EQ(list[2].displayName, "Bralix One (127.0.0.2) [Bralix]");
    EXPECT_EQ(list[2].cameraType, CameraType::bralix);
    // The index is a position in the local scan, so a network camera carries none.
    EXPECT_FALSE(list[2].discoveryIndex);
    const auto* entity = dynamic_cast<const BralixEntity*>(list[2].identity.get());
    ASSERT_TRUE(entity);
    EXPECT_EQ(*entity, bralix().state().discoveredDevices[0]);

    auto& names = container.read(crossFeatureCameraDisplayNameListProvider);
    EXPECT_EQ(names.state(), QStringList({"HZC-AR0234-C (/dev/video0)", "  Plain Cam  ",
                                          "Bralix One (127.0.0.2) [Bralix]"}));

    // No de-duplication: the same camera reported twice is listed twice.
    bralix().updateDiscoveredDevices({bralixCamera("127.0.0.2", "B"), bralixCamera("127.0.0.2", "B")});
    EXPECT_EQ(names.state(), QStringList({"HZC-AR0234-C (/dev/video0)", "  Plain Cam  ",
                                          "B (127.0.0.2) [Bralix]", "B (127.0.0.2) [Bralix]"}));
}

TEST_F(CrossFeatureCameraOptionsTest, ASelectionChangeAloneRebuildsEqualOptions) {
    gateway->answer = {"HZC-AR0234-C (/dev/video0)"};
    bralix().updateDiscoveredDevices({bralixCamera("127.0.0.2", "Cam")});
    WatchToken watch = options().watch();
    settle();
    // A copy, not a reference, since the comparison below needs the list as it was before the
    // rebuild.
    const auto before = options().state();
    int rebuilds = 0;
    options().listen(&options(), [&](const auto&, const auto&) { ++rebuilds; });
    bralix().deselectDevice();
    // The listener fires although the new list equals the old one, so a notification here doesn't
    // imply changed content.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(options().state(), before);
}

TEST_F(CrossFeatureCameraOptionsTest, WatchingStartsTheBackgroundDiscoveryOnce) {
    EXPECT_EQ(discovery->starts, 0);
    WatchToken first = options().watch();
    settle();
    EXPECT_EQ(discovery->starts, 1);
    EXPECT_EQ(discovery->config.intervalMs, 5000);
    WatchToken second = options().watch();
    first.reset();
    second.reset();
    // Both tokens are released, yet the discovery is not started anew by the next watch: the start
    // count below stays at 1.
    EXPECT_EQ(options().watcherCount(), 0);

    WatchToken again = options().watch();
    settle();
    EXPECT_EQ(discovery->starts, 1) << "the service still runs";

    // Results reach the Bralix state and with it the options; errors are only logged.
    discovery->onDevices({bralixCamera("127.0.0.3", "Late")});
    ASSERT_EQ(options().state().size(), 1);
    EXPECT_EQ(options().state()[0].displayName, "Late (127.0.0.3) [Bralix]");
    discovery->onError("socket closed");
    const auto failed = log.find("Background Bralix discovery failed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->tag, kTag);
    EXPECT_EQ(failed->level, LogLevel::error);
    EXPECT_EQ(failed->error, "socket closed");
    // The error leaves the cameras found earlier in the list.
    EXPECT_EQ(options().state().size(), 1);
}

TEST_F(CrossFeatureCameraOptionsTest, AFailedDiscoveryStartIsLoggedAndTriedAgainOnTheNextWatch) {
    discovery->failStart = true;
    WatchToken first = options().watch();
    settle();
    const auto failed = log.withMessage("Failed to start background Bralix discovery");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].tag, kTag);
    EXPECT_EQ(failed[0].level, LogLevel::error);
    // The text of the exception thrown by the fake ends up in the error field of the log entry,
    // apart from the fixed message.
    EXPECT_TRUE(failed[0].error->contains("no socket"));
    EXPECT_TRUE(options().state().isEmpty());

    first.reset();
    // Must be cleared before the new watch, which triggers the second attempt.
    discovery->failStart = false;
    WatchToken again = options().watch();
    settle();
    // One failed attempt plus one successful one.
    EXPECT_EQ(discovery->starts, 2);
    EXPECT_TRUE(discovery->running);
}

// The real scan over the simulated SDK and the real background discovery against the simulated
// camera, its probe sent to loopback only.
TEST(CrossFeatureCameraOptionsRoadTest, SimulatedLocalCamerasThenTheSimulatedBralixCamera) {
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    const QString loadError = loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}})");
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();

    BralixCameraRig rig;
    ASSERT_TRUE(rig.start());
    bralixsim::SimCamera* camera = rig.camera();

    {
        ProviderContainer container;
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith(
            bralixDiscoverySettingsProvider,
            std::make_shared<BralixDiscoverySettings>(BralixDiscoverySettings{
                .targets = QStringList{rig.discoveryTarget()}, .port = rig.discoveryPort()}));
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        WatchToken watch = options.watch();
        // The first discovery run listens 5 s before it reports.
        ASSERT_TRUE(waitUntil([&] { return options.state().size() == 7; }, 15000))
            << options.state().size() << " options";

        QStringList names;
        for (const auto& o : options.state()) names << o.displayName;
        EXPECT_EQ(names, QStringList({"HZC-AR0234-C (/dev/video0)", "AP1302-AR0830-C (/dev/video2)",
                                      "GM2-AR0233-C (/dev/video4)", "HZB-AR0822-C (/dev/video6)",
                                      "KROB-AR0144-M (/dev/video8)", "UnknownBoot (/dev/video10)",
                                      camera->state().deviceName + " (127.0.0.2) [Bralix]"}));
        // A missing identity falls back to the local type, so the check fails cleanly instead of
        // dereferencing null.
        EXPECT_EQ(options.state()[6].identity ? options.state()[6].identity->cameraType() : CameraType::local,
                  CameraType::bralix);
        EXPECT_FALSE(rig.sim().udpProbes().isEmpty());
    }
    host->shutdown();
}

}  // namespace
}  // namespace zv::test

#include "cross_feature_camera_options_test.moc"
