// Putting cameras into slots on the real road: the plug-in host with the simulated camera SDK (the
// grid's scenario of eight cameras), the real repositories and the application's providers, host
// profiles in a private HOME, and a simulated Bralix camera on loopback. The SDK's own counters and
// write log show what is open and what was written.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/simulation/grid/di/simulation_slot_configuration_providers.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "simulation_assign_fakes.h"
#include "support/bralix_camera_rig.h"
#include "support/private_home.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Serves two purposes: SetUp waits for exactly this many entries in the scan, and the clearing
// loops take it as the number of slots. A scenario with another number of cameras fails in SetUp.
constexpr int kAssignRoadCameras = 8;

// An unreadable file gives an empty array and no failure of its own, so a wrong path has to show
// in the SetUp steps that use the scenario.
QByteArray assignRoadScenario() {
    QFile file(QStringLiteral(ZV_SIMULATION_GRID_SCENARIO));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Frame rate and pixel format are fixed at 30 and YUY2, so a caller picks a format by size alone.
// 1280x720 is the size whose format index the write-log test expects to be 1.
CompleteProfile assignRoadProfile(const QString& name, qint64 width, qint64 height) {
    CompleteProfile p = test::assignProfile(name, width, height, 30, QStringLiteral("YUY2"));
    p.productName = QStringLiteral("HZA-AR0144-C");
    return p;
}

// Fixture that runs the use cases against a loaded plug-in host. Tests read use cases from the
// container, act on slots, then compare the result with the SDK's counters or write log. The slot
// list is carried from one configure() to the next, and TearDown empties the slots before it takes
// the layers apart.
class SimulationAssignRoadTest : public ::testing::Test {
protected:
    // The steps depend on each other: the plug-ins are loaded before their symbols are looked up,
    // and the overrides stand before the first read of the container, so that discovery is built
    // on this host. A failed ASSERT leaves SetUp at once and the test body is skipped.
    void SetUp() override {
        const QString error = test::loadSimulatedSdk(*host, dir, assignRoadScenario());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QString framepostError;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
            << framepostError.toStdString();
        Framepost::useHost(host.get());
        // The cast checks nothing, so the function types have to match what the plug-in exports. A
        // symbol that was not found is caught by the assertion below, before a test calls through
        // it.
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        writeLog = reinterpret_cast<ZantrisdkSimWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_write_log"));
        ASSERT_TRUE(handleStats && writeLog);
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        // The grid reads the scan the way the page keeps it running.
        auto& discovery = container.read(quorbelDiscoveryStringListProvider);
        // The token is kept in a member because the subscription has to outlast SetUp; TearDown
        // releases it before the container is disposed.
        scanWatch = discovery.watch();
        ASSERT_TRUE(test::waitUntil([&] { return discovery.state().size() == kAssignRoadCameras; }));
        // A copy, so that the indices handed out by options() keep pointing at the same names for
        // the whole test.
        discovered = discovery.state();
        ASSERT_TRUE(bralixCameras.start());
        ASSERT_TRUE(test::BralixCameraRig::waitForVideoSetUp());
    }
    // Runs after a failed SetUp too, and after tests that already cleared their slots, so clearing
    // an empty slot has to be harmless. Slots go first because closing a camera needs the
    // container and the host alive. Framepost holds a bare pointer to the host and lets go of it
    // before the shutdown.
    void TearDown() override {
        auto& clear = container.read(clearSimulationSlotUseCaseProvider);
        for (int i = 0; i < kAssignRoadCameras; ++i) test::await(clear(i));
        scanWatch = {};
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    // A snapshot of the moment of the call: a test that compares before and after has to call it
    // twice.
    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }
    QList<SimulationLocalCameraAssignmentOption> options() const {
        QList<SimulationLocalCameraAssignmentOption> out;
        for (int i = 0; i < discovered.size(); ++i) {
            // The position in the scan doubles as the option's device index, which configure()
            // passes on as the local device index.
            const auto device = QuorbelDiscoveredDevice::fromDiscoveryText(i, discovered[i]);
            out.append({test::localOption(device.name, device.devicePath), device.name, i});
        }
        return out;
    }
    // The write log's calls on a handle: "setFormat:1", "startStreaming".
    QStringList sdkCalls(ZnCameraHandle handle) const {
        QStringList out;
        for (const auto& v : QJsonDocument::fromJson(writeLog()).array()) {
            const QJsonObject e = v.toObject();
            // toInt() gives 0 for a missing value, so an entry without a handle could match handle
            // 0 alone.
            if (e.value("handle").toInt() != handle.value) continue;
            QString call = e.value("method").toString();
            // The index becomes part of the text, so a test can find one particular format with a
            // plain indexOf("setFormat:1").
            if (call == "setFormat") call += QStringLiteral(":%1").arg(e.value("formatIndex").toInt());
            out << call;
        }
        return out;
    }
    // Feeds the fixture's slot list in and takes the new one over on success. After a failure the
    // old list stays, so the next call starts from the last good state.
    ConfigureSimulationSlotResult configure(int slot, const SimulationLocalCameraAssignmentOption& option,
                                            SimulationConfigType type, std::optional<int> profileIndex) {
        auto result = test::await(container.read(configureSimulationSlotUseCaseProvider)(
            option.camera, type, option.localDeviceIndex, profileIndex, slot, slotList));
        if (result.success) slotList = result.slotList;
        return result;
    }

    // Members are built in this order and destroyed in reverse: the private HOME is in place
    // before the host and the container exist, and it outlives both.
    test::PrivateHome home;
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    test::BralixCameraRig bralixCameras;
    ProviderContainer container;
    WatchToken scanWatch;
    QStringList discovered;
    SimulationSlotList slotList = test::emptySlots();
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
    ZantrisdkSimWriteLogFn writeLog = nullptr;
};

// Eight cameras are offered and six are placed, the ones whose names start with HZA-AR0144-C;
// slots 6 and 7 stay empty although two cameras are left over.
TEST_F(SimulationAssignRoadTest, AddingMatchingCamerasFillsSixSlotsAndClearingClosesThemAll) {
    const auto opts = options();
    const auto result = test::await(container.read(addMatchingLocalCamerasToEmptySlotsUseCaseProvider)(
        opts, SimulationConfigType::defaultConfig, std::nullopt, {0, opts[0].camera, 0}, slotList, slotList));

    ASSERT_TRUE(result.success) << result.error.value_or("").toStdString();
    QStringList names;
    for (const auto& slot : result.slotList) {
        // An empty slot is written as "-", so the comparison checks positions as well as names.
        names << (slot->isEmpty() ? QStringLiteral("-") : simulationCameraName(*slot->camera()));
    }
    EXPECT_EQ(names,
              (QStringList{"HZA-AR0144-C-52716", "HZA-AR0144-C-8047D", "HZA-AR0144-C-1C3A2",
                           "HZA-AR0144-C-6F0B9", "HZA-AR0144-C-A2E41", "HZA-AR0144-C-D7754", "-", "-"}));
    // Both counters are checked: one handle for each of the six cameras means that no camera was
    // opened twice.
    EXPECT_EQ(handles().openCameras, 6);
    EXPECT_EQ(handles().liveHandles, 6);

    auto& clear = container.read(clearSimulationSlotUseCaseProvider);
    // Goes over all eight slots, so the two empty ones are cleared along with the six filled ones.
    for (int i = 0; i < kAssignRoadCameras; ++i) test::await(clear(i));
    EXPECT_EQ(handles().openCameras, 0);
    EXPECT_EQ(handles().liveHandles, 0);
}

TEST_F(SimulationAssignRoadTest, ProfileFormatIsWrittenBeforeTheStreamStarts) {
    auto& profiles = container.read(profileRepositoryProvider);
    // Profiles are stored under the camera's name, and this has to happen before configure(),
    // which looks up index 0 in that camera's collection.
    test::await(
        profiles.addCompleteProfileAsDefault("HZA-AR0144-C-52716", assignRoadProfile("HD", 1280, 720)));
    const auto opts = options();

    const auto result = configure(0, opts[0], SimulationConfigType::profile, 0);
    ASSERT_TRUE(result.success);
    // The write log covers all handles, so the slot's own handle is needed to pick out its calls.
    const auto handle = container.read(simulationSlotSessionStoreImplProvider).getHandle(0);
    ASSERT_TRUE(handle.has_value());

    test::await(container.read(streamAllSimulationSlotsUseCaseProvider)(slotList));
    const QStringList calls = sdkCalls(*handle);
    const int format = calls.indexOf("setFormat:1");
    ASSERT_GE(format, 0) << calls.join(", ").toStdString();
    // indexOf gives -1 for a missing call. The assertion above rules that out for the format, and
    // a missing startStreaming fails here, since no index from 0 up is below -1.
    EXPECT_LT(format, calls.indexOf("startStreaming")) << calls.join(", ").toStdString();
}

TEST_F(SimulationAssignRoadTest, ProfileGoneAfterTheOpenLeavesNoHandleOpen) {
    auto& profiles = container.read(profileRepositoryProvider);
    test::await(
        profiles.addCompleteProfileAsDefault("HZA-AR0144-C-8047D", assignRoadProfile("HD", 1280, 720)));
    const auto opts = options();
    // Slot 0 holds a camera on purpose: the counts compared later then start above zero, and a
    // clean-up that closed the wrong camera would show as well.
    ASSERT_TRUE(configure(0, opts[0], SimulationConfigType::defaultConfig, std::nullopt).success);
    const ZantrisdkSimHandleStats before = handles();
    // Created after the first configure(), so it records the events of the second one alone.
    test::SimulationFailureEvents failures;

    // One profile was stored for the test, so index 4 finds nothing.
    const auto result = configure(1, opts[1], SimulationConfigType::profile, 4);
    // Lets queued events arrive before they are counted.
    test::settle();

    EXPECT_FALSE(result.success);
    ASSERT_EQ(failures.events.size(), 1u);
    EXPECT_EQ(failures.events[0]->message(),
              QStringLiteral("Bad state: Selected profile is no longer available."));
    EXPECT_EQ(handles().liveHandles, before.liveHandles);
    EXPECT_EQ(handles().openCameras, before.openCameras);
}

TEST_F(SimulationAssignRoadTest, StreamingNetworkCameraKeepsItsStream) {
    auto& repository = container.read(bralixRepositoryProvider);
    const QString ip = bralixCameras.address();
    const int port = bralixCameras.httpPort();
    const QList<BralixStreamFormat> formats = test::await(repository.getStreamFormats(ip, port));
    // The test runs formats[1], so at least two are needed. Index 1 also tells a format that was
    // really matched from a default of 0.
    ASSERT_GE(formats.size(), 2);
    const QList<BralixCodec> codecs = test::await(repository.getCodecs(ip, port));
    QString codec;
    for (const auto& c : codecs) {
        // Takes the first available codec; the empty string marks that none has been found yet.
        if (c.available && codec.isEmpty()) codec = c.name;
    }
    const BralixStreamFormat running = formats[1];
    // Started through the repository, outside any slot, so the slot finds a stream that it did not
    // start. Height comes before width in this call.
    test::await(repository.startStream(ip, port, codec, running.format, running.framerate, running.height,
                                       running.width));
    BralixEntityFields fields;
    fields.ip = ip;
    fields.port = port;
    fields.deviceName = QStringLiteral("road");

    // A network camera has no place in the local scan, so the device index is left empty, as is
    // the profile index.
    const auto result = test::await(container.read(configureSimulationSlotUseCaseProvider)(
        std::make_shared<const BralixEntity>(fields), SimulationConfigType::defaultConfig, std::nullopt,
        std::nullopt, 4, slotList));

    ASSERT_TRUE(result.success);
    const auto session = std::dynamic_pointer_cast<const BralixSimulationSlotSession>(
        container.read(simulationSlotSessionStoreImplProvider).get(4));
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->camera()->isStreaming());
    EXPECT_EQ(session->camera()->selectedStreamFormat(), running);
    EXPECT_EQ(session->desiredFormatIndex(), 1);
    // Applied equals desired right after the assignment because the camera already runs that
    // format; for a camera that stands still, applied would be empty.
    EXPECT_EQ(session->appliedFormatIndex(), 1);
    // Asks the camera itself, since the session's record could say streaming while the stream had
    // stopped.
    EXPECT_TRUE(test::await(repository.getStreamStatus(ip, port)).running);
    // Clearing stops it again.
    test::await(container.read(clearSimulationSlotUseCaseProvider)(4));
    EXPECT_FALSE(test::await(repository.getStreamStatus(ip, port)).running);
}

}  // namespace
}  // namespace zv
