/*
 * Lets a test run the real slot editor controller on inputs it sets by hand. EditorRig owns the
 * notifiers for the cameras, their names, the loading flag and the grid, and builds an editor over
 * them for a given slot. The editor's capability checks end up in EditorContexts, which notes the
 * id asked for and then either answers or suspends the check until the test calls answer or fail.
 * Editors call back into their rig, so they have to be destroyed before it.
 */
#pragma once

// What the slot editor reads, as tests hand it over: settable camera options, a grid state, a
// capability check answered when the test says so, and the editor wired over them as the
// application wires it.
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/state/state_notifier.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/cross_feature_camera/domain/entities/cross_feature_camera_option.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/simulation/grid/domain/entities/simulation_state.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/usecases/resolve_simulation_slot_editor_selection_usecase.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_state_source.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_editor_controller.h"
#include "support/hanging_answer.h"

namespace zv {

// Failures name the fields, not the bytes.
inline void PrintTo(const SimulationSlotEditorState& s, std::ostream* os) {
    // Goes through QVariant so that one lambda can print numbers, flags and strings. An unset
    // optional prints "none", which keeps "no answer yet" apart from "false".
    const auto opt = [](const auto& v) {
        return v ? QVariant::fromValue(*v).toString() : QStringLiteral("none");
    };
    *os << "{index " << opt(s.selectedCameraIndex).toStdString() << ", id "
        << opt(s.selectedCameraUniqueId).toStdString() << ", name "
        << opt(s.selectedCameraDeviceName).toStdString() << ", "
        << simulationConfigTypeName(s.selectedConfigType).toStdString() << " "
        << opt(s.selectedProfileIndex).toStdString() << ", local "
        << opt(s.selectedLocalDeviceIndex).toStdString() << ", supports " << s.supportsProfileConfig
        << ", osp " << opt(s.isOspProfileConfigAvailable).toStdString() << ", checking "
        << s.isCheckingOspProfile << ", error " << opt(s.errorMessage).toStdString() << "}";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads belong in the
// namespace of the types they print and not in zv::test.
inline void PrintTo(const SimulationCameraConfigContext& c, std::ostream* os) {
    *os << "{" << c.deviceName.toStdString() << ", supports " << c.supportsProfileConfig << ", osp "
        << c.isOspProfileConfigAvailable << "}";
}

}  // namespace zv

namespace zv::test {

template <class T>
class EditorSource final : public StateNotifier<T> {
public:
    using StateNotifier<T>::StateNotifier;
    // Opens the notifier's setState to tests. The this-> is required because the base class
    // depends on T.
    void set(T value) { this->setState(std::move(value)); }
};

// Local camera i: "CAM-<i>" at /dev/video<2i>, discovery index i.
inline CrossFeatureCameraOption editorLocalOption(int i, const QString& name = {}) {
    // A given name replaces only the label. The path and the discovery index still follow from i,
    // so cameras with equal names stay distinct: i = 2 is at /dev/video4 whatever it is called.
    const QString cameraName = name.isEmpty() ? QStringLiteral("CAM-%1").arg(i) : name;
    const QString path = QStringLiteral("/dev/video%1").arg(2 * i);
    // Filled by position: id, name, display name, type, identity, discovery index. The first three
    // are all strings, so a change in the order of the fields would still compile.
    return {path,
            cameraName,
            cameraName,
            CameraType::local,
            std::make_shared<const DiscoveredLocalCamera>(cameraName, path),
            i};
}

// The address serves as the option's id and as the entity's ip. The display name is taken from the
// entity, not from the name argument, and there is no discovery index because that belongs to
// local cameras.
inline CrossFeatureCameraOption editorBralixOption(const QString& ip,
                                                   const QString& name = QStringLiteral("bx")) {
    BralixEntityFields f;
    f.ip = ip;
    f.port = 8080;
    f.deviceName = name;
    auto entity = std::make_shared<const BralixEntity>(f);
    return {ip, name, entity->displayName(), CameraType::bralix, entity, std::nullopt};
}

// The slot shares the option's identity object, so the camera in the grid and the one in the list
// are the same. The profile index is stored as given, whatever the type, and the caller has to
// pair the two sensibly.
inline std::shared_ptr<const SimulationSlotEntity> editorReadySlot(
    int slot, const CrossFeatureCameraOption& option, SimulationConfigType type,
    std::optional<int> profileIndex = std::nullopt) {
    SimulationSlotConfig config;
    config.configType = type;
    config.profileIndex = profileIndex;
    return std::make_shared<const ReadySimulationSlot>(slot, option.identity, config);
}

// Answers capability checks by camera id (device path or address) once the test gives the answer;
// until then a check waits. Checks still waiting when it goes end with an error.
class EditorContexts {
public:
    // When error is set the check throws it and the context is not used.
    struct Answer {
        SimulationCameraConfigContext context;
        std::optional<QString> error;
    };

    EditorContexts() = default;
    // Not copyable, because resolver() hands out a pointer to this object.
    EditorContexts(const EditorContexts&) = delete;
    EditorContexts& operator=(const EditorContexts&) = delete;
    ~EditorContexts() {
        // Set before the gates are released: a check that resumes reads this flag and throws. In
        // the other order it could find no stored answer and return a default context as if it
        // were a real one.
        closing_ = true;
        for (auto& [id, gate] : gates_) gate->release();
    }

    // Ids in the order the checks arrived, repeats included. An id is added before its answer is
    // looked up, so waiting checks are listed too.
    QStringList asked;

    // The answer is stored before the gate is released, because the resumed check looks it up. It
    // stays in force for later checks of the same id until another call replaces it.
    void answer(const QString& id, SimulationCameraConfigContext context) {
        answers_[id] = Answer{std::move(context), std::nullopt};
        releaseGate(id);
    }
    // Works as answer does, but the check ends with a StateError that carries the message.
    void fail(const QString& id, const QString& message) {
        answers_[id] = Answer{{}, message};
        releaseGate(id);
    }
    // An id that never had to wait has no gate and counts as 0.
    int waiting(const QString& id) const {
        auto it = gates_.find(id);
        return it == gates_.end() ? 0 : it->second->waiting();
    }

    SimulationSlotEditorCameraContextNotifier::Resolver resolver() {
        // The lambda is not a coroutine itself. It passes the pointer and the reference on as
        // arguments, which are kept in the coroutine's frame, so a suspended check does not depend
        // on the lambda still existing.
        return [this](SimulationCameraConfigRef ref) { return resolve(this, std::move(ref)); };
    }

private:
    static QCoro::Task<SimulationCameraConfigContext> resolve(EditorContexts* self,
                                                              SimulationCameraConfigRef ref) {
        // Both kinds of camera are reduced to one string key, the same one the options above use
        // as their id. This is the id a test passes to answer, fail and waiting.
        const QString id = std::holds_alternative<LocalSimulationCameraConfigRef>(ref)
                               ? std::get<LocalSimulationCameraConfigRef>(ref).devicePath
                               : std::get<BralixSimulationCameraConfigRef>(ref).ipAddress;
        self->asked.append(id);
        if (!self->answers_.contains(id)) {
            // Checks of the same id share one gate, made for the first one that has to wait, so a
            // single answer releases them all.
            auto& gate = self->gates_[id];
            if (!gate) gate = std::make_unique<HangingAnswer>();
            auto waiting = gate->wait();
            co_await waiting;
            if (self->closing_) throw StateError(QStringLiteral("closed"));
        }
        // Looked up after the wait, so a resumed check gets the answer in force at that moment. An
        // id answered beforehand comes straight here without suspending.
        const Answer answer = self->answers_.value(id);
        if (answer.error) throw StateError(*answer.error);
        co_return answer.context;
    }
    void releaseGate(const QString& id) {
        if (auto it = gates_.find(id); it != gates_.end()) it->second->release();
    }

    QHash<QString, Answer> answers_;
    // A std::map because the gates are held by unique_ptr, which cannot be copied as QHash would
    // need.
    std::map<QString, std::unique_ptr<HangingAnswer>> gates_;
    bool closing_ = false;
};

// The editor's sources; cameras(n) are local cameras 0..n-1.
struct EditorRig {
    explicit EditorRig(QList<CrossFeatureCameraOption> cameras = {editorLocalOption(0), editorLocalOption(1),
                                                                  editorLocalOption(2)}) {
        setCameras(std::move(cameras));
    }

    void setCameras(QList<CrossFeatureCameraOption> cameras) {
        // The names are collected first, since the list is moved away at the end. They are also
        // published first, so a listener woken by the options already finds names that match them.
        QStringList names;
        for (const auto& option : cameras) names << option.displayName;
        displayNames.set(names);
        options.set(std::move(cameras));
    }
    void setSlot(std::shared_ptr<const SimulationSlotEntity> slot) {
        // Changes a copy of the slot list and publishes it as a new grid state. The slot brings
        // its own index, which has to lie within the list. It is read before the pointer is moved,
        // as std::move alone moves nothing.
        SimulationSlotList pool = grid.gridState().slotList();
        pool[slot->slotIndex()] = std::move(slot);
        grid.setGridState(grid.gridState().copyWith({.slotList = pool}));
    }

    // Each call makes a new notifier over the rig's shared sources. The last two sources are left
    // empty.
    std::shared_ptr<SimulationCameraSelectionNotifier> cameraList(int slot) {
        return std::make_shared<SimulationCameraSelectionNotifier>(
            slot, SimulationCameraSelectionNotifier::Sources{options, displayNames, loading, grid, {}, {}});
    }
    // Each editor gets its own camera list and revision notifier, while the grid, the answers and
    // the preferences are common to all editors of a rig. The lambda captures this, so the rig has
    // to stay in place while an editor exists.
    std::unique_ptr<SimulationSlotEditorController> editor(int slot) {
        return std::make_unique<SimulationSlotEditorController>(
            slot, SimulationSlotEditorController::Sources{
                      grid, cameraList(slot),
                      std::make_shared<SimulationSlotEditorCameraSelectionRevisionNotifier>(),
                      [this](const std::optional<SimulationSlotEditorCameraContextQuery>& query) {
                          // Looked at on each call, so a test can set watchContext even after the
                          // editor was made.
                          if (watchContext) return watchContext(query);
                          return std::make_shared<SimulationSlotEditorCameraContextNotifier>(
                              query, contexts.resolver());
                      },
                      selection});
    }

    // Declared first: it outlives every editor, so waiting checks end after their editors.
    EditorContexts contexts;
    // In place of the answers above, when set.
    SimulationSlotEditorController::ContextWatcher watchContext;
    SimulationSlotConfigPreferenceStore preferences;
    // Built from preferences, which therefore has to be declared before it.
    ResolveSimulationSlotEditorSelectionUseCase selection{preferences};
    SimulationGridStateHolder grid;
    // The sources start out empty. The constructor's body fills them through setCameras, by which
    // time all members exist.
    EditorSource<QList<CrossFeatureCameraOption>> options{QList<CrossFeatureCameraOption>{}};
    EditorSource<QStringList> displayNames{QStringList{}};
    EditorSource<bool> loading{false};
};

// Profile support is fixed at true, so only the on-sensor answer varies: editorContext("CAM-0",
// false) is a camera with stored profiles supported but its on-sensor profile not available.
inline SimulationCameraConfigContext editorContext(const QString& name, bool ospAvailable) {
    return {name, true, ospAvailable};
}

}  // namespace zv::test
