/*
 * Holds the state of the on-sensor profile panel and runs its save, reset, activate and copy
 * operations. An operation checks the state, raises its busy flag and goes through the lifecycle
 * guard; the guarded part then checks the camera again before acting. Outcomes mostly come back as
 * bus events, which handleOspProfileEvent turns into a message while clearing the busy flags.
 * Events are filtered by device key, so a run whose camera has been replaced has to clear its flag
 * itself. The guarded coroutines hold the notifier through a QPointer and test it after every
 * wait, as it may be destroyed meanwhile.
 */
#include "features/osp_profile/presentation/providers/osp_profile_notifier.h"

#include <exception>

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "features/osp_profile/di/osp_profile_providers.h"
#include "features/osp_profile/domain/events/osp_profile_events.h"
#include "features/osp_profile/domain/repositories/osp_profile_repository.h"
#include "features/osp_profile/domain/usecases/activate_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/reset_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/save_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/set_osp_as_profile_usecase.h"
#include "features/osp_profile/presentation/providers/osp_profile_camera_context_provider.h"

namespace zv {

namespace {

// The activation's preview steps, run under the ownership of the run that activates.
ActivateOspProfileUseCase::PreviewStep ospStopPreviewForFormatChange(
    ProviderContainer* container, const MainCameraLifecycleOwnership& ownership) {
    // The ownership is captured by copy, so the step does not depend on the caller's reference,
    // and the port is looked up when the step runs, not when it is built.
    return [container, ownership]() {
        auto* port = &container->read(mainPreviewCommandPortProvider);
        return port->stopInTransactionOrThrow(ownership,
                                              QStringLiteral("stop preview for OSP profile format change"),
                                              LocalCameraStreamStopReason::formatChanged, true);
    };
}

ActivateOspProfileUseCase::PreviewStep ospStartPreviewAfterFormatChange(
    ProviderContainer* container, const MainCameraLifecycleOwnership& ownership) {
    return [container, ownership]() {
        auto* port = &container->read(mainPreviewCommandPortProvider);
        return port->startInTransactionOrThrow(
            ownership, QStringLiteral("restart preview after OSP profile format change"));
    };
}

}  // namespace

// Ends whatever operation is running: all four busy flags and the messages go, while the camera,
// saved-profile and streaming flags stay.
OspProfileState OspProfileState::idle() const {
    OspProfileState s = withoutMessages();
    s.isSaving = s.isActivating = s.isSettingAsProfile = s.isResetting = false;
    return s;
}

// Works on a copy; nothing changes for listeners until the result is given to setState. The busy
// flags are kept.
OspProfileState OspProfileState::withoutMessages() const {
    OspProfileState s = *this;
    s.successMessage.reset();
    s.warningMessage.reset();
    s.errorMessage.reset();
    return s;
}

OspProfileNotifier::OspProfileNotifier(ProviderContainer& container)
    : StateNotifier<OspProfileState>(OspProfileState{}), container_(container) {
    auto& contexts = container_.read(currentOspProfileCameraContextProvider);
    contexts.listen(this, [this](const std::optional<OspProfileCameraContext>& previous,
                                 const std::optional<OspProfileCameraContext>& next) {
        scheduleCameraContextSync(previous, next);
    });
    const std::optional<OspProfileCameraContext> context = contexts.state();
    if (!context) {
        loadedCameraId_.reset();
        return;
    }
    // Subscribes before any operation can be started for this camera, since their outcomes arrive
    // as events.
    resubscribeEvents(context->deviceKey);
    if (loadedCameraId_ != context->id) scheduleLoadHasSavedProfile(*context);
    OspProfileState initial;
    initial.hasSelectedCamera = context->supportsOsp;
    initial.isStreaming = context->isStreaming;
    // The load above is only queued, so it runs after this line and its answer for hasSavedProfile
    // is not overwritten by the initial state.
    setState(initial);
}

std::optional<OspProfileCameraContext> OspProfileNotifier::currentContext() const {
    return container_.read(currentOspProfileCameraContextProvider).state();
}

// False when no camera is current. Used after waits to tell whether an answer still belongs to the
// camera on the panel.
bool OspProfileNotifier::denotesCurrentCamera(const OspProfileCameraContext& context) const {
    const std::optional<OspProfileCameraContext> now = currentContext();
    return now && now->denotesSameCamera(context);
}

MainCameraStreamLiveness OspProfileNotifier::liveness() const {
    return container_.read(mainCameraStreamLivenessProvider).state();
}

// A context that is not bralix is taken to be local, and its local part is dereferenced without a
// test.
MainCameraStreamIdentity OspProfileNotifier::streamIdentityFor(const OspProfileCameraContext& context) {
    if (const BralixOspProfileCameraContext* net = context.bralix())
        return {CameraType::bralix, net->ipAddress};
    return {CameraType::local, context.local()->devicePath};
}

void OspProfileNotifier::scheduleCameraContextSync(std::optional<OspProfileCameraContext> previous,
                                                   std::optional<OspProfileCameraContext> next) {
    const std::optional<QString> nextId = next ? std::optional(next->id) : std::nullopt;
    // The sync runs on a later turn of the event loop, and not at all if the notifier is destroyed
    // first, since the timer is bound to it. When A changes to B and B to C within one turn, two
    // syncs are queued: the first finds C current instead of B and returns, the second carries out
    // B to C.
    QTimer::singleShot(0, this, [this, previous = std::move(previous), next = std::move(next), nextId] {
        const std::optional<OspProfileCameraContext> now = currentContext();
        // A newer change of camera has superseded this one.
        if ((now ? std::optional(now->id) : std::nullopt) != nextId) return;
        syncCameraContext(previous, next);
    });
}

void OspProfileNotifier::syncCameraContext(const std::optional<OspProfileCameraContext>& previous,
                                           const std::optional<OspProfileCameraContext>& next) {
    // With no camera the whole state returns to its defaults, busy flags included. Clearing
    // loadedCameraId_ lets the flag be read again if the same camera comes back.
    if (!next) {
        loadedCameraId_.reset();
        cancelEvents();
        setState(OspProfileState{});
        return;
    }
    // The same camera with new details keeps its saved-profile flag and is not read again. The
    // subscription is renewed only if there is none or the device key changed, because the key is
    // fixed inside the event handler.
    if (previous && previous->denotesSameCamera(*next)) {
        if (!subscribed_ || previous->deviceKey != next->deviceKey) resubscribeEvents(next->deviceKey);
        syncState(next->supportsOsp, std::nullopt, next->isStreaming);
        return;
    }
    // For a different camera the saved-profile flag is false until the load answers. Busy flags
    // survive this step: an operation on the former camera may still be under way, and its own run
    // clears them when it ends.
    OspProfileState s = state().withoutMessages();
    s.hasSelectedCamera = next->supportsOsp;
    s.hasSavedProfile = false;
    s.isStreaming = next->isStreaming;
    setState(s);
    resubscribeEvents(next->deviceKey);
    scheduleLoadHasSavedProfile(*next);
}

// Queues the load on a later turn of the event loop, after the caller has finished setting its
// state.
void OspProfileNotifier::scheduleLoadHasSavedProfile(const OspProfileCameraContext& context) {
    QPointer<OspProfileNotifier> self(this);
    QTimer::singleShot(0, this, [self, context] { loadHasSavedProfile(self, context); });
}

QCoro::Task<void> OspProfileNotifier::loadHasSavedProfile(QPointer<OspProfileNotifier> self,
                                                          OspProfileCameraContext context) {
    if (!self || self->loadedCameraId_ == context.id) co_return;
    // Recorded before the wait, so a second load queued for the same camera returns at the check
    // above instead of reading the flag twice. It also stays recorded when the read fails.
    self->loadedCameraId_ = context.id;
    // A camera without support is never asked for its flag; both panel flags simply become false.
    if (!context.supportsOsp) {
        self->syncState(false, false, std::nullopt);
        co_return;
    }
    auto* repository = &self->container_.read(ospProfileRepositoryProvider);
    std::exception_ptr failure;
    ZnOspProfileFlag flag = ZnOspProfileFlag::disabled;
    try {
        auto read = repository->getOspProfileFlag(context);
        flag = co_await std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        devLogWarning(QStringLiteral("Failed to load OSP profile flag: ") + errorText(failure), kLogTag,
                      LogData{{QStringLiteral("camera"), context.displayName()}});
    }
    // A late answer for a camera that is no longer selected changes nothing.
    if (!self->denotesCurrentCamera(context)) co_return;
    // Any flag value other than disabled counts as a saved profile. A failed read counts as none,
    // which keeps activate from starting.
    self->syncState(std::nullopt, !failure && flag != ZnOspProfileFlag::disabled, std::nullopt);
}

// Changes just the flags that are given: an empty optional leaves its flag alone, whereas false
// overwrites it. The load, for example, passes only the middle argument and so cannot disturb
// isStreaming.
void OspProfileNotifier::syncState(std::optional<bool> hasSelectedCamera, std::optional<bool> hasSavedProfile,
                                   std::optional<bool> isStreaming) {
    OspProfileState s = state();
    if (hasSelectedCamera) s.hasSelectedCamera = *hasSelectedCamera;
    if (hasSavedProfile) s.hasSavedProfile = *hasSavedProfile;
    if (isStreaming) s.isStreaming = *isStreaming;
    // A sync that changes no flag is no change: a message set meanwhile (an interrupted save's)
    // must still reach the panel.
    if (s == state()) return;
    setState(s.withoutMessages());
}

// Does nothing harmful when there is no subscription, so it can be called before every new one.
void OspProfileNotifier::cancelEvents() {
    if (events_) QObject::disconnect(events_);
    events_ = {};
    subscribed_ = false;
}

// Drops the former subscription first, so that one event is not handled twice. The device key is
// captured by value; events of other cameras are ignored, including late ones from the camera just
// left.
void OspProfileNotifier::resubscribeEvents(const QString& deviceKey) {
    cancelEvents();
    // The bus delivers on a later turn of the event loop already.
    events_ = container_.read(eventBusProvider)
                  .on<OspProfileEvent>(
                      this, [this, deviceKey](const std::shared_ptr<const OspProfileEvent>& event) {
                          if (event->deviceKey() == deviceKey) handleOspProfileEvent(*event);
                      });
    subscribed_ = true;
}

void OspProfileNotifier::handleOspProfileEvent(const OspProfileEvent& event) {
    // Starting from idle() means that an event for this camera ends the running operation whatever
    // its type, and that its message replaces the former one instead of joining it.
    OspProfileState s = state().idle();
    if (const auto* failed = dynamic_cast<const OspProfileOperationFailedEvent*>(&event)) {
        devLogWarning(QStringLiteral("OSP profile operation failed: ") + failed->message(), kLogTag);
        s.errorMessage = failed->message();
    } else if (dynamic_cast<const OspProfileResetEvent*>(&event)) {
        s.successMessage = kResetMessage;
    } else if (dynamic_cast<const OspProfileSetAsProfileEvent*>(&event)) {
        s.successMessage = kCopiedMessage;
    } else if (const auto* activated = dynamic_cast<const OspProfileActivatedEvent*>(&event)) {
        // Values the camera did not take still count as an activation, but are logged and shown as
        // a warning in place of the success message.
        if (activated->untaken().empty()) {
            s.successMessage = kActivatedMessage;
        } else {
            UntakenProfileMessage::log(activated->profileName(), activated->cameraName(),
                                       activated->untaken(), kLogTag);
            s.warningMessage = UntakenProfileMessage::text(kActivatedWarningHeading, activated->untaken());
        }
    } else if (dynamic_cast<const OspProfileSavedEvent*>(&event)) {
        // Set here directly, so activate becomes available after a save without reading the flag
        // from the camera again.
        s.hasSavedProfile = true;
        s.successMessage = kSavedMessage;
    }
    setState(s);
}

// Covers the gap left by the device key filter: once the camera has changed, the event that would
// have cleared the busy flags may no longer reach the handler. If the camera is still current,
// nothing is done here and the event ends the operation.
void OspProfileNotifier::endOperationIfCameraChanged(const OspProfileCameraContext& context) {
    if (!denotesCurrentCamera(context) && state().isBusy()) setState(state().idle());
}

void OspProfileNotifier::clearMessage() {
    if (!state().successMessage && !state().warningMessage && !state().errorMessage) return;
    setState(state().withoutMessages());
}

QCoro::Task<void> OspProfileNotifier::save() {
    const OspProfileState& s = state();
    const std::optional<OspProfileCameraContext> context = currentContext();
    // A save needs a running stream and no other operation in progress; otherwise the call ends
    // silently, without a message.
    if (!s.hasSelectedCamera || !s.isStreaming || s.isBusy() || !context) co_return;
    OspProfileState next = s.withoutMessages();
    // Raised before the guard is entered, so a second call made while this one waits finds the
    // state busy and returns.
    next.isSaving = true;
    setState(next);
    QPointer<OspProfileNotifier> self(this);
    const OspProfileCameraContext& captured = *context;
    auto* guard = &container_.read(mainCameraLifecycleGuardProvider);
    auto run = guard->runExclusive(
        [self, captured](const MainCameraLifecycleOwnership&) { return saveUnderOwnership(self, captured); });
    co_await std::move(run);
}

QCoro::Task<void> OspProfileNotifier::saveUnderOwnership(QPointer<OspProfileNotifier> self,
                                                         OspProfileCameraContext context) {
    if (!self) co_return;
    const MainCameraStreamIdentity identity = streamIdentityFor(context);
    const std::optional<OspProfileCameraContext> now = self->currentContext();
    // The checks made in save are repeated, because the camera or its stream can change before the
    // guard starts this run. In that case nothing is written and the busy flag is lowered without
    // an error.
    if (!(now && now->denotesSameCamera(context) && now->isStreaming &&
          self->liveness().isLiveFor(identity))) {
        OspProfileState s = self->state().withoutMessages();
        s.isSaving = false;
        self->setState(s);
        co_return;
    }
    // Noted before the write and compared after it, so that a stream restarted in between is not
    // mistaken for the one that was written to.
    const int generation = self->liveness().generation;
    auto* useCase = &self->container_.read(saveOspProfileUseCaseProvider);
    auto* bus = &self->container_.read(eventBusProvider);
    auto run = useCase->call(context);
    const bool saved = co_await std::move(run);
    if (!self) co_return;
    if (!saved) {
        // The failed event ends the operation, unless the camera it belongs to is gone.
        self->endOperationIfCameraChanged(context);
        co_return;
    }
    // The success is published only for the stream the write began on. The event then clears
    // isSaving through the handler; the call after it serves the case where the camera has changed
    // and the event is filtered out.
    if (self->liveness().isLiveGeneration(identity, generation)) {
        bus->publish(std::make_shared<OspProfileSavedEvent>(context.deviceKey));
        self->endOperationIfCameraChanged(context);
        co_return;
    }
    // The write was accepted but the stream did not last through it, so no saved event is sent and
    // the interruption is reported instead. The state is read anew here since it may have changed
    // during the wait.
    OspProfileState s = self->state().withoutMessages();
    s.isStreaming = false;
    s.isSaving = false;
    s.errorMessage = kStoppedDuringSave;
    self->setState(s);
}

QCoro::Task<void> OspProfileNotifier::reset() {
    const OspProfileState& s = state();
    const std::optional<OspProfileCameraContext> context = currentContext();
    // The same conditions as for save: the properties are written to a streaming camera, and one
    // operation runs at a time.
    if (!s.hasSelectedCamera || !s.isStreaming || s.isBusy() || !context) co_return;
    OspProfileState next = s.withoutMessages();
    next.isResetting = true;
    setState(next);
    QPointer<OspProfileNotifier> self(this);
    const OspProfileCameraContext& captured = *context;
    auto* guard = &container_.read(mainCameraLifecycleGuardProvider);
    auto run = guard->runExclusive([self, captured](const MainCameraLifecycleOwnership&) {
        return resetUnderOwnership(self, captured);
    });
    co_await std::move(run);
}

QCoro::Task<void> OspProfileNotifier::resetUnderOwnership(QPointer<OspProfileNotifier> self,
                                                          OspProfileCameraContext context) {
    if (!self) co_return;
    const MainCameraStreamIdentity identity = streamIdentityFor(context);
    const std::optional<OspProfileCameraContext> now = self->currentContext();
    // Lowers only the reset flag and drops the messages; shared by the exits that leave the
    // outcome message to others or have none.
    const auto endResetting = [](OspProfileNotifier& n) {
        OspProfileState s = n.state().withoutMessages();
        s.isResetting = false;
        n.setState(s);
    };
    if (!(now && now->denotesSameCamera(context) && now->isStreaming &&
          self->liveness().isLiveFor(identity))) {
        endResetting(*self);
        co_return;
    }
    const int generation = self->liveness().generation;
    // The use case asks this around each camera write. It answers false once the notifier is
    // destroyed, another camera is current, streaming has ended or the stream generation differs,
    // and thereby stops a reset that is partly done.
    ResetOspProfileUseCase::CanPersist canPersist = [self, context, identity, generation]() {
        if (!self) return false;
        const std::optional<OspProfileCameraContext> current = self->currentContext();
        return current && current->denotesSameCamera(context) && current->isStreaming &&
               self->liveness().isLiveGeneration(identity, generation);
    };
    auto* useCase = &self->container_.read(resetOspProfileUseCaseProvider);
    auto* bus = &self->container_.read(eventBusProvider);
    auto run = useCase->call(context, canPersist);
    const bool done = co_await std::move(run);
    if (!self) co_return;
    // The use case has already published the failure. Its event is delivered on a later turn, so
    // the error message is set after this clears the flag and is not lost.
    if (!done) {
        endResetting(*self);
        co_return;
    }
    // Asked once more after the flag write. While it holds, the same camera is current, and the
    // reset event clears isResetting through the handler.
    if (canPersist()) {
        bus->publish(std::make_shared<OspProfileResetEvent>(context.deviceKey));
        co_return;
    }
    OspProfileState s = self->state().withoutMessages();
    s.isStreaming = false;
    s.isResetting = false;
    s.errorMessage = kStoppedDuringReset;
    self->setState(s);
}

QCoro::Task<void> OspProfileNotifier::activate() {
    const OspProfileState& s = state();
    const std::optional<OspProfileCameraContext> context = currentContext();
    // Unlike save and reset, this does not require a running stream, but it does require a profile
    // known to be saved on the camera.
    if (!s.hasSelectedCamera || !s.hasSavedProfile || s.isBusy() || !context) co_return;
    OspProfileState next = s.withoutMessages();
    next.isActivating = true;
    setState(next);
    QPointer<OspProfileNotifier> self(this);
    const OspProfileCameraContext& captured = *context;
    auto* guard = &container_.read(mainCameraLifecycleGuardProvider);
    auto run = guard->runExclusive([self, captured](const MainCameraLifecycleOwnership& ownership) {
        return activateUnderOwnership(self, captured, ownership);
    });
    co_await std::move(run);
}

QCoro::Task<void> OspProfileNotifier::activateUnderOwnership(QPointer<OspProfileNotifier> self,
                                                             OspProfileCameraContext context,
                                                             MainCameraLifecycleOwnership ownership) {
    if (!self) co_return;
    // Only the camera's identity is checked again; whether it is streaming plays no part here.
    if (!self->denotesCurrentCamera(context)) {
        OspProfileState s = self->state().withoutMessages();
        s.isActivating = false;
        self->setState(s);
        co_return;
    }
    // The preview steps work from the container and not from the notifier, so they can still
    // restart the preview if the notifier is destroyed during the activation.
    ProviderContainer* container = &self->container_;
    auto* useCase = &container->read(activateOspProfileUseCaseProvider);
    auto start = ospStartPreviewAfterFormatChange(container, ownership);
    auto stop = ospStopPreviewForFormatChange(container, ownership);
    // Start comes before stop in this call. Both have the same type, so swapping them would
    // compile and run the preview steps the wrong way round.
    auto run = useCase->call(context, start, stop);
    co_await std::move(run);
    // Success, warning and failure all arrive as events from the use case. What remains here is to
    // end the operation if the camera has been replaced.
    if (self) self->endOperationIfCameraChanged(context);
}

QCoro::Task<void> OspProfileNotifier::setAsProfile(QString name) {
    const std::optional<OspProfileCameraContext> context = currentContext();
    // Neither a stream nor a saved-profile flag is required. The name is not checked here either:
    // a blank one is refused by the use case, whose failed event also lowers the busy flag.
    if (!context || state().isBusy()) co_return;
    OspProfileState next = state().withoutMessages();
    next.isSettingAsProfile = true;
    setState(next);
    QPointer<OspProfileNotifier> self(this);
    const OspProfileCameraContext& captured = *context;
    auto* guard = &container_.read(mainCameraLifecycleGuardProvider);
    auto run = guard->runExclusive([self, captured, name](const MainCameraLifecycleOwnership&) {
        return setAsProfileUnderOwnership(self, captured, name);
    });
    co_await std::move(run);
}

QCoro::Task<void> OspProfileNotifier::setAsProfileUnderOwnership(QPointer<OspProfileNotifier> self,
                                                                 OspProfileCameraContext context,
                                                                 QString name) {
    if (!self) co_return;
    // If another camera has been selected since the request, its profile must not be stored under
    // the requested name, so the run ends without calling the use case.
    if (!self->denotesCurrentCamera(context)) {
        OspProfileState s = self->state().withoutMessages();
        s.isSettingAsProfile = false;
        self->setState(s);
        co_return;
    }
    auto* useCase = &self->container_.read(setOspAsProfileUseCaseProvider);
    auto run = useCase->call(context, name);
    co_await std::move(run);
    if (self) self->endOperationIfCameraChanged(context);
}

// The notifier keeps a reference to the container for its later lookups, so the container has to
// outlive it.
const Provider<OspProfileNotifier> ospProfileNotifierProvider{
    [](ProviderContainer& c) { return std::make_unique<OspProfileNotifier>(c); },
    "ospProfileNotifierProvider"};

}  // namespace zv
