// A slot's stream format applied through the real plug-in host and the simulated camera SDK (read
// back from the SDK's write log), and on a simulated Bralix camera started on loopback (read back
// from its request log).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "core/services/http_client.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/repository_providers.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "frame_stats.h"
#include "simulation_test_support.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::simProfileConfig;

// Position in "formats" is the index the SDK is given: YUY2 64x48@30 is 0 and MJPG 32x24@15 is 1.
// The local test expects index 1 for the MJPG profile, so reordering the entries breaks it.
QByteArray roadScenario() {
    return R"({"timing": {"openMs": 1}, "cameras": [
        {"name": "ROAD-CAM-C", "devicePath": "/dev/video0", "interface": "USB", "uvc": "standard", "isp": "standard",
         "formats": [{"width": 64, "height": 48, "framerate": 30, "format": "YUY2"},
                     {"width": 32, "height": 24, "framerate": 15, "format": "MJPG"}]}]})";
}

class SimulationFormatRoadLocalTest : public ::testing::Test {
protected:
    // The simulated SDK is loaded before anything is read from the container, and the container is
    // overridden with this same host. The use case therefore drives the very library whose write
    // log and handle counts the tests read through the resolved symbols.
    void SetUp() override {
        host = std::make_shared<PluginHost>();
        const QString error = test::loadSimulatedSdk(*host, dir, roadScenario());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        writeLog = reinterpret_cast<ZantrisdkSimWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_write_log"));
        clearLog = reinterpret_cast<ZantrisdkSimClearWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_clear_write_log"));
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        // Checked before the test body calls them, since a symbol that failed to resolve would be
        // called through a null pointer. A fatal failure in SetUp keeps the body from running.
        ASSERT_TRUE(writeLog && clearLog && handleStats);
        container = std::make_unique<ProviderContainer>();
        container->overrideWith(pluginHostProvider, host);
        container->overrideWith(preferenceStoreProvider, std::shared_ptr<PreferenceStore>(
                                                             std::make_shared<InMemoryPreferenceStore>()));
        test::await(container->read(quorbelDeviceDatasourceProvider).discoverDevices());
    }
    // Runs even after a fatal failure in SetUp, when the container may still be null; resetting a
    // null unique_ptr does nothing. The container goes first, because what it built works on the
    // host that is then shut down.
    void TearDown() override {
        container.reset();
        if (host) host->shutdown();
    }

    // The setFormat calls since the log was cleared, as "<handle>:<formatIndex>".
    QStringList setFormats() const {
        QStringList out;
        for (const auto& v : QJsonDocument::fromJson(writeLog()).array()) {
            const QJsonObject e = v.toObject();
            // Other SDK calls are skipped, so the result holds only format changes, in log order.
            // An entry for handle 3 and format index 1 becomes "3:1".
            if (e.value("method").toString() != "setFormat") continue;
            out << QStringLiteral("%1:%2").arg(e.value("handle").toInt()).arg(e.value("formatIndex").toInt());
        }
        return out;
    }

    // Declared before the host so that it is destroyed after it: the directory given to the SDK
    // loader outlasts the host object.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host;
    std::unique_ptr<ProviderContainer> container;
    ZantrisdkSimWriteLogFn writeLog = nullptr;
    ZantrisdkSimClearWriteLogFn clearLog = nullptr;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
};

TEST_F(SimulationFormatRoadLocalTest, AppliesTheProfilesFormatOnceOnTheSlotsOwnHandle) {
    const DiscoveredLocalCamera discovered("ROAD-CAM-C", "/dev/video0");
    const auto prepared = test::await(
        container->read(localCameraSimulationRepositoryProvider).prepareForSimulation(discovered, 0));
    // The slot holds its handle the way the grid's assignment will: on a lease that ends it.
    LocalCameraHandleLease lease(container->read(quorbelDeviceDatasourceProvider), prepared.handle);
    // The session is built by hand around the prepared handle, with no format index passed as
    // desired or applied. Slot index 0 has to agree in the session, the slot and the lookups, as
    // the store is read by it.
    LocalCameraSession cameraSession;
    cameraSession.id = QStringLiteral("simulation-0");
    cameraSession.descriptor = {"ROAD-CAM-C", "/dev/video0", 0, "ROAD-CAM-C (/dev/video0)"};
    cameraSession.interfaceType = prepared.camera->interfaceType();
    cameraSession.handle = prepared.handle;
    cameraSession.isOpen = true;
    auto& store = container->read(simulationSlotSessionStoreImplProvider);
    store.set(std::make_shared<const LocalSimulationSlotSession>(0, prepared.camera, cameraSession));
    // Anything written while preparing the camera is dropped here, so the counts below belong to
    // the applies alone.
    clearLog();

    auto& apply = container->read(applySimulationSlotStreamFormatUseCaseProvider);
    const auto slot =
        std::make_shared<const ReadySimulationSlot>(0, prepared.camera, simProfileConfig(32, 24, 15, "MJPG"));
    EXPECT_TRUE(test::await(apply(slot)));
    // Comparing the whole list proves two things at once: exactly one format call was made, and it
    // went to the prepared handle with index 1, the MJPG entry of the scenario.
    EXPECT_EQ(setFormats(), QStringList{QStringLiteral("%1:1").arg(prepared.handle.value)});
    EXPECT_EQ(store.get(0)->appliedFormatIndex(), 1);

    EXPECT_TRUE(test::await(apply(slot)));
    // The log was not cleared between the two applies, so a size of 1 covers both of them.
    EXPECT_EQ(setFormats().size(), 1) << "a second apply finds the format applied";

    // The lease has to be closed before the count is taken; the slot's own handle would otherwise
    // still be live and hide whether applying had left another one open.
    test::await(lease.close());
    ZantrisdkSimHandleStats stats{};
    handleStats(&stats);
    EXPECT_EQ(stats.liveHandles, 0) << "applying a format neither opened nor kept a handle of its own";
}

class SimulationFormatRoadBralixTest : public ::testing::Test {
protected:
    // The formats are read from the running camera, so the profiles built from them match what it
    // offers. The request log is cleared last, which keeps the requests of this setup out of the
    // tests' counts.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        camera = std::make_shared<const BralixEntity>(
            BralixEntityFields{.ip = rig.address(), .deviceName = "bralix-road", .port = rig.httpPort()});
        formats = test::await(repository.getStreamFormats(rig.address(), rig.httpPort()));
        // The test takes first() and last() of this list, which are not allowed on an empty QList.
        ASSERT_FALSE(formats.isEmpty());
        store.set(
            std::make_shared<const BralixSimulationSlotSession>(2, camera, formats, QList<BralixCodec>{}));
        rig.camera()->clearRequests();
    }

    QStringList formatPuts() const {
        QStringList out;
        for (const auto& r : rig.camera()->requests()) {
            if (r.route == "PUT /stream/format") out << QString::fromUtf8(r.body);
        }
        return out;
    }
    // The format name is upper-cased because a Bralix profile has to be written that way to match;
    // a lower-case one is refused, as the resolver table in the other test shows. Slot 2 is the
    // slot SetUp stored the session under.
    std::shared_ptr<const ConfiguredSimulationSlot> slotFor(const BralixStreamFormat& f) const {
        return std::make_shared<const ReadySimulationSlot>(
            2, camera, simProfileConfig(f.width, f.height, f.framerate, f.format.toUpper()));
    }

    // Members are initialised in the order they are declared and destroyed in reverse, so the
    // client precedes the source, the source the repository, and the use case comes after
    // everything it is given.
    test::BralixCameraRig rig;
    HttpClient client;
    BralixRemoteDataSourceImpl source{client};
    BralixRepositoryImpl repository{source};
    SimulationSlotSessionStoreImpl store;
    SimulationSlotFormatResolver resolver;
    test::GatewayStub gateway;
    ApplySimulationSlotStreamFormatUseCase apply{EventBus::instance(), store, resolver, gateway, repository};
    std::shared_ptr<const BralixEntity> camera;
    QList<BralixStreamFormat> formats;
};

TEST_F(SimulationFormatRoadBralixTest, OnePutOfTheProfilesFormatAndAFailureInTheClientsWords) {
    const BralixStreamFormat wanted = formats.last();
    EXPECT_TRUE(test::await(apply(slotFor(wanted))));
    const QStringList puts = formatPuts();
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts[0].contains(QString::number(wanted.width))) << puts[0].toStdString();
    // The last format is applied, so its index is size - 1: with three formats, 2.
    EXPECT_EQ(store.get(2)->appliedFormatIndex(), formats.size() - 1);
    EXPECT_EQ(rig.camera()->state().selectedFormat.width, wanted.width);
    EXPECT_EQ(rig.camera()->state().selectedFormat.framerate, wanted.framerate);
    EXPECT_TRUE(test::await(apply(slotFor(wanted))));
    EXPECT_EQ(formatPuts().size(), 1);

    // The fault is set only after one format has been applied, so the failure has an earlier
    // applied index to leave in place.
    bralixsim::HttpFault refused;
    refused.status = 500;
    rig.camera()->setFault("PUT /stream/format", refused);
    test::SimulationFailureEvents events;
    // The first format must differ from the last one, which is already applied. Were they the
    // same, the apply would return true without a request and the fault would never be met.
    EXPECT_FALSE(test::await(apply(slotFor(formats.first()))));
    test::settle();
    ASSERT_EQ(events.events.size(), 1u);
    // Only the start is compared, since the cause that follows is worded by the HTTP client.
    EXPECT_TRUE(events.events[0]->message().startsWith("Failed to update Bralix stream format (cause: "))
        << events.events[0]->message().toStdString();
    // The desired index is stored even though the request failed, while the applied index moves
    // only on success. The two now differ, which is what marks a change as pending.
    EXPECT_EQ(store.get(2)->desiredFormatIndex(), 0);
    EXPECT_EQ(store.get(2)->appliedFormatIndex(), formats.size() - 1) << "the change stays pending";
}

}  // namespace
}  // namespace zv
