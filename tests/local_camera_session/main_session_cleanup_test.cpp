/*
 * Checks the clean-up that releases the stored main-camera session when the app exits, and the
 * time limit a clean-up callback gets. The fixture puts test doubles for the gateway, orchestrator
 * and preference behind their providers, with a registry the tests can reach. Reading the session
 * factory provider adds one callback to that registry; the tests then run or withdraw it by hand
 * and compare the calls the doubles recorded. The last test needs no container and times callbacks
 * on a registry of its own.
 */
#include <memory>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "core/async/async.h"
#include "core/di/provider_container.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "local_camera_session/scripted_gateway.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

class MainSessionCleanupTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the doubles exist here. The
    // overrides must be in place before a test first reads a provider, or the factory would be
    // built on the real services.
    MainSessionCleanupTest() {
        container.overrideWith<QuorbelDeviceDatasource>(quorbelDeviceDatasourceProvider, gateway);
        container.overrideWith<LocalCameraStreamOrchestrator>(localCameraStreamOrchestratorProvider,
                                                              orchestrator);
        container.overrideWith<LocalCameraStreamPreferenceRepository>(
            localCameraStreamPreferenceRepositoryProvider, std::make_shared<test::FixedPreference>());
        container.overrideWith(appCleanupRegistryProvider, registry);
    }

    std::shared_ptr<test::ScriptedGateway> gateway = std::make_shared<test::ScriptedGateway>();
    std::shared_ptr<test::RecordingOrchestrator> orchestrator =
        std::make_shared<test::RecordingOrchestrator>();
    // 800 ms is the common limit for a callback. The session clean-up brings its own, which the
    // first test reads from the log.
    std::shared_ptr<AppCleanupRegistry> registry = std::make_shared<AppCleanupRegistry>(800, 0);
    ProviderContainer container;
    test::LogCapture logs;
};

TEST_F(MainSessionCleanupTest, ExitCleanupReleasesTheStoredSessionInsideTheGuard) {
    auto& factory = container.read(localCameraMainSessionFactoryProvider);
    auto& store = container.read(localCameraMainSessionStoreProvider);
    auto& guard = container.read(mainCameraLifecycleGuardProvider);
    ASSERT_EQ(registry->size(), 1);

    // The clean-up releases what the store holds, not what the factory acquired, so the test has
    // to store the session itself.
    store.mainLocalSession =
        test::await(factory.acquireMainSession({"Cam", "/dev/video0", 0, "Cam (/dev/video0)"}));
    gateway->calls.clear();

    // A main-camera operation is running when the window closes: the clean-up waits for it.
    bool operationEnded = false;
    auto running = guard.runExclusive([&](const MainCameraLifecycleOwnership&) -> QCoro::Task<> {
        co_await delay(20);
        EXPECT_TRUE(orchestrator->calls.isEmpty())
            << "the clean-up ran while another operation held the guard";
        operationEnded = true;
    });
    test::await(registry->cleanup());
    // Checked before running is awaited: true at this point shows that cleanup() itself outlasted
    // the 20 ms operation.
    EXPECT_TRUE(operationEnded);
    test::await(std::move(running));

    // The workers of all cameras stop first. The release then stops this device's streams by path
    // before it touches handle 7.
    EXPECT_EQ(orchestrator->calls, (QStringList{"stopAll", "stopByDevicePath(/dev/video0)"}));
    EXPECT_EQ(gateway->calls, (QStringList{"stopStreaming(7)", "closeCamera(7)", "releaseHandle(7)"}));
    EXPECT_FALSE(store.mainLocalSession.has_value());
    const auto limit = logs.find(QStringLiteral("Cleanup callback runs with its own time limit"));
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(limit->data->at(1).second.toInt(), 20000);
    EXPECT_FALSE(logs.find(QStringLiteral("Cleanup callback failed or timed out")).has_value());

    // Nothing stored: the workers still stop, no camera call is made.
    gateway->calls.clear();
    orchestrator->calls.clear();
    // The callback stays registered after a run, so a second cleanup() calls it again.
    test::await(registry->cleanup());
    EXPECT_EQ(orchestrator->calls, QStringList{"stopAll"});
    EXPECT_TRUE(gateway->calls.isEmpty());
}

TEST_F(MainSessionCleanupTest, DisposingTheFactoryWithdrawsItsCleanup) {
    container.read(localCameraMainSessionFactoryProvider);
    ASSERT_EQ(registry->size(), 1);
    container.invalidate(localCameraMainSessionFactoryProvider);
    EXPECT_EQ(registry->size(), 0);
}

TEST(AppCleanupRegistryOwnerLimitTest, AnOwnerLimitReplacesTheCommonOneForThatOwnerOnly) {
    struct Case {
        std::optional<int> ownerLimitMs;
        bool finishedInTime;
    };
    // The callback ends when its gate opens: for the common limit (1 ms) only after the cleanup
    // returned, so that limit ends it however busy the machine is; for the owner's own limit soon
    // after the start, far within it.
    for (const Case c : {Case{std::nullopt, false}, Case{5000, true}}) {
        test::LogCapture logs;
        AppCleanupRegistry registry(1, 0);
        // Shared, because a callback that runs out of time is still suspended when cleanup()
        // returns and writes finished later.
        auto finished = std::make_shared<bool>(false);
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        // Awaited through a signal of our own: QCoro waits through a queued call that binds every
        // argument of the signal, and a queued call carries no QTimer's private one (bound to null).
        auto opened = std::make_shared<detail::CompletionSignal>();
        QObject::connect(gate.get(), &QTimer::timeout, opened.get(), &detail::CompletionSignal::done);
        const int owner = 0;
        registry.registerCallback(
            [finished, gate, opened]() -> QCoro::Task<> {
                co_await qCoro(opened.get(), &detail::CompletionSignal::done);
                *finished = true;
            },
            &owner, QStringLiteral("camera"), c.ownerLimitMs);
        // In the other case the timer stays stopped, so nothing can open the gate while cleanup()
        // waits.
        if (c.finishedInTime) gate->start(30);
        test::await(registry.cleanup());
        EXPECT_EQ(*finished, c.finishedInTime);
        EXPECT_EQ(logs.find(QStringLiteral("Cleanup callback failed or timed out")).has_value(),
                  !c.finishedInTime);
        // The callback that was cut off still waits at the gate. It is let through and waited for
        // here, so that it does not outlive the objects of this loop turn.
        if (!*finished) gate->start(0);
        EXPECT_TRUE(test::waitUntil([&] { return *finished; }));
    }
}

}  // namespace
}  // namespace zv
