/*
 * Replaces the SDK gateway, stream orchestrator, texture registry, profile activation and network
 * camera with fakes, and joins them to the real store and use cases in one rig. The scriptable
 * fakes pass their calls through StreamScript::run, which appends to the shared log, may suspend
 * the call and may throw; the fake's own state changes around that point decide what a held or
 * failed call leaves behind. Textures write to the log directly. Events and callback reports are
 * collected as text in lists of their own, so their order against the call log is not recorded.
 * The fakes keep references to the log and script, which must outlive them.
 */
#pragma once

// Recording fakes of everything a slot's stream start and stop touch, all writing into one call log
// so that tests can check the order of calls across them.
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/usecases/start_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "features/local_camera/domain/services/local_camera_stream_policy.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/simulation/grid/data/services/simulation_local_stream_sink_factory.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/services/simulation_slot_texture_holds.h"
#include "features/simulation/grid/domain/usecases/apply_simulation_slot_stream_format_usecase.h"
#include "features/simulation/grid/domain/usecases/start_simulation_slot_stream_usecase.h"
#include "features/simulation/grid/domain/usecases/stop_all_simulation_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/stop_simulation_slot_stream_usecase.h"
#include "features/simulation/grid/domain/usecases/stream_all_simulation_slots_usecase.h"
#include "features/video_texture/domain/services/video_frame_output.h"
#include "features/video_texture/domain/services/video_texture_registry.h"
#include "support/hanging_answer.h"
#include "support/local_camera_gateway_stub.h"

namespace zv::test {

// Failures and holds by call name ("startStreaming", "orchestrator.start", ...). A call is logged
// first, then waits while held, then throws when scripted to.
class StreamScript {
public:
    // A failure stays scripted for the rest of the script's life: each later call of that name
    // rethrows the same exception, and a second fail for the name replaces it.
    void fail(const QString& call, std::exception_ptr error) { failures_[call] = std::move(error); }
    // Affects calls that reach run afterwards; one already past the check is not caught. Set the
    // hold before starting the operation under test.
    void hold(const QString& call) { held_.insert(call); }
    // Lets every held call of that name go on (later ones are no longer held).
    void release(const QString& call) {
        // The name leaves the held set before the gate opens, so a call made by a resumed
        // operation passes straight through. If no call has waited yet there is no gate, and
        // removing the name is the whole effect.
        held_.remove(call);
        if (auto it = gates_.find(call); it != gates_.end()) it->second->release();
    }
    // Gates are created by the first held call, so a name without one has nobody waiting. Tests
    // poll this to know that an operation has reached the held call.
    int waiting(const QString& call) const {
        auto it = gates_.find(call);
        return it == gates_.end() ? 0 : it->second->waiting();
    }

    // The call is the bare name that holds and failures are looked up by; the entry is the text
    // with arguments that tests compare. QCoro tasks begin running when called, so the entry is in
    // the log before the caller awaits. Name and entry are taken by value because the coroutine
    // may outlive the caller's strings.
    QCoro::Task<> run(QStringList& log, QString call, QString entry) {
        log.append(entry);
        if (held_.contains(call)) {
            // The reference is used across a suspension. A std::map keeps its elements in place
            // when others are inserted, so it stays valid while calls of other names create gates.
            // Calls of the same name share one gate.
            auto& gate = gates_[call];
            if (!gate) gate = std::make_unique<HangingAnswer>();
            co_await gate->wait();
        }
        // Looked up after the wait, so a call can be both held and failed, and a failure scripted
        // while it waits still applies.
        if (auto it = failures_.find(call); it != failures_.end()) std::rethrow_exception(it->second);
    }

private:
    std::map<QString, std::exception_ptr> failures_;
    QSet<QString> held_;
    // The gates are move-only, which QMap's copying of shared data does not allow; std::map takes
    // them.
    std::map<QString, std::unique_ptr<HangingAnswer>> gates_;
};

// Records the SDK calls a slot makes, with the handle in the entry, so a test can tell which
// slot's camera was meant. It keeps no streaming state: a stop without a start is logged like any
// other and succeeds unless scripted to fail.
class StreamGateway final : public GatewayStub {
public:
    StreamGateway(QStringList& log, StreamScript& script) : log_(log), script_(script) {}
    QCoro::Task<> startStreaming(ZnCameraHandle h) override {
        auto run = script_.run(log_, QStringLiteral("startStreaming"),
                               QStringLiteral("startStreaming(%1)").arg(h.value));
        co_await std::move(run);
    }
    QCoro::Task<> stopStreaming(ZnCameraHandle h) override {
        auto run = script_.run(log_, QStringLiteral("stopStreaming"),
                               QStringLiteral("stopStreaming(%1)").arg(h.value));
        co_await std::move(run);
    }
    // Any index is accepted, since the fake does not know the camera's formats. Handle 9 with
    // index 2 is logged as "setFormat(9,2)".
    QCoro::Task<> setFormat(ZnCameraHandle h, int index) override {
        auto run = script_.run(log_, QStringLiteral("setFormat"),
                               QStringLiteral("setFormat(%1,%2)").arg(h.value).arg(index));
        co_await std::move(run);
    }

private:
    QStringList& log_;
    StreamScript& script_;
};

// Streams by key id; a stop while a start of the key is held makes that start fail as the real
// orchestrator's does.
class StreamOrchestrator final : public LocalCameraStreamOrchestrator {
public:
    StreamOrchestrator(QStringList& log, StreamScript& script) : log_(log), script_(script) {}
    // Ids of the keys whose start has finished and that were not stopped since. A start still
    // held, failed or superseded is not in here.
    QSet<QString> streaming;
    // Requests and sink lists grow together, one entry for each start in call order, and are
    // recorded before the start can fail. Index n of one belongs to index n of the other.
    std::vector<LocalCameraStreamRequest> requests;
    std::vector<LocalCameraFrameSinkList> sinkLists;

    QCoro::Task<> start(LocalCameraStreamRequest request, LocalCameraFrameSinkList sinks) override {
        const QString id = request.key.id();
        requests.push_back(request);
        sinkLists.push_back(sinks);
        // The number is taken before the call can suspend. Example: the first start of a key gets
        // 1; a stop while it is held raises the count to 2; on resuming, 2 differs from 1 and the
        // start throws instead of marking the key as streaming.
        const int generation = ++generations_[id];
        auto run = script_.run(log_, QStringLiteral("orchestrator.start"),
                               QStringLiteral("orchestrator.start(%1)").arg(id));
        co_await std::move(run);
        // Reached once the hold is over and no scripted failure was thrown, so a scripted failure
        // takes precedence over being superseded.
        if (generations_[id] != generation) {
            throw StateError(QStringLiteral("Local camera stream start was superseded by a stop request: ") +
                             id);
        }
        streaming.insert(id);
    }
    QCoro::Task<> stop(LocalCameraStreamKey key) override {
        const QString id = key.id();
        // Count and set change before the scripted part, so the stream counts as ended even while
        // the stop is held or when it fails. A stop for a key that was never started is accepted
        // too.
        ++generations_[id];
        streaming.remove(id);
        auto run = script_.run(log_, QStringLiteral("orchestrator.stop"),
                               QStringLiteral("orchestrator.stop(%1)").arg(id));
        co_await std::move(run);
    }
    // Not a coroutine, as it has no co_return or co_await: the exception leaves the call itself,
    // not the awaited task. A use case that strays into one of these calls is noticed at once.
    QCoro::Task<> stopAll() override { throw StateError(QStringLiteral("not expected")); }
    QCoro::Task<> stopByDevicePath(QString) override { throw StateError(QStringLiteral("not expected")); }
    bool isStreaming(const LocalCameraStreamKey& key) const override { return streaming.contains(key.id()); }
    QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey, bool) override {
        throw StateError(QStringLiteral("not expected"));
    }
    void requestRegularFrame(const LocalCameraStreamKey&) override {}
    QCoro::Task<> dispose() override { co_return; }

private:
    QStringList& log_;
    StreamScript& script_;
    // Counts both starts and stops of a key and is never reset, so an old start cannot match a
    // later number.
    QMap<QString, int> generations_;
};

// References by key, as the registry counts them; a release of a key at zero is logged as stray.
class StreamTextures final : public VideoTextureRegistry {
public:
    explicit StreamTextures(QStringList& log) : log_(log) {}
    // Makes acquire answer with no reservation. The attempt is logged all the same, but no
    // reference is counted.
    bool createFails = false;
    // Open to the tests so that they can enter references held by others. A test that sets 1 for
    // the main preview expects 2 while a slot streams and 1 afterwards.
    QMap<QString, int> references;
    int strayReleases = 0;

    // Answers without suspending, so it cannot be held by the script. The reservation is the same
    // for every key; its 42 is what the tests expect as the stream request's cameraId.
    QCoro::Task<std::optional<VideoTextureReservation>> acquire(QString key, int width, int height) override {
        log_.append(QStringLiteral("acquire(%1,%2x%3)").arg(key).arg(width).arg(height));
        if (createFails) co_return std::nullopt;
        ++references[key];
        co_return VideoTextureReservation{500, 42};
    }
    void release(const QString& key) override {
        log_.append(QStringLiteral("release(%1)").arg(key));
        // Asking with value() does not insert the key, and the count never drops below zero. A
        // release too many shows up in strayReleases, but only if nobody else holds the key;
        // otherwise it shows as a count that is one too low.
        if (references.value(key) > 0) {
            --references[key];
        } else {
            ++strayReleases;
        }
    }
    std::optional<std::int64_t> textureIdFor(const QString&) const override { return std::nullopt; }
    QCoro::Task<> cleanupAll() override { co_return; }

private:
    QStringList& log_;
};

// Lets the sink factory build its sinks without a renderer; frames uploaded to it are dropped.
class NullFrameOutput final : public VideoFrameOutput {
public:
    void uploadNativeFrame(std::uintptr_t, int, int, int, int, int) override {}
};

class StreamProfiles final : public ProfileActivationRepository {
public:
    StreamProfiles(QStringList& log, StreamScript& script) : log_(log), script_(script) {}
    // One entry for each activation, added before it can fail. An empty entry means the activation
    // was asked for without a slot's open local session.
    std::vector<std::optional<ProfileLocalSessionContext>> contexts;
    // What every activation reports the camera did not take.
    UntakenProfileProperties untaken;

    QCoro::Task<UntakenProfileProperties> activateProfile(
        std::shared_ptr<const CameraIdentity>, CompleteProfile profile,
        std::optional<ProfileLocalSessionContext> localSession) override {
        contexts.push_back(localSession);
        auto run = script_.run(log_, QStringLiteral("activateProfile"),
                               QStringLiteral("activateProfile(%1)").arg(profile.profileName));
        co_await std::move(run);
        // Read after the scripted call, so a test may change the values while an activation is
        // held. The caller gets a copy and the configured values stay for the next activation.
        UntakenProfileProperties copy = untaken;
        co_return copy;
    }
    QCoro::Task<CompleteProfile> loadOspProfile(std::shared_ptr<const CameraIdentity>,
                                                std::optional<ProfileLocalSessionContext>) override {
        throw StateError(QStringLiteral("not expected"));
    }
    QCoro::Task<void> saveOspProfile(ProfileCameraContext) override {
        throw StateError(QStringLiteral("not expected"));
    }

private:
    QStringList& log_;
    StreamScript& script_;
};

// A network camera whose stream runs or not; "bralix.<route>" failures come from the script.
class StreamBralixRepository final : public BralixRepository {
public:
    StreamBralixRepository(QStringList& log, StreamScript& script) : log_(log), script_(script) {}
    // Set by tests as the starting state and then kept up by startStream and stopStream.
    bool running = false;
    // When set, every address runs a stream of its own (the ones in runningIps), as two cameras do;
    // otherwise `running` answers for every address.
    bool streamPerAddress = false;
    QSet<QString> runningIps;
    QString rtspUrl = QStringLiteral("rtsp://127.0.0.2:8554/stream");
    // The codec and format a running stream reports.
    BralixStreamStatus runningStatus;

    QCoro::Task<BralixStreamStatus> getStreamStatus(QString ip, int) override {
        auto run =
            script_.run(log_, QStringLiteral("bralix.status"), QStringLiteral("bralix.status(%1)").arg(ip));
        co_await std::move(run);
        BralixStreamStatus s = runningStatus;
        // The state is read after any hold, so the answer reflects starts and stops made while the
        // query waited. Whatever runningStatus says about running is overwritten here, and the URL
        // is filled in for a running stream alone.
        s.running = streamPerAddress ? runningIps.contains(ip) : running;
        if (s.running) s.rtspUrl = rtspUrl;
        co_return s;
    }
    QCoro::Task<QString> startStream(QString ip, int, QString codec, QString, int, int, int) override {
        auto run = script_.run(log_, QStringLiteral("bralix.start"),
                               QStringLiteral("bralix.start(%1,%2)").arg(ip, codec));
        co_await std::move(run);
        // Both records are updated whichever mode is on, and only after the scripted part: a start
        // that fails leaves the camera as it was.
        running = true;
        runningIps.insert(ip);
        co_return rtspUrl;
    }
    QCoro::Task<void> stopStream(QString ip, int) override {
        auto run =
            script_.run(log_, QStringLiteral("bralix.stop"), QStringLiteral("bralix.stop(%1)").arg(ip));
        co_await std::move(run);
        // As with the start, a stop that fails leaves the stream running, like a camera that could
        // not be reached.
        running = false;
        runningIps.remove(ip);
    }
    // Logs the request and changes nothing: the format a running stream reports still comes from
    // runningStatus.
    QCoro::Task<void> updateStreamFormat(QString ip, int, QString, int, int, int) override {
        auto run =
            script_.run(log_, QStringLiteral("bralix.format"), QStringLiteral("bralix.format(%1)").arg(ip));
        co_await std::move(run);
    }
    QCoro::Task<QList<BralixEntity>> discoverDevices() override { throw StateError("unused"); }
    // What a camera's selection reads.
    BralixSystemStatus systemStatus{true, QStringLiteral("bralix-sim")};
    QList<BralixStreamFormat> formats;
    QList<BralixCodec> codecs;
    QCoro::Task<BralixSystemStatus> getSystemStatus(QString ip, int) override {
        auto run =
            script_.run(log_, QStringLiteral("bralix.system"), QStringLiteral("bralix.system(%1)").arg(ip));
        co_await std::move(run);
        BralixSystemStatus copy = systemStatus;
        co_return copy;
    }
    // Codecs and formats are answered without a log entry, so tests that compare the log do not
    // see these reads, and the script cannot hold or fail them.
    QCoro::Task<QList<BralixCodec>> getCodecs(QString, int) override {
        QList<BralixCodec> copy = codecs;
        co_return copy;
    }
    QCoro::Task<QList<BralixStreamFormat>> getStreamFormats(QString, int) override {
        QList<BralixStreamFormat> copy = formats;
        co_return copy;
    }
    QCoro::Task<void> updateCodec(QString, int, QString) override { throw StateError("unused"); }
    QCoro::Task<QList<BralixModelRecord>> getAiModels(QString, int) override { throw StateError("unused"); }
    QCoro::Task<BralixModelRecord> loadAiModelById(QString, int, QString) override {
        throw StateError("unused");
    }
    QCoro::Task<BralixModelRecord> uploadAiModelPackage(QString, int, QString) override {
        throw StateError("unused");
    }

private:
    QStringList& log_;
    StreamScript& script_;
};

// Replaces the pauses of the network session use cases with a task that is done at once, so tests
// spend no time waiting. The lambda captures nothing, so its coroutine does not depend on the
// lambda object staying alive.
inline BralixSessionWaits noBralixWaits() {
    BralixSessionWaits waits;
    waits.wait = [](int) -> QCoro::Task<void> { co_return; };
    return waits;
}

// The grid's events as text: "started 0", "stopped 1", "failed 2 <operation>: <message>".
class StreamEvents {
public:
    explicit StreamEvents(EventBus& bus) {
        // Subscribes to the base event and sorts by the derived type. Other simulation events are
        // passed over, so a text list checked for equality covers these three kinds only.
        bus.on<SimulationEvent>(&context_, [this](std::shared_ptr<const SimulationEvent> e) {
            const int i = e->slotIndex();
            if (auto f = std::dynamic_pointer_cast<const SimulationOperationFailedEvent>(e)) {
                // Operation and message are filled in by one arg call, so a percent sign followed
                // by a digit inside a message is not taken for a placeholder.
                texts << QStringLiteral("failed %1 %2: %3").arg(i).arg(f->operation(), f->message());
            } else if (auto s = std::dynamic_pointer_cast<const SimulationSlotStreamingStartedEvent>(e)) {
                texts << QStringLiteral("started %1").arg(i);
                started.push_back(s);
            } else if (auto s = std::dynamic_pointer_cast<const SimulationSlotStreamingStoppedEvent>(e)) {
                texts << QStringLiteral("stopped %1").arg(i);
                stopped.push_back(s);
            }
        });
    }
    QStringList texts;
    std::vector<std::shared_ptr<const SimulationSlotStreamingStartedEvent>> started;
    std::vector<std::shared_ptr<const SimulationSlotStreamingStoppedEvent>> stopped;

private:
    QObject context_;
};

// The use cases of a slot's streams over the fakes above, wired as the application wires them.
struct SimulationStreamRig {
    // Declaration order is construction order here, and members are destroyed in reverse. Log and
    // script come first because the fakes refer to them, and the use cases come after the services
    // they are given. Several members capture or refer to others, so a rig must stay where it was
    // created.
    QStringList log;
    StreamScript script;
    EventBus bus;
    StreamEvents events{bus};
    SimulationSlotSessionStoreImpl store;
    StreamGateway gateway{log, script};
    StreamOrchestrator orchestrator{log, script};
    StreamTextures textures{log};
    SimulationSlotTextureHolds holds;
    NullFrameOutput output;
    SimulationLocalStreamSinkFactory sinkFactory{output};
    LocalCameraStreamPolicy policy{[] { return false; }};
    StreamProfiles profiles{log, script};
    std::shared_ptr<StreamBralixRepository> bralix = std::make_shared<StreamBralixRepository>(log, script);
    StartStreamingSessionUseCase startBralixSession{*bralix, noBralixWaits()};
    StopStreamingSessionUseCase stopBralixSession{*bralix, noBralixWaits()};
    SimulationSlotFormatResolver resolver;
    // What the callbacks were told: "frame 0 YUY2-code", "fps 0 29.5", "clearFrame 0", "clearFps 0".
    QStringList reports;
    // The frame callback keeps just the slot and the code; the pixel data, sizes and remaining
    // value are dropped. The lambdas capture the rig itself.
    SimulationSlotStreamCallbacks callbacks{
        [this](int i, QByteArray, int, int, int code, double) {
            reports << QStringLiteral("frame %1 %2").arg(i).arg(code);
        },
        [this](int i) { reports << QStringLiteral("clearFrame %1").arg(i); },
        [this](int i, double fps) { reports << QStringLiteral("fps %1 %2").arg(i).arg(fps); },
        [this](int i) { reports << QStringLiteral("clearFps %1").arg(i); }};
    StartSimulationSlotStreamUseCase start{{bus, store, gateway, textures, holds, orchestrator, sinkFactory,
                                            policy, profiles, startBralixSession, stopBralixSession},
                                           callbacks};
    // Start and stop get the same store, textures and holds. That is how a stop can tell whether
    // the slot still has a texture reference to give back.
    StopSimulationSlotStreamUseCase stop{
        {bus, store, gateway, textures, holds, orchestrator, stopBralixSession}, callbacks};
    ApplySimulationSlotStreamFormatUseCase apply{bus, store, resolver, gateway, *bralix};
    StopAllSimulationSlotsUseCase stopAll{stop};
    StopLocalSimulationSlotsUseCase stopLocal{stop};
    // The combined use cases are built on the very start, stop and apply objects above, so their
    // calls land in the same log and events as single operations.
    StreamAllSimulationSlotsUseCase streamAll{store, apply, start, stop};
};

}  // namespace zv::test
