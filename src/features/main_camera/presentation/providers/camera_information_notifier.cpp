/*
 * Keeps the main camera state and turns user commands, option lists, Bralix changes and health
 * reports into steps on the camera. Selecting, clearing, the vanished-camera check and the
 * unhealthy release queue in the lifecycle guard, so one finishes before the next begins; format
 * changes and Bralix updates alter the state directly. Within a run the preview stops first, then
 * the local session is released, then the new selection or the empty state is set. The notifier
 * can disappear during a wait, so the runs hold a handle to it and test it again before going on.
 */
#include "features/main_camera/presentation/providers/camera_information_notifier.h"

#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/local_camera/domain/entities/local_camera_capabilities.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "features/local_camera/domain/services/local_camera_main_session_factory.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/di/main_camera_selection_handoff_provider.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "features/main_camera/domain/services/main_camera_selection_handoff.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {

namespace {

const QString kTag = QStringLiteral("CameraInformationNotifier");

// A failure whose message is shown as it stands.
class SelectionFailure final : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

// Details are filled for the two format failures and stay empty for other errors.
struct SelectionErrorText {
    QString message;
    std::optional<QString> details;
};

// A camera stuck in its boot loader cannot stream until it is repaired; the refusal says where.
QString unknownBootWayOut(const QString& cameraName) {
    return QStringLiteral(
               " %1 is in its boot loader and cannot stream: repair it with the Recondition Tool "
               "(Tools tab, Firmware Information).")
        .arg(cameraName);
}

// Rethrows the stored failure to choose the text by exception type. The two format failures get
// fixed wording plus their diagnostics; anything else shows its own error text.
SelectionErrorText mapSelectionError(const std::exception_ptr& failure,
                                     const CrossFeatureCameraOption& option) {
    try {
        std::rethrow_exception(failure);
    } catch (const CameraFormatUnavailableException& e) {
        QString message = QStringLiteral("Failed to select camera. No streaming formats were found.");
        // The repair hint applies when a local camera's name marks it as an unknown boot device.
        // Its text starts with a space because it is appended to a finished sentence.
        if (option.cameraType == CameraType::local &&
            LocalCameraCapabilities::fromName(option.name).isUnknownBoot)
            message += unknownBootWayOut(option.name);
        return {message, e.diagnosticDetails()};
    } catch (const CameraFormatUnsupportedException& e) {
        return {QStringLiteral("Failed to select camera. No supported streaming formats were found."),
                e.diagnosticDetails()};
    } catch (...) {
        return {errorText(failure), std::nullopt};
    }
}

// Returns a copy, so a run can go on using the option after the list changes during a wait. With
// duplicate ids the first entry wins.
std::optional<CrossFeatureCameraOption> optionWithId(const QList<CrossFeatureCameraOption>& options,
                                                     const QString& id) {
    for (const CrossFeatureCameraOption& option : options) {
        if (option.id == id) return option;
    }
    return std::nullopt;
}

// Waits for a queued run; the runs catch their own failures, so whatever reaches here is the guard
// giving up (it was disposed) and is only logged.
QCoro::Task<void> awaitQueued(QCoro::Task<void> run) {
    try {
        co_await std::move(run);
    } catch (...) {
        devLogError(QStringLiteral("Main camera operation did not run"), kTag,
                    errorText(std::current_exception()));
    }
}

// Holds no share of the notifier: a share would keep it, and the scan it waits on, alive past
// disposal. The notifier is used only before the first wait (tasks start at once).
QCoro::Task<void> discoverQuietly(BralixNotifier* bralix) {
    try {
        auto discover = bralix->discoverDevices();
        co_await std::move(discover);
    } catch (...) {
        devLogError(QStringLiteral("Failed to refresh Bralix devices"), kTag,
                    errorText(std::current_exception()));
    }
}

// Releases what the store holds when the notifier is gone.
QCoro::Task<void> releaseStoredSession(LocalCameraMainSessionStore* store,
                                       LocalCameraMainSessionFactory* factory) {
    const std::optional<MainLocalCameraSession> main = store->takeMainLocalSession();
    if (!main) co_return;
    try {
        auto release =
            factory->releaseMainSession(main->session(), LocalCameraStreamStopReason::sessionReleased);
        co_await std::move(release);
    } catch (...) {
        devLogError(QStringLiteral("Failed to release main local camera session"), kTag,
                    errorText(std::current_exception()));
    }
}

}  // namespace

// Needs both the kind and the matching record: a state with a camera type but no record yields no
// identity, and its stream is then not looked up for liveness.
std::optional<MainCameraStreamIdentity> mainCameraStreamIdentityOf(const MainCameraState& state) {
    if (state.cameraType == CameraType::local && state.localCamera) {
        return MainCameraStreamIdentity{CameraType::local, state.localCamera->devicePath()};
    }
    if (state.cameraType == CameraType::bralix && state.bralix) {
        return MainCameraStreamIdentity{CameraType::bralix, state.bralix->ip()};
    }
    return std::nullopt;
}

// Reading the factory provider here has a second effect: creating the factory also registers the
// exit clean-up that closes the stored session.
CameraInformationNotifier::CameraInformationNotifier(ProviderContainer& container)
    : StateNotifier(MainCameraState{}),
      options_(container.read(crossFeatureCameraOptionsProvider)),
      bralix_(container.read(bralixProvider)),
      scan_(container.read(quorbelDeviceScanProvider)),
      store_(container.read(localCameraMainSessionStoreProvider)),
      factory_(container.read(localCameraMainSessionFactoryProvider)),
      guard_(container.read(mainCameraLifecycleGuardProvider)),
      liveness_(container.read(mainCameraStreamLivenessProvider)),
      handoff_(container.read(mainCameraSelectionHandoffProvider)),
      events_(container.read(eventBusProvider)) {
    options_.listen(this,
                    [this](const auto&, const QList<CrossFeatureCameraOption>& next) { onOptions(next); });
    optionsWatch_ = options_.watch();
    bralix_.listen(this, [this](const auto&, const auto&) { onBralixState(); });
    if (!formatSubscription_) {
        formatSubscription_ = events_.on<LocalCameraFormatEvent>(
            this, [this](const std::shared_ptr<const LocalCameraFormatEvent>& e) {
                syncMainLocalCameraFormat(e->devicePath(), e->formatIndex());
            });
    }
    if (!healthSubscription_) {
        healthSubscription_ = events_.on<LocalCameraUnhealthyDetectedEvent>(
            this,
            [this](const std::shared_ptr<const LocalCameraUnhealthyDetectedEvent>& e) { onUnhealthy(e); });
    }
}

CameraInformationNotifier::~CameraInformationNotifier() {
    // The event handlers capture the raw this pointer, so they are disconnected before anything
    // else is done.
    if (formatSubscription_) QObject::disconnect(*formatSubscription_);
    if (healthSubscription_) QObject::disconnect(*healthSubscription_);
    formatSubscription_.reset();
    healthSubscription_.reset();
    // Nobody waits for it; the guard runs it after whatever is queued now. The guard refuses it
    // when the container disposes the guard too.
    guard_.runExclusive([store = &store_, factory = &factory_](const MainCameraLifecycleOwnership&) {
        return releaseStoredSession(store, factory);
    });
}

// --- commands ------------------------------------------------------------------------------------

QCoro::Task<void> CameraInformationNotifier::selectCamera(const QString& id) {
    // The id is captured by value because the caller's string may be gone before the queue reaches
    // this run. The handle does not keep the notifier alive; it tests false once the notifier is
    // gone.
    auto run = guard_.runExclusive([self = Self(this), id](const MainCameraLifecycleOwnership& token) {
        return runSelect(self, id, token);
    });
    return awaitQueued(std::move(run));
}

QCoro::Task<void> CameraInformationNotifier::clearSelection() {
    auto run = guard_.runExclusive(
        [self = Self(this)](const MainCameraLifecycleOwnership& token) { return runClear(self, token); });
    return awaitQueued(std::move(run));
}

void CameraInformationNotifier::refreshOptions() {
    // Not waited for: if the guard is busy, clearing takes its place in the queue while the next
    // two steps go ahead at once.
    clearSelection();
    scan_.invalidate();
    discoverQuietly(&bralix_);
}

void CameraInformationNotifier::syncMainLocalCameraFormat(const QString& devicePath, int formatIndex) {
    const auto& camera = state().localCamera;
    // Events arrive for other cameras too; a report for a different device path, or with no local
    // camera in the state, is ignored.
    if (!camera || camera->devicePath() != devicePath) return;
    // The record is immutable, so a new index means a new record. The store receives it before the
    // state does, so a listener woken by setState finds the same record in both places.
    std::shared_ptr<const PreparedLocalCamera> changed = camera->withSelectedFormatIndex(formatIndex);
    store_.updateMainLocalCamera(changed);
    setState(state().copyWith({.localCamera = changed}));
}

// --- selection -----------------------------------------------------------------------------------

QCoro::Task<void> CameraInformationNotifier::runSelect(Self self, QString id,
                                                       MainCameraLifecycleOwnership token) {
    if (!self) co_return;
    // Looked up when the run starts, not when it was asked for: the camera may have left the list
    // while the run waited in the queue.
    const std::optional<CrossFeatureCameraOption> option = optionWithId(self->options_.state(), id);
    if (!option) {
        // Copying keeps the former id, camera and session, so a camera that was open stays known
        // and a later selection can reuse or release it.
        self->setState(
            self->state().copyWith({.status = MainCameraSelectionStatus::error,
                                    .errorMessage = QStringLiteral("Selected camera is not available.")}));
        co_return;
    }

    std::exception_ptr failure;
    try {
        const MainCameraState current = self->state();
        // Choosing the same camera again leaves its preview running. With no camera yet the id is
        // empty and also differs, but the handoff then gets no camera type and has nothing to
        // stop.
        if (current.id != option->id) {
            auto stop = stopPreview(self, current, token, LocalCameraStreamStopReason::targetChanged);
            co_await std::move(stop);
            if (!self) co_return;
        }
        // Set after the preview has stopped. The failure branch below relies on this order to tell
        // a failed stop from a failed selection.
        self->setState(self->state().copyWith(
            {.status = MainCameraSelectionStatus::selecting, .clearErrorMessage = true}));
        if (option->cameraType == CameraType::bralix) {
            auto select = selectBralix(self, *option, token);
            co_await std::move(select);
        } else {
            auto select = selectLocal(self, *option, token);
            co_await std::move(select);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure) co_return;

    devLogError(QStringLiteral("Failed to select cross-feature camera"), kTag, errorText(failure));
    const SelectionErrorText text = mapSelectionError(failure, *option);
    // When the preview could not be stopped, the status has not moved to selecting yet. A former
    // camera that was selected therefore stays selected, with its session, and just gains the
    // error texts.
    if (self->state().status == MainCameraSelectionStatus::selected) {
        MainCameraState kept = self->state();
        kept.errorMessage = text.message;
        kept.errorDetails = text.details;
        self->setState(std::move(kept));
    } else {
        // Once selecting was set, the former camera no longer counts. Building from the empty
        // state drops its id, records and session, where copyWith would have kept them.
        MainCameraState failed;
        failed.status = MainCameraSelectionStatus::error;
        failed.errorMessage = text.message;
        failed.errorDetails = text.details;
        self->setState(std::move(failed));
    }
}

QCoro::Task<void> CameraInformationNotifier::selectLocal(Self self, CrossFeatureCameraOption option,
                                                         MainCameraLifecycleOwnership token) {
    // The descriptor below needs the index. Checking first means a missing one fails before the
    // Bralix camera is deselected or a session is touched.
    if (!option.discoveryIndex) {
        throw StateError(QStringLiteral("Cannot select local camera without a discovery index."));
    }
    // The status is selecting here, so the Bralix change this causes is ignored by onBralixState.
    self->bralix_.deselectDevice();

    const MainCameraState current = self->state();
    std::shared_ptr<const PreparedLocalCamera> camera;
    LocalCameraSession session;
    // The wanted camera is already open, so its session is reused. Example: camera A is selected,
    // an unknown id is asked for and gives an error while A's session stays in the state; choosing
    // A again comes here and makes it selected without reopening the device.
    if (current.session && current.session->descriptor.devicePath == option.id && current.localCamera) {
        camera = current.localCamera;
        session = *current.session;
    } else {
        if (current.session) {
            // The old camera is closed before the new one is opened. A failed release is logged
            // inside the call and does not stop the selection.
            auto release = releaseLocalSession(self, token, LocalCameraStreamStopReason::targetChanged);
            co_await std::move(release);
            if (!self) co_return;
        }
        // Taken now because the notifier may be gone after the wait, while the store is still
        // needed then to keep the opened session.
        LocalCameraMainSessionStore& store = self->store_;
        LocalCameraMainSessionFactory& factory = self->factory_;
        const LocalCameraDescriptor descriptor{.name = option.name,
                                               .devicePath = option.id,
                                               .index = *option.discoveryIndex,
                                               .rawName = option.displayName};
        auto acquire = factory.acquireMainSession(descriptor);
        MainLocalCameraSession main = co_await std::move(acquire);
        // Stored even when the notifier is gone, so the exit clean-up still closes it.
        store.mainLocalSession = main;
        if (!self) co_return;
        camera = main.cameraPtr();
        session = main.session();
    }

    // Starts from the empty state, so the Bralix record and the error texts of an earlier
    // selection do not carry over.
    MainCameraState next;
    next.status = MainCameraSelectionStatus::selected;
    next.id = camera->devicePath();
    next.cameraType = CameraType::local;
    next.localCamera = camera;
    next.session = session;
    self->setState(std::move(next));
}

QCoro::Task<void> CameraInformationNotifier::selectBralix(Self self, CrossFeatureCameraOption option,
                                                          MainCameraLifecycleOwnership token) {
    // An open local camera is closed before the Bralix camera is selected. Without a local session
    // this returns at once.
    auto release = releaseLocalSession(self, token, LocalCameraStreamStopReason::targetChanged);
    co_await std::move(release);
    if (!self) co_return;

    BralixNotifier& bralix = self->bralix_;
    auto select = bralix.selectDeviceByIp(option.id);
    co_await std::move(select);
    if (!self) co_return;

    // The Bralix notifier keeps its own failures: a camera whose configuration could not be read
    // is left unselected with the reason in its error, and must not count as selected here.
    const std::optional<BralixEntity> device = bralix.state().selectedDevice();
    if (!device) {
        // The Bralix notifier's own error text reaches the user unchanged; the general message
        // below is for the case where it left no reason.
        if (const auto& error = bralix.state().error) throw SelectionFailure(*error);
        throw StateError(QStringLiteral("Selected Bralix did not resolve to an BralixEntity."));
    }

    // Built anew, so no local camera or session remains beside the Bralix record. The id is the
    // option's, the same one used above to select by IP.
    MainCameraState next;
    next.status = MainCameraSelectionStatus::selected;
    next.id = option.id;
    next.cameraType = CameraType::bralix;
    next.bralix = *device;
    self->setState(std::move(next));
}

QCoro::Task<void> CameraInformationNotifier::releaseLocalSession(Self self,
                                                                 MainCameraLifecycleOwnership token,
                                                                 LocalCameraStreamStopReason reason) {
    // Closing the camera belongs inside a guard run, so the caller's token is checked before the
    // store is touched.
    self->guard_.assertOwnership(token);
    LocalCameraMainSessionStore& store = self->store_;
    LocalCameraMainSessionFactory& factory = self->factory_;
    const std::optional<MainLocalCameraSession> taken = store.takeMainLocalSession();
    // The store's session comes first. The state's session is the fallback for a store that has
    // nothing, and with neither there is nothing to close.
    const std::optional<LocalCameraSession> session =
        taken ? std::optional<LocalCameraSession>(taken->session()) : self->state().session;
    if (!session) co_return;
    try {
        auto release = factory.releaseMainSession(*session, reason);
        co_await std::move(release);
    } catch (...) {
        // Logged and not passed on, so callers continue as if released: clearing still empties the
        // state, and selecting another camera still goes ahead.
        devLogError(QStringLiteral("Failed to release main local camera session"), kTag,
                    errorText(std::current_exception()));
    }
    // The container may have gone with the notifier while the camera closed; the store went with it.
    if (!self) co_return;
    store.clear();
}

QCoro::Task<void> CameraInformationNotifier::stopPreview(Self self, MainCameraState state,
                                                         MainCameraLifecycleOwnership token,
                                                         LocalCameraStreamStopReason reason) {
    self->guard_.assertOwnership(token);
    MainCameraSelectionHandoff& handoff = self->handoff_;
    // IP and path come from the state handed in, a snapshot taken by the caller, so the stop is
    // aimed at the camera being replaced even if the live state changes during the wait.
    const std::optional<QString> ip =
        state.bralix ? std::optional<QString>(state.bralix->ip()) : std::nullopt;
    const std::optional<QString> path =
        state.localCamera ? std::optional<QString>(state.localCamera->devicePath()) : std::nullopt;
    auto stop = handoff.stopActivePreviewBeforeSelectionChange(state.cameraType, ip, path, token, reason);
    // A failure goes on to the caller, and callers differ: selecting and clearing give up, since
    // the camera is still in use, while the vanished and unhealthy runs log it and release the
    // camera anyway.
    co_await std::move(stop);
}

QCoro::Task<void> CameraInformationNotifier::runClear(Self self, MainCameraLifecycleOwnership token) {
    if (!self) co_return;
    std::exception_ptr failure;
    try {
        const MainCameraState current = self->state();
        // The preview stops before its session is closed. If the stop throws, the release and the
        // deselection below are skipped and the camera stays open.
        auto stop = stopPreview(self, current, token, LocalCameraStreamStopReason::userRequested);
        co_await std::move(stop);
        if (!self) co_return;
        auto release = releaseLocalSession(self, token, LocalCameraStreamStopReason::userRequested);
        co_await std::move(release);
        if (!self) co_return;
        self->bralix_.deselectDevice();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        devLogError(QStringLiteral("Failed to stop preview before clearing camera selection"), kTag,
                    errorText(failure));
        // Keeps the status, the camera and the session and adds the message, because nothing was
        // released.
        self->setState(self->state().copyWith({.errorMessage = errorText(failure)}));
        co_return;
    }
    self->setState(MainCameraState{});
}

// --- following the options, the Bralix state and health reports ------------------------------------

void CameraInformationNotifier::onOptions(const QList<CrossFeatureCameraOption>& options) {
    // The queued check may have to wait, so a live stream of a camera missing from the list is
    // invalidated right away. The ticket lets the check take this back if the camera returns in
    // the meantime.
    std::optional<MainCameraStreamGeneration> ticket;
    if (state().id && !optionWithId(options, *state().id)) {
        const std::optional<MainCameraStreamIdentity> identity = mainCameraStreamIdentityOf(state());
        if (identity && liveness_.state().isLiveFor(*identity)) ticket = liveness_.beginStart(*identity);
    }
    // Queued for each new list, even when the selected camera is in it; the run decides again from
    // the options and state it finds.
    guard_.runExclusive([self = Self(this), ticket](const MainCameraLifecycleOwnership& token) {
        return runVanishedCheck(self, ticket, token);
    });
}

QCoro::Task<void> CameraInformationNotifier::runVanishedCheck(
    Self self, std::optional<MainCameraStreamGeneration> ticket, MainCameraLifecycleOwnership token) {
    // An earlier run in the queue may have cleared the selection already.
    if (!self || !self->state().id) co_return;
    const QString id = *self->state().id;
    // Example: a list without camera A invalidates its stream and queues this run; A is back in
    // the list before the run starts. The invalidation is then undone and neither the preview nor
    // the session is closed.
    if (optionWithId(self->options_.state(), id)) {
        if (ticket) self->liveness_.restoreInvalidation(*ticket);
        co_return;
    }
    devLogInfo(QStringLiteral("Selected main camera disappeared from discovery, clearing selection"), kTag,
               LogData{{QStringLiteral("cameraId"), id}});
    // The device is gone, so a failed stop must not block the rest: the session still has to be
    // released and the state emptied.
    try {
        const MainCameraState current = self->state();
        auto stop = stopPreview(self, current, token, LocalCameraStreamStopReason::deviceDisconnected);
        co_await std::move(stop);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        devLogWarning(QStringLiteral("Preview stop failed after selected camera disconnected"), kTag,
                      LogData{{QStringLiteral("cameraId"), id},
                              {QStringLiteral("error"), error},
                              {QStringLiteral("stackTrace"), QString()}});
    }
    if (!self) co_return;
    auto release = releaseLocalSession(self, token, LocalCameraStreamStopReason::deviceDisconnected);
    co_await std::move(release);
    if (!self) co_return;
    self->bralix_.deselectDevice();
    self->setState(MainCameraState{});
}

void CameraInformationNotifier::onBralixState() {
    const MainCameraState& current = state();
    // Bralix changes matter just while a Bralix camera is fully selected. During a selection the
    // state is set by selectBralix at its end, and for a local camera the Bralix list has no
    // bearing.
    if (current.status != MainCameraSelectionStatus::selected || current.cameraType != CameraType::bralix ||
        !current.id) {
        return;
    }
    const auto entry = bralix_.state().deviceStates.value(*current.id);
    // A camera without an entry keeps its last known record, and an equal record causes no new
    // state.
    if (!entry || (current.bralix && entry->device == *current.bralix)) return;
    setState(current.copyWith({.bralix = entry->device}));
}

// Path and session id must both match: a report with the same device path but another session id
// does not concern the main camera.
bool CameraInformationNotifier::isReportedSession(const LocalCameraUnhealthyDetectedEvent& event) const {
    const MainCameraState& current = state();
    return current.cameraType == CameraType::local && current.localCamera && current.session &&
           current.localCamera->devicePath() == event.devicePath() &&
           current.session->id == event.sessionId();
}

void CameraInformationNotifier::onUnhealthy(
    const std::shared_ptr<const LocalCameraUnhealthyDetectedEvent>& event) {
    // Tested here to mark the stream as not live without waiting for the queue, and once more in
    // the run, since earlier runs may have replaced the session by then. The ticket is not kept:
    // unlike for a vanished camera, this invalidation is not taken back.
    if (isReportedSession(*event)) {
        liveness_.beginStart(MainCameraStreamIdentity{CameraType::local, event->devicePath()});
    }
    // The run shares the event, which keeps the report alive until the queue reaches it.
    auto run = guard_.runExclusive([self = Self(this), event](const MainCameraLifecycleOwnership& token) {
        return runUnhealthyRelease(self, event, token);
    });
    awaitQueued(std::move(run));
}

QCoro::Task<void> CameraInformationNotifier::runUnhealthyRelease(
    Self self, std::shared_ptr<const LocalCameraUnhealthyDetectedEvent> event,
    MainCameraLifecycleOwnership token) {
    // A report about an earlier session changes nothing.
    if (!self || !self->isReportedSession(*event)) co_return;
    devLogWarning(QStringLiteral("Local camera marked unhealthy, releasing main session"), kTag,
                  LogData{{QStringLiteral("cameraId"), event->cameraId()},
                          {QStringLiteral("devicePath"), event->devicePath()},
                          {QStringLiteral("sessionId"), event->sessionId()},
                          {QStringLiteral("operation"), event->operation()},
                          {QStringLiteral("reason"), event->reason()}});
    // As for a vanished camera, a failed stop is logged and the session is released all the same;
    // keeping it would leave the faulty camera selected.
    try {
        const MainCameraState current = self->state();
        auto stop = stopPreview(self, current, token, LocalCameraStreamStopReason::workerFatalError);
        co_await std::move(stop);
    } catch (...) {
        devLogError(QStringLiteral("Failed to stop preview before releasing unhealthy local camera"), kTag,
                    errorText(std::current_exception()));
    }
    if (!self) co_return;
    auto release = releaseLocalSession(self, token, LocalCameraStreamStopReason::workerFatalError);
    co_await std::move(release);
    if (!self) co_return;
    self->bralix_.deselectDevice();
    self->setState(MainCameraState{});
    // Published last, after the release was tried and the state emptied, so a listener that reads
    // the state finds no main camera and can start a new selection.
    self->events_.publish(std::make_shared<const LocalCameraUnhealthyReleasedEvent>(
        LocalCameraUnhealthyReleasedEvent::fromDetected(*event)));
}

// --- providers -----------------------------------------------------------------------------------

std::shared_ptr<CameraInformationNotifier> createCameraInformationNotifier(ProviderContainer& container) {
    return std::make_shared<CameraInformationNotifier>(container);
}

// Narrows the camera state to its type. It begins with the type held now and then copies the type
// from each new state, so an emptied state gives an empty type.
CurrentCrossFeatureCameraTypeNotifier::CurrentCrossFeatureCameraTypeNotifier(
    CameraInformationNotifier& camera)
    : StateNotifier(camera.state().cameraType) {
    camera.listen(this,
                  [this](const MainCameraState&, const MainCameraState& next) { setState(next.cameraType); });
}

}  // namespace zv
