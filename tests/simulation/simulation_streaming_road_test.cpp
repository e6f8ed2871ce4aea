// The slots' streams on the real road: the plug-in host with the simulated camera SDK (the grid's
// scenario of eight cameras) and the framepost stand-in, the real stream orchestrator and texture
// registry; and simulated Bralix cameras on loopback. The SDK's own counters and write log show what
// is left running.
#include <mutex>
#include <set>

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
#include "embedder/texture_registry.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_orchestrator_impl.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/repository_providers.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/video_texture/data/services/plugin_video_frame_output.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "simulation_stream_fakes.h"
#include "support/bralix_camera_rig.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Discovery must find exactly this many cameras, and the eight-slot test expects it as the number
// of streams, textures, rates and open handles, so it has to change together with the scenario
// file.
constexpr int kGridCameras = 8;

// The grid's scenario, with a grab script for the first camera when one is given.
QByteArray gridScenario(const QJsonArray& firstCameraGrabScript = {}) {
    // An unreadable file gives an empty array, which load() rejects with its first assertion
    // before anything is loaded.
    QFile file(QStringLiteral(ZV_SIMULATION_GRID_SCENARIO));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QJsonObject scenario = QJsonDocument::fromJson(file.readAll()).object();
    if (!firstCameraGrabScript.isEmpty()) {
        // Qt's JSON getters return copies, so each changed level has to be written back into its
        // parent: the camera into the array, then the array into the scenario. Without either step
        // the script would be lost. The other cameras keep their entries as they are in the file.
        QJsonArray cameras = scenario.value("cameras").toArray();
        QJsonObject first = cameras[0].toObject();
        first.insert("grabScript", firstCameraGrabScript);
        cameras[0] = first;
        scenario.insert("cameras", cameras);
    }
    return QJsonDocument(scenario).toJson();
}

// A frame put on a texture: the SDK handle that produced it and its number in that stream (0
// when the SDK did not know the buffer).
struct UploadedFrame {
    int handle = 0;
    std::uint64_t number = 0;
};

// The application's frame output, recording which SDK frame it puts on each camera id's texture.
class CountingFrameOutput final : public VideoFrameOutput {
public:
    // Called from load() before any stream starts. The pointer is not under the mutex, so it must
    // not change once frames are arriving.
    void useSdk(ZantrisdkSimBufferFrameFn bufferFrame) { bufferFrame_ = bufferFrame; }
    void uploadNativeFrame(std::uintptr_t address, int size, int cameraId, int width, int height,
                           int pixelFormat) override {
        // The address is looked up before the frame is passed on. A lookup that returns 0 resets
        // the record to handle 0 and number 0, so nothing half-filled is kept; with no lookup
        // function set, the record stays at those same zeros.
        UploadedFrame frame;
        if (bufferFrame_ != nullptr &&
            bufferFrame_(reinterpret_cast<const std::uint8_t*>(address), &frame.handle, &frame.number) == 0) {
            frame = {};
        }
        {
            // The lock covers only the bookkeeping and is released before the real upload, so a
            // reader of uploads() never waits for a texture copy.
            std::lock_guard lock(mutex_);
            uploads_[cameraId].push_back(frame);
        }
        output_.uploadNativeFrame(address, size, cameraId, width, height, pixelFormat);
    }
    // Returns a snapshot: QMap is implicitly shared, so the copy is cheap, and the next upload
    // detaches the map instead of changing what the caller holds.
    QMap<int, std::vector<UploadedFrame>> uploads() const {
        std::lock_guard lock(mutex_);
        return uploads_;
    }

private:
    PluginVideoFrameOutput output_;
    ZantrisdkSimBufferFrameFn bufferFrame_ = nullptr;
    mutable std::mutex mutex_;
    QMap<int, std::vector<UploadedFrame>> uploads_;
};

// Every slot event the bus delivers.
class RoadEvents {
public:
    RoadEvents() {
        // The handler turns events into plain strings that the tests compare literally, for
        // example "started 3" or "stopped 3". Event types other than these three leave no trace.
        EventBus::instance().on<SimulationEvent>(&context_, [this](std::shared_ptr<const SimulationEvent> e) {
            if (auto f = std::dynamic_pointer_cast<const SimulationOperationFailedEvent>(e)) {
                // The slot number is filled in first; operation and message then go in through one
                // two-argument call, so a percent sign inside either text is not taken for another
                // placeholder.
                texts << QStringLiteral("failed %1 %2: %3")
                             .arg(e->slotIndex())
                             .arg(f->operation(), f->message());
            } else if (auto s = std::dynamic_pointer_cast<const SimulationSlotStreamingStartedEvent>(e)) {
                texts << QStringLiteral("started %1").arg(e->slotIndex());
                // Keeps the latest started slot per index. A stop does not remove the entry, so a
                // test can stop the same slot again with the object it was started with.
                started[e->slotIndex()] = std::make_shared<const StreamingSimulationSlot>(s->slot());
            } else if (std::dynamic_pointer_cast<const SimulationSlotStreamingStoppedEvent>(e)) {
                texts << QStringLiteral("stopped %1").arg(e->slotIndex());
            }
        });
    }
    QStringList texts;
    QMap<int, std::shared_ptr<const StreamingSimulationSlot>> started;

    // QMap iterates by key, so the slots come out in ascending slot order whatever order the start
    // events had.
    SimulationSlotList startedSlots() const {
        SimulationSlotList out;
        for (const auto& s : started) out << s;
        return out;
    }

private:
    // Declared after the containers the handler writes to, so it is destroyed before them.
    QObject context_;
};

// Fixture for the local cameras. A test calls load() first, then prepareSlots(), then drives the
// use cases from the container and compares three views: the bus events, the recorded uploads and
// the SDK's own counters. Leases opened on the way are closed in TearDown.
class SimulationStreamingRoadTest : public ::testing::Test {
protected:
    void load(const QByteArray& scenario) {
        ASSERT_FALSE(scenario.isEmpty());
        const QString error = test::loadSimulatedSdk(*host, dir, scenario);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QString framepostError;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
            << framepostError.toStdString();
        Framepost::useHost(host.get());
        // The simulation's own entry points are resolved by name from the loaded plug-in. They are
        // checked together below, because the tests call them without a null check.
        handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        writeLog = reinterpret_cast<ZantrisdkSimWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_write_log"));
        const auto bufferFrame = reinterpret_cast<ZantrisdkSimBufferFrameFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_buffer_frame"));
        ASSERT_TRUE(handleStats && writeLog && bufferFrame);
        output->useSdk(bufferFrame);
        // The overrides are in place before the first read of the container in this fixture, so
        // the datasource, the orchestrator and the preferences are built on this host, this
        // recording output and an in-memory store.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(videoFrameOutputProvider, std::shared_ptr<VideoFrameOutput>(output));
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        const QStringList found =
            test::await(container.read(quorbelDeviceDatasourceProvider).discoverDevices());
        ASSERT_EQ(found.size(), kGridCameras);
    }
    void TearDown() override {
        // Order matters: the leases were built on the container's datasource, so they close while
        // the container and the host are still alive. The container goes next, then Framepost lets
        // go of the host, and the host shuts down last.
        for (auto& lease : leases) test::await(lease.close());
        leases.clear();
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    // Opens each camera for its slot as the grid's assignment does; the slots, ready.
    SimulationSlotList prepareSlots(int count) {
        auto& repository = container.read(localCameraSimulationRepositoryProvider);
        auto& store = container.read(simulationSlotSessionStoreImplProvider);
        SimulationSlotList out;
        for (int i = 0; i < count; ++i) {
            // Device paths use even numbers only, so slot 3 is /dev/video6. The tests rebuild the
            // same path to look up textures and stream keys.
            const QString path = QStringLiteral("/dev/video%1").arg(2 * i);
            const DiscoveredLocalCamera discovered(QStringLiteral("grid-%1").arg(i), path);
            const auto prepared = test::await(repository.prepareForSimulation(discovered, i));
            // The lease is taken as soon as the handle exists, so TearDown closes it even if a
            // later step fails. Leases are appended in slot order, so leases[0] belongs to slot 0.
            leases.emplace_back(container.read(quorbelDeviceDatasourceProvider), prepared.handle);
            LocalCameraSession session;
            session.id = QStringLiteral("simulation-%1").arg(i);
            session.descriptor = {prepared.camera->name(), path, i, prepared.camera->name()};
            session.interfaceType = prepared.camera->interfaceType();
            session.handle = prepared.handle;
            session.isOpen = true;
            // The open handle travels in the stored session; the ready slot built below is given
            // only the camera and a default configuration. The session therefore has to be stored
            // before the slot is streamed.
            store.set(std::make_shared<const LocalSimulationSlotSession>(i, prepared.camera, session));
            out << std::make_shared<const ReadySimulationSlot>(i, prepared.camera, SimulationSlotConfig{});
        }
        return out;
    }
    ZantrisdkSimHandleStats handles() const {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s;
    }
    // The SDK's stopStreaming calls on a handle, from its write log.
    int sdkStops(ZnCameraHandle handle) const {
        int n = 0;
        // The log is read anew on each call, so the count covers everything logged up to now. Both
        // method and handle must match, which keeps stops of other cameras out of it.
        for (const auto& v : QJsonDocument::fromJson(writeLog()).array()) {
            const QJsonObject e = v.toObject();
            if (e.value("method").toString() == "stopStreaming" && e.value("handle").toInt() == handle.value)
                ++n;
        }
        return n;
    }

    // Members are destroyed in reverse order, so the directory the simulated SDK was loaded with
    // outlives the host, and the container goes before both.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    std::vector<LocalCameraHandleLease> leases;
    ZantrisdkSimHandleStatsFn handleStats = nullptr;
    ZantrisdkSimWriteLogFn writeLog = nullptr;
    std::shared_ptr<CountingFrameOutput> output = std::make_shared<CountingFrameOutput>();
    // Subscribes when the fixture is constructed, so no event of a stream started in a test body
    // can be missed.
    RoadEvents events;
};

TEST_F(SimulationStreamingRoadTest, EightSlotsStreamTogetherAndStopAllGivesEverythingBack) {
    load(gridScenario());
    const SimulationSlotList ready = prepareSlots(kGridCameras);
    auto& textures = container.read(videoTextureRegistryProvider);

    test::await(container.read(streamAllSimulationSlotsUseCaseProvider)(ready));
    // The start events are waited for separately, because the use case finishing does not by
    // itself mean that the bus has delivered them.
    ASSERT_TRUE(test::waitUntil([&] { return events.started.size() == ready.size(); }))
        << events.texts.join("; ").toStdString();
    EXPECT_EQ(handles().streamingCameras, kGridCameras);

    // Every slot's frames flow: each camera id gets frames on its texture, however busy the
    // machine is (the rate itself is the benchmark's).
    constexpr std::size_t kFramesEach = 10;
    // A camera without any upload has no key in the map, so the number of keys is checked before
    // the frames per key. The result is only stored here and is checked after the snapshot, so
    // that a timeout still lets the checks per camera show which one lagged.
    const bool flowing = test::waitUntil(
        [&] {
            const auto uploads = output->uploads();
            if (uploads.size() < kGridCameras) return false;
            for (const auto& frames : uploads) {
                if (frames.size() < kFramesEach) return false;
            }
            return true;
        },
        60000);
    const QMap<int, std::vector<UploadedFrame>> uploaded = output->uploads();
    // Taken on the thread that uploads and counts skips, so both describe the same frames.
    auto* orchestrator = dynamic_cast<LocalCameraStreamOrchestratorImpl*>(
        &container.read(localCameraStreamOrchestratorProvider));
    ASSERT_NE(orchestrator, nullptr);
    std::int64_t skipped = 0;
    for (const auto& slot : ready) {
        const QString path = QStringLiteral("/dev/video%1").arg(2 * slot->slotIndex());
        // The count is cumulative for the stream, so it also includes skips before the first
        // recorded frame or after the last one. That is why the comparison further down is an
        // upper bound and not an equality.
        skipped +=
            orchestrator->droppedFrameCount(LocalCameraStreamKey::simulationSlot(slot->slotIndex(), path));
        EXPECT_TRUE(textures.textureIdFor(path).has_value())
            << "slot " << slot->slotIndex() << " holds its texture";
    }
    EXPECT_TRUE(flowing) << "every slot's frames reach its texture";
    EXPECT_EQ(uploaded.size(), kGridCameras) << "one texture per camera";

    // Each texture shows one camera's frames in the order they were taken, none twice; a frame
    // is missing from the run only where a sink still busy with the one before skipped it.
    std::set<int> handlesSeen;
    std::int64_t missing = 0;
    for (auto it = uploaded.begin(); it != uploaded.end(); ++it) {
        SCOPED_TRACE(testing::Message() << "camera id " << it.key());
        const std::vector<UploadedFrame>& frames = it.value();
        ASSERT_FALSE(frames.empty());
        // The first frame fixes the handle for the whole texture. Handle 0 marks a buffer the SDK
        // did not recognise, so it must not appear here.
        const int handle = frames.front().handle;
        EXPECT_NE(handle, 0) << "the frames put on the texture are buffers the SDK handed out";
        EXPECT_TRUE(handlesSeen.insert(handle).second) << "no two textures share a camera";
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].handle, handle);
            EXPECT_GT(frames[i].number, frames[i - 1].number)
                << "frame " << frames[i].number << " after " << frames[i - 1].number;
        }
        // Frames missing between the first and last recorded number: for 3, 4, 6, 7 that is 7 - 3
        // + 1 = 5 expected less 4 recorded, so 1. The strictly rising numbers checked above keep
        // this from going negative.
        missing +=
            std::int64_t(frames.back().number - frames.front().number + 1) - std::int64_t(frames.size());
    }
    EXPECT_LE(missing, skipped) << "frames lost beyond those a busy sink skipped";
    // Read before the stop, since the rates are expected to be gone once the slots have stopped.
    const SimulationSlotFpsMap rates = container.read(simulationSlotFpsProvider).state();
    EXPECT_EQ(rates.size(), kGridCameras) << "every slot reports its rate";

    test::await(container.read(stopAllSimulationSlotsUseCaseProvider)(events.startedSlots()));
    test::settle();
    EXPECT_EQ(events.texts.filter("stopped").size(), kGridCameras) << events.texts.join("; ").toStdString();
    EXPECT_TRUE(events.texts.filter("failed").isEmpty()) << events.texts.join("; ").toStdString();
    const ZantrisdkSimHandleStats after = handles();
    EXPECT_EQ(after.streamingCameras, 0);
    // Stopping ends the streaming but not the lease, so the cameras stay open until TearDown
    // closes them.
    EXPECT_EQ(after.openCameras, kGridCameras) << "a stop leaves the slots' handles open";
    EXPECT_EQ(after.liveHandles, kGridCameras);
    for (int i = 0; i < kGridCameras; ++i) {
        EXPECT_FALSE(textures.textureIdFor(QStringLiteral("/dev/video%1").arg(2 * i)).has_value())
            << "slot " << i << " gave its texture reference back";
    }
    EXPECT_TRUE(container.read(simulationSlotFpsProvider).state().isEmpty());
}

TEST_F(SimulationStreamingRoadTest, GrabErrorMinusThreeStopsTheSlotWithoutAnSdkStop) {
    // Five zeros and then -3, given to the first camera only; the second keeps its normal scenario
    // and serves as the control.
    load(gridScenario(QJsonArray{0, 0, 0, 0, 0, -3}));
    const SimulationSlotList ready = prepareSlots(2);
    const ZnCameraHandle failing = leases[0].handle();

    test::await(container.read(streamAllSimulationSlotsUseCaseProvider)(ready));
    ASSERT_TRUE(test::waitUntil([&] {
        // QStringList::contains compares whole strings, so operation and message must match
        // exactly.
        return events.texts.contains(
            "failed 0 simulation_slot_stream_runtime: Streaming stopped with camera error code -3.");
    })) << events.texts.join("; ").toStdString();
    // Lets pending work finish before the checks that something did not happen; a late SDK stop
    // would otherwise go unnoticed.
    test::settle();
    EXPECT_TRUE(events.texts.contains("stopped 0"));
    EXPECT_EQ(sdkStops(failing), 0) << "the SDK is not told to stop a -3 stream";
    EXPECT_EQ(handles().streamingCameras, 2) << "the failing camera's SDK streaming stays as the SDK left it";
    EXPECT_FALSE(container.read(videoTextureRegistryProvider).textureIdFor("/dev/video0").has_value());
    EXPECT_TRUE(container.read(videoTextureRegistryProvider).textureIdFor("/dev/video2").has_value())
        << "the other slot streams on";
}

// Fixture for the network cameras. It needs no plug-in host or leases: the rig serves two
// simulated cameras, and the repository is asked for formats and codecs over HTTP just as for a
// real record.
class SimulationStreamingRoadBralixTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        ASSERT_TRUE(test::BralixCameraRig::waitForVideoSetUp());
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
    }
    void TearDown() override { container.disposeAll(); }

    SimulationSlotList prepareSlots() {
        auto& repository = container.read(bralixRepositoryProvider);
        auto& store = container.read(simulationSlotSessionStoreImplProvider);
        SimulationSlotList out;
        for (int i = 0; i < 2; ++i) {
            const QList<BralixStreamFormat> formats =
                test::await(repository.getStreamFormats(rig.address(i), rig.httpPort(i)));
            const QList<BralixCodec> codecs =
                test::await(repository.getCodecs(rig.address(i), rig.httpPort(i)));
            BralixEntityFields f;
            f.ip = rig.address(i);
            f.deviceName = QStringLiteral("bralix-road-%1").arg(i);
            f.port = rig.httpPort(i);
            // value(0) gives a default-constructed format when the list is empty, where indexing
            // would be out of range.
            f.selectedStreamFormat = formats.value(0);
            for (const BralixCodec& c : codecs) {
                // Keeps the first available codec; later ones are ignored, and with none available
                // the selection stays unset.
                if (c.available && !f.selectedCodec) f.selectedCodec = c;
            }
            auto record = std::make_shared<const BralixEntity>(f);
            // These cameras take slots 4 and 5, which are the indices the test uses for its events
            // and stops.
            store.set(std::make_shared<const BralixSimulationSlotSession>(4 + i, record, formats, codecs));
            out << std::make_shared<const ReadySimulationSlot>(4 + i, record, SimulationSlotConfig{});
        }
        return out;
    }

    // Declared first and so destroyed last: the simulated cameras outlive the container that talks
    // to them.
    test::BralixCameraRig rig{{.cameras = 2}};
    ProviderContainer container;
    RoadEvents events;
};

TEST_F(SimulationStreamingRoadBralixTest, TwoCamerasStreamAndStopAndOneThatVanishesEndsReady) {
    const SimulationSlotList ready = prepareSlots();
    test::await(container.read(streamAllSimulationSlotsUseCaseProvider)(ready));
    test::settle();
    // This also guards the indexing below, because operator[] on a missing key would insert a null
    // slot that the stop calls then dereference.
    ASSERT_EQ(events.started.size(), 2u) << events.texts.join("; ").toStdString();
    for (const auto& slot : events.started) {
        const auto record = std::dynamic_pointer_cast<const BralixEntity>(slot->camera());
        ASSERT_TRUE(record && record->streamStatus());
        EXPECT_TRUE(record->streamStatus()->rtspUrl.value_or("").startsWith("rtsp://127.0.0."));
    }
    EXPECT_TRUE(rig.camera(0)->state().running);
    EXPECT_TRUE(rig.camera(1)->state().running);

    // The second camera vanishes mid-stream.
    bralixsim::HttpFault gone;
    gone.close = true;
    // Set on the second camera only and never cleared, so both stop attempts on slot 5 meet the
    // same dead camera, while slot 4 stops normally.
    rig.camera(1)->setFault("*", gone);
    auto& stop = container.read(stopSimulationSlotStreamUseCaseProvider);
    test::await(stop(*events.started[4]));
    test::await(stop(*events.started[5]));
    test::settle();
    EXPECT_FALSE(rig.camera(0)->state().running);
    EXPECT_TRUE(events.texts.contains("stopped 4")) << events.texts.join("; ").toStdString();
    // The first stop of the vanished camera reports one failure and no stopped event, so the slot
    // still counts as streaming at this point.
    EXPECT_FALSE(events.texts.contains("stopped 5"));
    EXPECT_EQ(events.texts.filter("failed 5 stop_simulation_slot_stream").size(), 1);

    // The second stop on the same slot goes through although the camera is still gone. The failure
    // count stays at 1, so the retry adds no second error.
    test::await(stop(*events.started[5]));
    test::settle();
    EXPECT_TRUE(events.texts.contains("stopped 5")) << "the slot of a vanished camera ends ready";
    EXPECT_EQ(events.texts.filter("failed 5").size(), 1);
}

}  // namespace
}  // namespace zv
