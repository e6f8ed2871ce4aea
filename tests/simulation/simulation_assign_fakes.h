/*
 * Wires the slot use cases to in-memory collaborators, so tests can drive them without cameras or
 * stored profiles. A test sets up the script, the discovery list or the profiles, runs a use case,
 * and then compares the call log, the open handles and the event texts. The camera fake writes to
 * the log it is given, which in the rig is the stream rig's own, so camera calls and stream calls
 * can be checked in one sequence. The rig also carries the slot list from one configuration to the
 * next.
 */
#pragma once

// Fakes of what putting a camera into a slot touches, over the stream rig's call log and script, and
// the rig with the assignment, update, configuration, clearing and batch use cases wired as the
// application wires them.
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QStringList>

#include "features/bralix/domain/usecases/select_bralix_device_usecase.h"
#include "features/local_camera/domain/repositories/local_camera_simulation_repository.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_restart_policy.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/domain/usecases/assign_camera_to_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/clear_simulation_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_with_local_restart_usecase.h"
#include "features/simulation/grid/domain/usecases/update_simulation_slot_config_usecase.h"
#include "simulation_stream_fakes.h"
#include "simulation_test_support.h"
#include "support/test_support.h"

namespace zv::test {

// Opens cameras on handles 100, 101, ...; "prepare" failures and holds come from the script.
class AssignLocalCameras final : public LocalCameraSimulationRepository {
public:
    AssignLocalCameras(QStringList& log, StreamScript& script) : log_(log), script_(script) {}
    // Handles given out and not yet released; an empty set after a test means that no prepared
    // camera was left open.
    QSet<int> open;
    int nextHandle = 100;

    QCoro::Task<LocalCameraSimulationPreparation> prepareForSimulation(const LocalCamera& camera,
                                                                       int index) override {
        // Path and name are copied before the first suspension, because the coroutine keeps only a
        // reference to camera and the caller's object may be gone on resumption.
        const QString path = camera.devicePath();
        const QString name = camera.name();
        auto run = script_.run(log_, QStringLiteral("prepare"),
                               QStringLiteral("prepare(%1,%2)").arg(path).arg(index));
        // Awaited before a handle is taken, so a failure thrown here uses up no number and leaves
        // open unchanged. If the first prepare fails, the next successful one still gets 100.
        co_await std::move(run);
        const int handle = nextHandle++;
        open.insert(handle);
        co_return LocalCameraSimulationPreparation{simUsbCamera(path, 0, name), ZnCameraHandle{handle}};
    }
    // Logs every call, even for a handle that is not open, so a double release shows up as two log
    // lines while the set simply stays without it.
    QCoro::Task<> releaseSimulationHandle(ZnCameraHandle handle) override {
        log_.append(QStringLiteral("releaseHandle(%1)").arg(handle.value));
        open.remove(handle.value);
        co_return;
    }

private:
    QStringList& log_;
    StreamScript& script_;
};

// Host profiles by camera name.
class AssignProfileStore final : public ProfileRepository {
public:
    QHash<QString, ProfileCollection> collections;
    QCoro::Task<ProfileCollection> loadProfileCollection(QString key) override {
        // An unknown name yields a collection with no profiles instead of an error.
        co_return collections.value(key, ProfileCollection{key, {}, 0});
    }
    QCoro::Task<ProfileCollection> saveProfileCollection(ProfileCollection) override {
        // With no co_ keyword in the body this is a plain function, so the exception leaves the
        // call itself and not an awaited task. The other unused overrides behave the same way,
        // which makes an unexpected profile write show up at once.
        throw StateError("unused");
    }
    QCoro::Task<ProfileCollection> addProfile(QString, QString) override { throw StateError("unused"); }
    QCoro::Task<ProfileCollection> addCompleteProfileAsDefault(QString, CompleteProfile) override {
        throw StateError("unused");
    }
    QCoro::Task<ProfileCollection> updateProfile(QString, qint64, Profile) override {
        throw StateError("unused");
    }
    QCoro::Task<ProfileCollection> setDefaultProfile(QString, qint64) override { throw StateError("unused"); }
    QCoro::Task<ProfileCollection> deleteProfile(QString, qint64) override { throw StateError("unused"); }
};

// The on-sensor profile reads, with the open session each was lent.
class AssignOspProfiles final : public ProfileActivationRepository {
public:
    CompleteProfile ospProfile;
    // One entry per loadOspProfile call, in call order; nullopt means the caller lent no session.
    std::vector<std::optional<ProfileLocalSessionContext>> contexts;
    QCoro::Task<UntakenProfileProperties> activateProfile(
        std::shared_ptr<const CameraIdentity>, CompleteProfile,
        std::optional<ProfileLocalSessionContext>) override {
        throw StateError("unused");
    }
    QCoro::Task<CompleteProfile> loadOspProfile(
        std::shared_ptr<const CameraIdentity>,
        std::optional<ProfileLocalSessionContext> localSession) override {
        contexts.push_back(localSession);
        // Each load hands out its own copy, so changing ospProfile between loads affects only the
        // later ones.
        CompleteProfile copy = ospProfile;
        co_return copy;
    }
    QCoro::Task<void> saveOspProfile(ProfileCameraContext) override { throw StateError("unused"); }
};

// Every slot event as text: "assigned 0", "updated 0 streaming", "cleared 0", "failed 0 <op>: <message>".
class AssignEvents {
public:
    // The handler captures this, so the object has to stay where it was built; the QObject member
    // already rules out copying and moving.
    explicit AssignEvents(EventBus& bus) {
        bus.on<SimulationEvent>(&context_, [this](std::shared_ptr<const SimulationEvent> e) {
            const int i = e->slotIndex();
            // The first matching type decides the text, and an event that matches no branch is
            // dropped without a trace.
            if (auto f = std::dynamic_pointer_cast<const SimulationOperationFailedEvent>(e)) {
                // The two-argument arg() fills %2 and %3 in one pass, so a percent sequence inside
                // the operation name is not taken for a placeholder. Slot 0, operation "assign"
                // and message "busy" give "failed 0 assign: busy".
                texts << QStringLiteral("failed %1 %2: %3").arg(i).arg(f->operation(), f->message());
            } else if (std::dynamic_pointer_cast<const SimulationSlotAssignedEvent>(e)) {
                texts << QStringLiteral("assigned %1").arg(i);
            } else if (auto u = std::dynamic_pointer_cast<const SimulationSlotUpdatedEvent>(e)) {
                texts << QStringLiteral("updated %1 %2")
                             .arg(i)
                             .arg(simulationSlotStatusName(u->slot().status()));
            } else if (std::dynamic_pointer_cast<const SimulationSlotClearedEvent>(e)) {
                texts << QStringLiteral("cleared %1").arg(i);
            } else if (std::dynamic_pointer_cast<const SimulationSlotStreamingStartedEvent>(e)) {
                texts << QStringLiteral("started %1").arg(i);
            } else if (std::dynamic_pointer_cast<const SimulationSlotStreamingStoppedEvent>(e)) {
                texts << QStringLiteral("stopped %1").arg(i);
            }
        });
    }
    QStringList texts;

private:
    // Serves as the subscription's context. Declared after texts, it is destroyed before the list
    // the handler appends to.
    QObject context_;
};

// The product name is the same for every profile, so tests tell profiles apart by name and by
// mode.
inline CompleteProfile assignProfile(const QString& name, qint64 width = 32, qint64 height = 24,
                                     qint64 framerate = 15,
                                     const QString& pixelFormat = QStringLiteral("YUY2")) {
    CompleteProfile p;
    p.profileName = name;
    p.productName = QStringLiteral("CAM-A-C");
    p.cameraProfile = {width, height, framerate, pixelFormat};
    return p;
}

inline std::shared_ptr<const LocalCamera> localOption(const QString& name, const QString& path) {
    return std::make_shared<const DiscoveredLocalCamera>(name, path);
}

// Position and slot index agree: the entry at i is the empty slot i. A count of zero gives an
// empty list.
inline SimulationSlotList emptySlots(int count = 8) {
    SimulationSlotList out;
    for (int i = 0; i < count; ++i) out << SimulationSlotEntity::empty(i);
    return out;
}

// Members are initialised in declaration order after the base, so each collaborator has to stand
// above whatever takes it: localCameras before releaseParts, assign and update before configure,
// configure before withLocalRestart, and that before targets. Reordering them would hand out
// objects that are not yet constructed.
struct SimulationAssignRig : SimulationStreamRig {
    SimulationAssignRig() {
        // Camera i is "CAM-<i>" at /dev/video<2i>; profiles 0 and 1 complete, 2 minimal.
        for (int i = 0; i < 8; ++i) {
            // For i = 3 this gives "CAM-3 (/dev/video6)", the same name and path that camera(3)
            // builds. The name is also the key of the profile collection, so all three have to
            // change together.
            discovery << QStringLiteral("CAM-%1 (/dev/video%2)").arg(i).arg(2 * i);
            profileStore.collections.insert(
                QStringLiteral("CAM-%1").arg(i),
                ProfileCollection{QStringLiteral("CAM-%1").arg(i),
                                  {assignProfile(QStringLiteral("Small")),
                                   assignProfile(QStringLiteral("Large"), 64, 48, 30),
                                   MinimalProfile{QStringLiteral("Partial"), {QStringLiteral("width")}, {}}},
                                  0});
        }
        // Has the same mode as the host's "Large" profile, so the name is what separates the two
        // sources.
        osp.ospProfile = assignProfile(QStringLiteral("OSP"), 64, 48, 30);
    }
    std::shared_ptr<const LocalCamera> camera(int i) const {
        return localOption(QStringLiteral("CAM-%1").arg(i), QStringLiteral("/dev/video%1").arg(2 * i));
    }
    // Configures one slot on the list the rig keeps, as the notifier would.
    ConfigureSimulationSlotResult configureSlot(
        int slotIndex, SimulationCamera cam, std::optional<int> deviceIndex,
        SimulationConfigType type = SimulationConfigType::defaultConfig,
        std::optional<int> profileIndex = std::nullopt) {
        auto result =
            zv::test::await(configure(std::move(cam), type, deviceIndex, profileIndex, slotIndex, grid));
        // A failed call leaves grid as it was, so the next call starts from the last successful
        // list. The result is returned either way for the test to inspect.
        if (result.success) grid = result.slotList;
        return result;
    }

    // The events delivered so far (the bus delivers after publish returns).
    QStringList& texts() {
        // Reading all.texts directly could miss events that were published but not yet delivered.
        // The returned reference is the live list, so a test may clear it between steps.
        settle();
        return all.texts;
    }

    // Subscribes while the rig is being built, ahead of the use cases below, so none of their
    // events can precede it. The bus lives in the base and therefore outlives it.
    AssignEvents all{bus};
    QStringList discovery;
    SimulationSlotList grid = emptySlots();
    AssignLocalCameras localCameras{log, script};
    AssignProfileStore profileStore;
    AssignOspProfiles osp;
    SimulationSlotConfigResolver configResolver{profileStore, osp};
    // Dereferenced during construction, so the base must already have set bralix.
    SelectBralixDeviceUseCase selectBralix{*bralix};
    // One set of collaborators goes to both assign and clear, so handles released by either are
    // seen by the same localCameras fake.
    SimulationSlotSessionRelease::Collaborators releaseParts{localCameras, gateway,      textures,
                                                             holds,        orchestrator, stopBralixSession};
    // The lambda reads discovery on each call, so a test can change the list after the rig is
    // built. It captures this, which ties it to the rig's address.
    AssignCameraToSlotUseCase assign{
        {bus, localCameras, selectBralix, configResolver, resolver, store, releaseParts},
        [this] { return discovery; }};
    UpdateSimulationSlotConfigUseCase update{bus, configResolver, resolver, store};
    // Built on the rig's own assign and update, so a test that calls those directly and one that
    // goes through configure share the same store and bus.
    ConfigureSimulationSlotUseCase configure{assign, update, SimulationSlotSnapshotService::instance()};
    ClearSimulationSlotUseCase clear{
        {bus, store, releaseParts}, callbacks.clearSoftwareFrame, callbacks.clearFps};
    SimulationSlotConfigPreferenceStore preferences;
    ConfigureSimulationTargetsWithLocalRestartUseCase withLocalRestart{
        configure, stopLocal, streamAll, SimulationSlotSnapshotService::instance()};
    // Receives the same streamAll as withLocalRestart, so batches started by either path go
    // through one use case object.
    ConfigureSimulationTargetsUseCase targets{{configure, withLocalRestart, streamAll, preferences,
                                               SimulationSlotRestartPolicy::instance(),
                                               SimulationSlotSnapshotService::instance()}};
};

}  // namespace zv::test
