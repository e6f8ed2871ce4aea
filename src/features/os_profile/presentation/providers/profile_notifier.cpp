/*
 * Keeps the profile panel's state for the current camera and carries out the edits, activations
 * and on-sensor copies asked of it. Commands go out through use cases, while collections and
 * failures come back as ProfileEvents, which handleProfileEvent turns into a new state.
 * beginSaving raises isSaving as a lock shared by the commands that change or apply profiles; an
 * event or an explicit early exit lowers it again. Activation and the on-sensor copy also wait for
 * the main camera lifecycle guard, then check that the same camera is still current before they
 * touch it.
 */
#include "features/os_profile/presentation/providers/profile_notifier.h"

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/events/profile_events.h"
#include "features/os_profile/domain/usecases/activate_profile_usecase.h"
#include "features/os_profile/domain/usecases/add_profile_usecase.h"
#include "features/os_profile/domain/usecases/delete_profile_usecase.h"
#include "features/os_profile/domain/usecases/load_profile_collection_usecase.h"
#include "features/os_profile/domain/usecases/rename_default_profile_usecase.h"
#include "features/os_profile/domain/usecases/save_current_settings_as_profile_usecase.h"
#include "features/os_profile/domain/usecases/set_default_profile_usecase.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"

namespace zv {

namespace {

QString profileStateOptionalText(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("null");
}

QString profileStateBoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The preview steps of an activation, run under the ownership the caller already holds.
ActivateProfileUseCase::PreviewStep stopPreviewForFormatChange(
    ProviderContainer* container, const MainCameraLifecycleOwnership& ownership) {
    // The ownership is captured by copy because the step runs later, after this function has
    // returned. The command port is looked up only when the step runs.
    return [container, ownership]() {
        auto* port = &container->read(mainPreviewCommandPortProvider);
        return port->stopInTransactionOrThrow(ownership,
                                              QStringLiteral("stop preview for profile format change"),
                                              LocalCameraStreamStopReason::formatChanged, true);
    };
}

ActivateProfileUseCase::PreviewStep startPreviewAfterFormatChange(
    ProviderContainer* container, const MainCameraLifecycleOwnership& ownership) {
    return [container, ownership]() {
        auto* port = &container->read(mainPreviewCommandPortProvider);
        return port->startInTransactionOrThrow(ownership,
                                               QStringLiteral("restart preview after profile format change"));
    };
}

}  // namespace

ProfileState ProfileState::error(QString message) {
    ProfileState s{Kind::error};
    s.message = std::move(message);
    return s;
}

// There is no parameter for warningMessage, so a state built here starts without one; code that
// wants a warning sets the field on the result before publishing it.
ProfileState ProfileState::loaded(ProfileCollection collection, bool isStreaming, bool isSaving,
                                  bool isReloading, std::optional<QString> errorMessage,
                                  std::optional<QString> successMessage) {
    ProfileState s{Kind::loaded, std::move(collection), isStreaming, isSaving, isReloading};
    s.errorMessage = std::move(errorMessage);
    s.successMessage = std::move(successMessage);
    return s;
}

// Everything not passed in is kept, including warningMessage and the saving flags. The two
// messages are replaced, not merged: passing nullopt clears them, so a caller who wants to keep
// them must hand the present ones back.
ProfileState ProfileState::copyWith(bool streaming, std::optional<QString> error,
                                    std::optional<QString> success) const {
    ProfileState s = *this;
    s.isStreaming = streaming;
    s.errorMessage = std::move(error);
    s.successMessage = std::move(success);
    return s;
}

// A default profile is required because saveCurrentSettingsAsProfile passes on its index and name.
bool ProfileState::canSave() const {
    return isLoaded() && !isSaving && collection.defaultProfile().has_value();
}

bool ProfileState::canActivate() const {
    return isLoaded() && !isSaving && collection.isDefaultProfileActivatable();
}

bool ProfileState::canDelete() const { return isLoaded() && !isSaving && !collection.profiles.isEmpty(); }

QString ProfileState::toString() const {
    switch (kind) {
        case Kind::initial:
            return QStringLiteral("ProfileInitial()");
        case Kind::loading:
            return QStringLiteral("ProfileLoading()");
        case Kind::error:
            return QStringLiteral("ProfileError(message: ") + message + QLatin1Char(')');
        case Kind::loaded:
            break;
    }
    const QString warning = warningMessage ? QStringLiteral(", warning: ") + *warningMessage : QString();
    // The warning brings its own leading comma and is an empty string when absent, so %6 can
    // follow %5 directly: a plain state ends in "error: null, success: null)". Passing all values
    // in one arg() call replaces the markers in a single pass, so a "%1" inside an error text
    // stays as it is.
    return QStringLiteral(
               "ProfileLoaded(isStreaming: %1, isSaving: %2, isReloading: %3, error: %4, success: %5%6)")
        .arg(profileStateBoolText(isStreaming), profileStateBoolText(isSaving),
             profileStateBoolText(isReloading), profileStateOptionalText(errorMessage),
             profileStateOptionalText(successMessage), warning);
}

ProfileNotifier::ProfileNotifier(ProviderContainer& container)
    : StateNotifier<ProfileState>(ProfileState::initial()), container_(container) {
    // Both the id and the key of each side are passed on, because syncCameraContext needs the
    // previous pair to tell a real camera change from a change in some other part of the context.
    container_.read(currentProfileCameraContextProvider)
        .listen(this, [this](const std::optional<ProfileCameraContext>& previous,
                             const std::optional<ProfileCameraContext>& next) {
            scheduleCameraContextSync(next ? std::optional(next->id) : std::nullopt,
                                      next ? std::optional(next->deviceKey) : std::nullopt,
                                      previous ? std::optional(previous->id) : std::nullopt,
                                      previous ? std::optional(previous->deviceKey) : std::nullopt);
        });
    container_.read(currentProfileStreamingStatusProvider).listen(this, [this](bool, bool next) {
        scheduleStreamingStatusSync(next);
    });
    // A panel opened after a camera was chosen shows its collection at once.
    if (const std::optional<ProfileCameraContext> context = currentContext()) {
        resubscribeEvents(context->deviceKey);
        // The returned task is dropped on purpose of not waiting: a QCoro coroutine starts at once
        // and carries on without its task object, and the collection arrives later as an event.
        load(context->deviceKey);
    }
}

std::optional<ProfileCameraContext> ProfileNotifier::currentContext() const {
    return container_.read(currentProfileCameraContextProvider).state();
}

bool ProfileNotifier::currentlyStreaming() const {
    return container_.read(currentProfileStreamingStatusProvider).state();
}

ProfileState ProfileNotifier::loadedState(const ProfileCollection& collection, bool isSaving,
                                          bool isReloading, std::optional<QString> error,
                                          std::optional<QString> success) const {
    return ProfileState::loaded(collection, currentlyStreaming(), isSaving, isReloading, std::move(error),
                                std::move(success));
}

void ProfileNotifier::scheduleCameraContextSync(const std::optional<QString>& nextId,
                                                const std::optional<QString>& nextKey,
                                                const std::optional<QString>& previousId,
                                                const std::optional<QString>& previousKey) {
    // The work is put off to the next turn of the event loop, so a burst of changes leads to one
    // sync. Going from A to B to C in one turn queues two calls: the first wants B, finds C
    // current and returns; the second syncs C. Having this as the timer's context object drops the
    // call if the notifier is destroyed first.
    QTimer::singleShot(0, this, [this, nextId, nextKey, previousId, previousKey] {
        const std::optional<ProfileCameraContext> now = currentContext();
        // A newer change has superseded this one.
        if ((now ? std::optional(now->id) : std::nullopt) != nextId) return;
        syncCameraContext(nextId, nextKey, previousId, previousKey);
    });
}

void ProfileNotifier::syncCameraContext(const std::optional<QString>& nextId,
                                        const std::optional<QString>& nextKey,
                                        const std::optional<QString>& previousId,
                                        const std::optional<QString>& previousKey) {
    // Without a camera, late events for the former one must not bring its collection back, so the
    // subscription ends before the state is reset.
    if (!nextKey) {
        cancelEvents();
        setState(ProfileState::initial());
        return;
    }
    // A change of format, streaming or property target reloads nothing.
    if (nextId == previousId && nextKey == previousKey) return;
    // The subscription has to be in place before the load starts, since the loaded collection is
    // delivered only as an event and would otherwise be missed.
    resubscribeEvents(*nextKey);
    load(*nextKey);
}

void ProfileNotifier::scheduleStreamingStatusSync(bool streaming) {
    QTimer::singleShot(0, this, [this, streaming] {
        // A value overtaken by a newer status is dropped, as the newer change has queued its own
        // call.
        if (currentlyStreaming() != streaming) return;
        const ProfileState& s = state();
        // A state that is not loaded needs no update here: loadedState reads the streaming status
        // afresh when the collection arrives.
        if (!s.isLoaded() || s.isStreaming == streaming) return;
        // The present messages are handed back, so starting or stopping the stream does not wipe
        // the result of the last command.
        setState(s.copyWith(streaming, s.errorMessage, s.successMessage));
    });
}

void ProfileNotifier::cancelEvents() {
    if (events_) QObject::disconnect(events_);
    events_ = {};
}

void ProfileNotifier::resubscribeEvents(const QString& deviceKey) {
    cancelEvents();
    // One subscription exists at a time, and the key is captured by value, so events about other
    // cameras on the shared bus are ignored even while a switch is under way.
    events_ =
        container_.read(eventBusProvider)
            .on<ProfileEvent>(this, [this, deviceKey](const std::shared_ptr<const ProfileEvent>& event) {
                if (event->device() == deviceKey) handleProfileEvent(*event);
            });
}

QCoro::Task<void> ProfileNotifier::load(QString deviceKey) {
    // A loaded collection stays visible during a reload, marked by isReloading, and its old
    // messages are cleared. After a camera switch this is still the former camera's collection
    // until the event arrives, a case that currentLoadedStateFor rules out by comparing deviceKey.
    if (state().isLoaded()) {
        setState(loadedState(state().collection, false, true));
    } else {
        setState(ProfileState::loading());
    }
    // The use case is fetched before the suspension and no member is used after it, so the
    // notifier may be destroyed while the load is pending. The outcome is taken from events, not
    // from the awaited task.
    auto* useCase = &container_.read(loadProfileCollectionUseCaseProvider);
    auto run = useCase->call(deviceKey);
    co_await std::move(run);
}

QCoro::Task<void> ProfileNotifier::reload() {
    if (const std::optional<ProfileCameraContext> context = currentContext()) {
        auto run = load(context->deviceKey);
        co_await std::move(run);
    }
}

// Turns an event, already filtered by device, into the next state. Each branch publishes a state
// with isSaving and isReloading off, which is how the lock taken by beginSaving is normally
// released; an event of another type changes nothing.
void ProfileNotifier::handleProfileEvent(const ProfileEvent& event) {
    if (const auto* failed = dynamic_cast<const ProfileOperationFailedEvent*>(&event)) {
        devLogWarning(QStringLiteral("Profile operation failed: ") + failed->error(), kLogTag);
        // With a collection on screen a failure is only a message beside it. Without one there is
        // nothing to keep, so the whole state becomes an error.
        if (state().isLoaded()) {
            setState(loadedState(state().collection, false, false, failed->error()));
        } else {
            setState(ProfileState::error(failed->error()));
        }
    } else if (const auto* activated = dynamic_cast<const ProfileActivatedEvent*>(&event)) {
        syncActivatedProfileControlMode(activated->collection(), activated->activatedIndex());
        const ProfileActivationResult& result = activated->result();
        // Activation counts as a plain success only when the camera took every property. Otherwise
        // the success message is left out and a warning listing the untaken properties is shown
        // instead.
        if (result.untakenProperties.empty()) {
            setState(loadedState(activated->collection(), false, false, std::nullopt, kActivatedMessage));
            return;
        }
        UntakenProfileMessage::log(result.profile.profileName, result.context.displayName(),
                                   result.untakenProperties, kLogTag);
        ProfileState warned = loadedState(activated->collection());
        warned.warningMessage =
            UntakenProfileMessage::text(UntakenProfileMessage::kHeading, result.untakenProperties);
        setState(warned);
    } else if (const auto* saved = dynamic_cast<const CurrentSettingsSavedAsProfileEvent*>(&event)) {
        setState(loadedState(saved->collection(), false, false, std::nullopt, kSavedMessage));
    } else if (const auto* changed = dynamic_cast<const DefaultProfileChangedEvent*>(&event)) {
        setState(loadedState(changed->collection()));
    } else if (const auto* loaded = dynamic_cast<const ProfileCollectionLoadedEvent*>(&event)) {
        setState(loadedState(loaded->collection()));
    }
}

void ProfileNotifier::syncActivatedProfileControlMode(const ProfileCollection& collection, qint64 index) {
    const std::optional<Profile> profile = collection.getProfileAt(index);
    // An index without a profile, or a profile without complete data, leaves the control mode as
    // it was.
    if (profile && profile->complete()) {
        container_.read(propertyControlModeProvider).setMode(profile->complete()->controlMode);
    }
}

// The gate for the commands that change or apply profiles. It refuses when nothing is loaded, no
// camera is current or a command is already running. Test and set happen without a suspension
// between them, so two quick clicks cannot both pass. A caller that gets a value must see to it
// that isSaving is cleared again, by an event or by hand.
std::optional<ProfileNotifier::Guarded> ProfileNotifier::beginSaving() {
    const ProfileState& s = state();
    const std::optional<ProfileCameraContext> context = currentContext();
    if (!s.isLoaded() || !context || s.isSaving) return std::nullopt;
    // Key and collection are copied out before setState replaces the state, so the command works
    // on one fixed snapshot however the panel changes later.
    Guarded guarded{context->deviceKey, s.collection};
    setState(loadedState(guarded.collection, true));
    return guarded;
}

QCoro::Task<void> ProfileNotifier::addProfile() {
    // g lives in the coroutine frame, so the key and collection passed to the use case stay valid
    // until it has finished.
    const std::optional<Guarded> g = beginSaving();
    if (!g) co_return;
    auto* useCase = &container_.read(addProfileUseCaseProvider);
    auto run = useCase->call(g->key, g->collection);
    co_await std::move(run);
}

QCoro::Task<void> ProfileNotifier::deleteDefaultProfile() {
    const std::optional<Guarded> g = beginSaving();
    if (!g) co_return;
    auto* useCase = &container_.read(deleteProfileUseCaseProvider);
    auto run = useCase->call(g->key, g->collection.defaultProfileIndex);
    co_await std::move(run);
}

QCoro::Task<void> ProfileNotifier::renameDefault(QString newName) {
    const std::optional<Guarded> g = beginSaving();
    if (!g) co_return;
    const std::optional<Profile> profile = g->collection.defaultProfile();
    if (!profile) {
        // The lock is already held, but no use case runs on this path and so no event would
        // release it.
        setState(loadedState(g->collection));
        co_return;
    }
    auto* useCase = &container_.read(renameDefaultProfileUseCaseProvider);
    auto run = useCase->call(g->key, g->collection.defaultProfileIndex, *profile, newName);
    co_await std::move(run);
}

QCoro::Task<void> ProfileNotifier::setDefault(qint64 index) {
    const std::optional<Guarded> g = beginSaving();
    if (!g) co_return;
    auto* useCase = &container_.read(setDefaultProfileUseCaseProvider);
    auto run = useCase->call(g->key, index);
    co_await std::move(run);
}

QCoro::Task<void> ProfileNotifier::saveCurrentSettingsAsProfile() {
    const std::optional<ProfileCameraContext> context = currentContext();
    // The context is checked before beginSaving, so leaving here cannot strand the lock. It is
    // needed in full because Guarded carries only the device key.
    if (!context) co_return;
    const std::optional<Guarded> g = beginSaving();
    if (!g) co_return;
    const std::optional<Profile> profile = g->collection.defaultProfile();
    if (!profile) {
        // No event would clear the flag.
        setState(loadedState(g->collection));
        co_return;
    }
    auto* useCase = &container_.read(saveCurrentSettingsAsProfileUseCaseProvider);
    const QString name = profile->profileName();
    // The default profile's own index and name are passed, so the saved settings take its place
    // under the name it already has.
    auto run = useCase->call(*context, g->collection.defaultProfileIndex, name);
    co_await std::move(run);
}

QCoro::Task<void> ProfileNotifier::activateDefaultProfile() {
    const std::optional<ProfileCameraContext> context = currentContext();
    if (!context) co_return;
    const std::optional<Guarded> g = beginSaving();
    if (!g) co_return;
    // The wait for the guard can outlast this notifier, so the queued work holds a QPointer and
    // its own copies of the context and index. The index is the default at the time of the
    // request, and isSaving stays up during the wait, keeping other commands out.
    QPointer<ProfileNotifier> self(this);
    const ProfileCameraContext& captured = *context;
    const qint64 index = g->collection.defaultProfileIndex;
    auto* guard = &container_.read(mainCameraLifecycleGuardProvider);
    // The lambda only starts a static coroutine that takes its arguments by value, so nothing in
    // that coroutine's frame points into the lambda's captures once the lambda is gone.
    auto run = guard->runExclusive([self, captured, index](const MainCameraLifecycleOwnership& ownership) {
        return activateUnderOwnership(self, captured, index, ownership);
    });
    co_await std::move(run);
}

QCoro::Task<void> ProfileNotifier::activateUnderOwnership(QPointer<ProfileNotifier> self,
                                                          ProfileCameraContext context, qint64 index,
                                                          MainCameraLifecycleOwnership ownership) {
    // The camera may have changed while waiting for the guard.
    if (!self || !self->isCurrentCamera(context)) {
        if (self) self->finishSavingIfNecessary(context);
        co_return;
    }
    ProviderContainer* container = &self->container_;
    auto* useCase = &container->read(activateProfileUseCaseProvider);
    // Both steps have the same type, so the compiler would not notice them swapped: the use case
    // takes the restart first and the stop second. The steps refer to the container and the
    // ownership, not to self, which may vanish during the activation.
    auto start = startPreviewAfterFormatChange(container, ownership);
    auto stop = stopPreviewForFormatChange(container, ownership);
    auto run = useCase->call(context, index, start, stop);
    co_await std::move(run);
}

bool ProfileNotifier::isCurrentCamera(const ProfileCameraContext& context) const {
    const std::optional<ProfileCameraContext> now = currentContext();
    // Format and streaming are left out of the comparison, so an activation that switches the
    // format does not make its own camera look like a different one.
    return now && now->cameraType() == context.cameraType() && now->id == context.id &&
           now->deviceKey == context.deviceKey;
}

std::optional<ProfileState> ProfileNotifier::currentLoadedStateFor(
    const ProfileCameraContext& context) const {
    // The last test matters just after a switch, when the state may still hold another camera's
    // collection. The result is a copy, so it remains valid when the caller publishes a new state.
    if (!isCurrentCamera(context) || !state().isLoaded() ||
        state().collection.deviceKey != context.deviceKey) {
        return std::nullopt;
    }
    return state();
}

void ProfileNotifier::finishSavingIfNecessary(const ProfileCameraContext& context) {
    const std::optional<ProfileState> s = currentLoadedStateFor(context);
    // Acts only while the flag is still up. If a failure event has already lowered it and set an
    // error text, publishing a fresh loaded state here would erase that text.
    if (s && s->isSaving) setState(loadedState(s->collection));
}

MainCameraStreamIdentity ProfileNotifier::streamIdentityFor(const ProfileCameraContext& context) {
    // One kind of camera is identified by its IP address, the other by its device path. The second
    // return relies on a context without the first part having a local() part.
    if (const BralixProfileCameraContext* net = context.bralix()) {
        return {CameraType::bralix, net->ipAddress};
    }
    return {CameraType::local, context.local()->devicePath};
}

bool ProfileNotifier::streamsLive(const ProfileCameraContext& context) const {
    // Both are required: the general streaming status does not say whose stream it is, while the
    // liveness state is asked about this camera in particular.
    return currentlyStreaming() &&
           container_.read(mainCameraStreamLivenessProvider).state().isLiveFor(streamIdentityFor(context));
}

QCoro::Task<void> ProfileNotifier::setAsOsp() {
    const std::optional<ProfileCameraContext> context = currentContext();
    if (!context) co_return;
    // These tests come before beginSaving, so a refused request leaves the state untouched.
    // Liveness is tested again under the guard, because the stream can stop during the wait.
    if (!state().canSetAsOsp() || !streamsLive(*context)) co_return;
    const std::optional<Guarded> g = beginSaving();
    if (!g) co_return;
    QPointer<ProfileNotifier> self(this);
    const ProfileCameraContext& captured = *context;
    const qint64 index = g->collection.defaultProfileIndex;
    auto* guard = &container_.read(mainCameraLifecycleGuardProvider);
    auto run = guard->runExclusive([self, captured, index](const MainCameraLifecycleOwnership& ownership) {
        return copyToOspUnderOwnership(self, captured, index, ownership);
    });
    co_await std::move(run);
}

// Activates the profile first and then has the camera save it on the sensor, all under one
// ownership. Each co_await may outlast the notifier, the camera choice or the stream, so these are
// tested again after it. A stream lost before the save and one lost during it end in different
// messages.
QCoro::Task<void> ProfileNotifier::copyToOspUnderOwnership(QPointer<ProfileNotifier> self,
                                                           ProfileCameraContext context, qint64 index,
                                                           MainCameraLifecycleOwnership ownership) {
    if (!self || !self->isCurrentCamera(context)) {
        if (self) self->finishSavingIfNecessary(context);
        co_return;
    }
    ProviderContainer* container = &self->container_;
    auto* useCase = &container->read(activateProfileUseCaseProvider);
    if (self->streamsLive(context)) {
        auto start = startPreviewAfterFormatChange(container, ownership);
        auto stop = stopPreviewForFormatChange(container, ownership);
        auto activation = useCase->activateForOspSave(context, index, start, stop);
        const std::optional<ProfileActivationResult> result = co_await std::move(activation);
        if (!self) co_return;
        // No result means there is nothing to save; the lock is released here in case no event has
        // done so.
        if (!result) {
            self->finishSavingIfNecessary(context);
            co_return;
        }
        // The activation may have stopped and restarted the preview, so the earlier liveness
        // answer no longer counts. If this fails, control drops to the end of the function and the
        // save is never attempted.
        if (self->isCurrentCamera(context) && self->streamsLive(context)) {
            const MainCameraStreamIdentity identity = streamIdentityFor(context);
            // Read after the activation, which may itself restart the preview, and right before
            // the save. The later check can then ask about this particular run of the stream
            // instead of accepting one that started in the meantime.
            const int generation = container->read(mainCameraStreamLivenessProvider).state().generation;
            bool saved = true;
            try {
                auto save = useCase->saveAsOsp(context);
                co_await std::move(save);
            } catch (...) {
                // Any exception from the save becomes a flag, so the lock is still released below.
                // No message is set on this path.
                saved = false;
            }
            if (!self) co_return;
            if (!saved) {
                self->finishSavingIfNecessary(context);
                co_return;
            }
            // Fetched anew because events during the activation may have replaced the collection.
            // If another camera is current by now, its state is left alone.
            const std::optional<ProfileState> current = self->currentLoadedStateFor(context);
            if (!current) co_return;
            const bool stillLive =
                self->currentlyStreaming() && container->read(mainCameraStreamLivenessProvider)
                                                  .state()
                                                  .isLiveGeneration(identity, generation);
            if (stillLive && !result->untakenProperties.empty()) {
                // The sensor keeps what the camera holds, not what the profile asked for.
                container->read(propertyControlModeProvider).setMode(result->profile.controlMode);
                UntakenProfileMessage::log(result->profile.profileName, result->context.displayName(),
                                           result->untakenProperties, kLogTag);
                ProfileState warned = self->loadedState(current->collection);
                warned.warningMessage = UntakenProfileMessage::text(UntakenProfileMessage::kOspCopyHeading,
                                                                    result->untakenProperties);
                self->setState(warned);
            } else if (stillLive) {
                // The control mode follows the profile in both branches where the stream survived,
                // but not in the last one.
                container->read(propertyControlModeProvider).setMode(result->profile.controlMode);
                self->setState(
                    self->loadedState(current->collection, false, false, std::nullopt, kCopiedToOspMessage));
            } else {
                // The save call returned without an exception, yet the stream did not last through
                // it, so the panel shows an error instead of claiming a copy.
                self->setState(self->loadedState(current->collection, false, false, kStoppedDuringOspSave));
            }
            // Without this return the code below would replace the result with the message for a
            // stream that stopped before the save.
            co_return;
        }
    }
    // Reached when the stream was not live before the activation or no longer live after it. A
    // changed camera also leads here, but then there is no matching state and nothing is shown.
    if (const std::optional<ProfileState> current = self->currentLoadedStateFor(context)) {
        self->setState(self->loadedState(current->collection, false, false, kStoppedBeforeOspSave));
    }
}

// Creating the notifier has effects of its own: its constructor starts listening and, if a camera
// is already current, begins loading.
const Provider<ProfileNotifier> profileNotifierProvider{
    [](ProviderContainer& c) { return std::make_unique<ProfileNotifier>(c); }, "profileNotifierProvider"};

}  // namespace zv
