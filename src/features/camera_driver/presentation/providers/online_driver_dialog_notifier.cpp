/*
 * Runs the online driver dialog from loading to installation as coroutines on the UI thread.
 * load() fetches environment and catalog, normalises a first selection and resolves it; each later
 * selection change goes through changeSelection() to the same resolve step, and confirmInstall()
 * takes the resolution to package, installer and outcome event. The operations share the dialog
 * state, whose phase decides what may start, and the alive_ flag, which they copy before waiting
 * and check before touching the controller again. A request counter discards overtaken
 * resolutions, and a cancel token with a preparing flag links the download to Cancel, the
 * destructor and the window's close.
 */
#include "features/camera_driver/presentation/providers/online_driver_dialog_notifier.h"

#include <exception>
#include <optional>

#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "core/async/cancel_token.h"
#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/utils/app_logger.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/events/online_camera_driver_events.h"
#include "features/camera_driver/domain/exceptions/driver_installer_exceptions.h"
#include "features/camera_driver/domain/exceptions/online_driver_package_exceptions.h"
#include "features/camera_driver/domain/mappers/online_driver_install_log_mapper.h"
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"
#include "features/camera_driver/domain/services/shell_installer_command.h"
#include "features/camera_driver/domain/usecases/driver_registry_usecases.h"
#include "features/camera_driver/domain/usecases/launch_online_driver_demo_installer.h"
#include "features/camera_driver/domain/usecases/launch_online_driver_installer.h"
#include "features/camera_driver/domain/usecases/prepare_driver_install_package.h"
#include "features/camera_driver/presentation/providers/online_driver_environment_provider.h"

namespace zv {

namespace {

const QString kLogTag = QStringLiteral("OnlineCameraDriverDialog");

using Phase = OnlineDriverDialogPhase;

}  // namespace

// The base class is initialised before the members, so args.family is read before args is moved
// into args_. Keep that order if this list changes.
OnlineDriverDialogNotifier::OnlineDriverDialogNotifier(OnlineDriverDialogArgs args, Dependencies dependencies)
    : StateNotifier<OnlineDriverDialogState>(OnlineDriverDialogState::initial(args.family)),
      args_(std::move(args)),
      deps_(dependencies) {}

// The flag is cleared first, so that whatever the cancellation below wakes already finds the
// controller gone.
OnlineDriverDialogNotifier::~OnlineDriverDialogNotifier() {
    *alive_ = false;
    // A download nobody waits for any more ends now; its folder goes with it.
    if (download_) download_->cancel();
    // The registration uses this as its key and must not stay behind once the address is no longer
    // valid.
    stopInterruptingOnExit();
}

void OnlineDriverDialogNotifier::build() {
    // With this as the timer's context, Qt drops the call if the controller is destroyed first.
    // The returned task can be discarded because a QCoro coroutine starts at once and runs on
    // without it.
    QTimer::singleShot(0, this, [this] { load(); });
}

// Phase::resolving is left out on purpose of this check: a selection may change while an earlier
// one is still being resolved, and the request counter sorts out the replies.
bool OnlineDriverDialogNotifier::installInProgress() const {
    return state().phase == Phase::preparing || state().phase == Phase::installing;
}

// The flag and the family are copied into the coroutine's frame, which outlives the controller if
// the dialog closes during a wait.
QCoro::Task<> OnlineDriverDialogNotifier::load() {
    if (installInProgress()) co_return;
    const std::shared_ptr<bool> alive = alive_;
    const OnlineDriverFamily family = args_.family;
    OnlineDriverDialogServices& services = deps_.services;
    // A retry starts from scratch: the previous selection, resolution, error and installer lines
    // go before anything is fetched.
    setState(OnlineDriverDialogState::initial(family));

    std::optional<QString> failure;
    try {
        auto probing = services.environment(family);
        DriverEnvironment environment = co_await std::move(probing);
        // The controller may have been destroyed during the wait, so the flag is checked through
        // the local copy before any member is read. The same check follows each wait here.
        if (!*alive) co_return;
        auto loading = services.loadCatalog(family);
        DriverCatalog catalog = co_await std::move(loading);
        if (!*alive) co_return;
        // Normalising a default selection yields the first valid choice. It has to come before the
        // next statement, which moves the catalog and environment away.
        const OnlineDriverSelection selection =
            deps_.normalizer.normalize(catalog, environment, family, OnlineDriverSelection{});
        setState(state()
                     .copyWith({.environment = std::move(environment),
                                .catalog = std::move(catalog),
                                .phase = Phase::ready,
                                .selection = selection})
                     .withoutError()
                     .withoutResolution());
    } catch (...) {
        // The handler only keeps the text. An exception can also arrive after the controller has
        // gone, so the check below comes before state or bus is used.
        failure = errorText(std::current_exception());
    }
    if (!*alive) co_return;
    if (failure) {
        devLogError(QStringLiteral("Failed to load online driver catalog"), kLogTag, failure);
        setState(
            state()
                .copyWith({.phase = Phase::failure,
                           .errorMessage = QStringLiteral("Driver registry is unavailable: ") + *failure})
                .withoutResolution());
        // Published after the state change, so a subscriber that looks at the dialog already finds
        // the failure phase.
        deps_.bus.publish(std::make_shared<const OnlineDriverCatalogLoadFailedEvent>(family, *failure));
        co_return;
    }
    auto resolving = resolveCurrentSelection();
    co_await std::move(resolving);
}

// Asks the registry what to install for the selection now in the state. Without an environment or
// a complete selection it returns early and leaves the state as it is.
QCoro::Task<> OnlineDriverDialogNotifier::resolveCurrentSelection() {
    if (installInProgress()) co_return;
    const OnlineDriverDialogState& now = state();
    const std::optional<DriverResolutionSelection> selection =
        deps_.selectionMapper.tryBuild(now.catalog, now.environment, args_.family, now.selection);
    if (!now.environment || !selection) co_return;

    const std::shared_ptr<bool> alive = alive_;
    // Numbers this request so that a late reply can be recognised. If request 1 is still waiting
    // when the user changes the model, the change takes number 2; when 1 resumes, 1 differs from 2
    // and its result is dropped.
    const int request = ++resolutionRequests_;
    // A copy, because now refers to the controller's live state, which the next statement
    // replaces.
    const DriverEnvironment environment = *now.environment;
    setState(now.copyWith({.phase = Phase::resolving}).withoutError().withoutResolution());

    std::optional<QString> failure;
    try {
        auto resolving = deps_.services.resolve(environment, *selection);
        DriverResolution resolution = co_await std::move(resolving);
        // The flag is tested first: resolutionRequests_ is a member and may be read only while the
        // controller exists.
        if (!*alive || resolutionRequests_ != request) co_return;
        setState(
            state().copyWith({.resolution = std::move(resolution), .phase = Phase::ready}).withoutError());
        co_return;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // A failure of an overtaken request is dropped as well, or it would put an error beside a
    // newer selection.
    if (!*alive || resolutionRequests_ != request) co_return;
    devLogError(QStringLiteral("Failed to resolve online driver installation"), kLogTag, failure);
    // Returns to ready and not to failure, since the catalog is still loaded and another choice
    // may resolve.
    setState(state()
                 .copyWith({.phase = Phase::ready,
                            .errorMessage = QStringLiteral("Driver resolution failed: ") + *failure})
                 .withoutResolution());
}

// The shared path of the four setters below: normalise, store, resolve.
QCoro::Task<> OnlineDriverDialogNotifier::changeSelection(OnlineDriverSelection next) {
    if (installInProgress()) co_return;
    const OnlineDriverDialogState& now = state();
    const OnlineDriverSelection normalized =
        deps_.normalizer.normalize(now.catalog, now.environment, args_.family, next);
    // The new selection and the removal of the old resolution go into one state, so views do not
    // see the new choice beside the package of the previous one.
    setState(now.copyWith({.selection = normalized}).withoutResolution().withoutError());
    auto resolving = resolveCurrentSelection();
    co_await std::move(resolving);
}

QCoro::Task<> OnlineDriverDialogNotifier::selectCategory(int index) {
    // A model or option index has meaning only within its category, so both restart at 0. From
    // category 0, model 3, option 1, choosing category 2 asks for 2, 0, 0, which the normaliser
    // then checks.
    const OnlineDriverSelection next = state().selection.copyWith(index, 0, 0);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

QCoro::Task<> OnlineDriverDialogNotifier::selectModel(int index) {
    // nullopt keeps the category, while the driver option restarts at 0 because the options belong
    // to the model.
    const OnlineDriverSelection next = state().selection.copyWith(std::nullopt, index, 0);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

QCoro::Task<> OnlineDriverDialogNotifier::selectDriverOption(int index) {
    // Nothing depends on the driver option in this chain, so the category and model above it are
    // kept and no index is reset.
    const OnlineDriverSelection next = state().selection.copyWith(std::nullopt, std::nullopt, index);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

QCoro::Task<> OnlineDriverDialogNotifier::setRaspberryPiTwoLaneProfile(bool value) {
    // The three indexes stay, but the flag is part of the selection and so leads to a new
    // resolution.
    const OnlineDriverSelection next =
        state().selection.copyWith(std::nullopt, std::nullopt, std::nullopt, value);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

// Changes just what the dialog shows; the selection is untouched and nothing is resolved again.
void OnlineDriverDialogNotifier::toggleRaspberryPiAdvancedOptions() {
    if (state().isBusy()) return;
    setState(state().copyWith({.showRaspberryPiAdvancedOptions = !state().showRaspberryPiAdvancedOptions}));
}

void OnlineDriverDialogNotifier::appendLog(const DriverInstallerLogEntry& entry) {
    // Works on a copy and stores it through setState(), so that watchers are told of the new line.
    QList<DriverInstallerLogEntry> logs = state().installerLogs;
    int dropped = state().droppedInstallerLogLines;
    logs.append(entry);
    // Signed and often negative, which means there is still room. With the list exactly full, one
    // more line gives an excess of 1: the oldest line goes and the dropped count rises by 1.
    const qsizetype excess = logs.size() - OnlineDriverDialogState::kMaxInstallerLogLines;
    if (excess > 0) {
        logs.remove(0, excess);
        dropped += static_cast<int>(excess);
    }
    setState(state().copyWith({.installerLogs = std::move(logs), .droppedInstallerLogLines = dropped}));
}

DriverInstallerLogCallback OnlineDriverDialogNotifier::logAppender() {
    // Lines of an installer that outlives its dialog go nowhere.
    return [alive = alive_, this](const DriverInstallerLogEntry& entry) {
        // The flag is shared and outlives the controller, whereas this is a bare pointer, so the
        // flag has to be tested first.
        if (*alive) appendLog(entry);
    };
}

// Ends a failed attempt; the caller must have checked that the controller still exists.
void OnlineDriverDialogNotifier::failInstall(const QString& errorText) {
    devLogError(QStringLiteral("Failed to launch online driver installer"), kLogTag, errorText);
    appendLog(deps_.logMapper.installFailed(errorText));
    // The phase goes back to ready, which leaves the loaded catalog and the resolution in place
    // for another attempt.
    setState(state().copyWith({.phase = Phase::ready,
                               .errorMessage = QStringLiteral("Installer failed: ") + errorText,
                               .installerRunning = false,
                               .installerSucceeded = false}));
    // Comes last, so subscribers find the failure already in the log lines and the state.
    deps_.bus.publish(std::make_shared<const OnlineDriverInstallFailedEvent>(args_.family, errorText));
}

void OnlineDriverDialogNotifier::endCancelledInstall() {
    devLogInfo(QStringLiteral("Online driver installation cancelled before anything was installed"), kLogTag);
    appendLog(driverInstallerStdoutEntry(
        QStringLiteral("Installation cancelled: the driver package download was stopped and nothing was "
                       "installed.")));
    // Sets no error message: installerCancelled tells this ending apart from a failure, and
    // confirmInstall() cleared any older error at its start.
    setState(state().copyWith({.phase = Phase::ready,
                               .installerRunning = false,
                               .installerSucceeded = false,
                               .installerCancelled = true}));
    deps_.bus.publish(std::make_shared<const OnlineDriverInstallCancelledEvent>(args_.family));
}

// True from the creation of the token until the preparation ends. The demonstration creates no
// token, and a token already cancelled gives false, so a second press has no effect.
bool OnlineDriverDialogNotifier::canCancelInstall() const {
    return state().phase == Phase::preparing && download_ && !download_->isCancelled();
}

// Only signals the token. The state changes later, when confirmInstall() resumes from its wait and
// calls endCancelledInstall().
void OnlineDriverDialogNotifier::cancelInstall() {
    if (canCancelInstall()) download_->cancel();
}

// Reached both when a preparation ends and from the destructor; the flag makes a repeated call
// harmless.
void OnlineDriverDialogNotifier::stopInterruptingOnExit() {
    if (deps_.cleanup && interruptsOnExit_) deps_.cleanup->unregister(this);
    interruptsOnExit_ = false;
}

namespace {

// The window's close leaves the download as Cancel does and waits, within the registry's limit, for
// the preparation to end and its folder to go.
QCoro::Task<> interruptDownload(std::shared_ptr<CancelToken> cancel, std::shared_ptr<bool> preparing) {
    // Works on the two shared values alone, so it can finish even if the controller is destroyed
    // meanwhile.
    cancel->cancel();
    // At most 50 pauses of 10 ms, about half a second. If the preparation ends after 35 ms, the
    // loop stops after the fourth pause.
    for (int i = 0; i < 50 && *preparing; ++i) {
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(10);
        // Awaiting keeps the event loop turning, which the download needs to notice the
        // cancellation and clear the flag. A blocking sleep would hold up the very work being
        // waited for.
        co_await qCoro(pause).waitForTimeout();
    }
}

// What to do when root never ran the installer, with where the kept package is. Confirming again
// helps only where pkexec can ask for the password: without an agent one has to be started first,
// and without pkexec only the command by hand is left.
QString installByHandLine(const DriverInstallPlan& plan, DriverInstallerNotRunException::Reason reason) {
    // Used here for splitting the script path and escaping the arguments; nothing is launched from
    // it.
    ShellInstallerLaunchRequest request;
    request.scriptFile = plan.scriptFile;
    request.installerArguments = plan.installerArguments;
    QString first;
    // Each text ends in "run", so that it joins with "the installer by hand as root" below.
    switch (reason) {
        case DriverInstallerNotRunException::Reason::authenticationRefused:
            first = QStringLiteral("confirm again and authenticate as an administrator, or run");
            break;
        case DriverInstallerNotRunException::Reason::noAuthenticationAgent:
            first = QStringLiteral(
                "start a polkit authentication agent in this desktop session and confirm again, or run");
            break;
        case DriverInstallerNotRunException::Reason::pkexecUnavailable:
            first = QStringLiteral("run");
            break;
    }
    // Directory and script name are quoted as separate shell words, so a space in a path does not
    // split them. The "./" keeps a name starting with a dash from being read as an option of bash.
    // The arguments arrive already escaped, and the space before them is added only if there are
    // some.
    return QStringLiteral("Next step: ") + first + QStringLiteral(" the installer by hand as root (cd ") +
           shellSingleQuote(request.scriptDirectory()) + QStringLiteral(" && sudo bash ") +
           shellSingleQuote(QStringLiteral("./") + request.scriptName()) +
           (request.installerArguments.isEmpty() ? QString()
                                                 : u' ' + request.shellEscapedInstallerArguments()) +
           QStringLiteral("); the package stays in ") + plan.extractDirectory +
           QStringLiteral(" until this dialog closes.");
}

}  // namespace

// Runs one attempt to one of three endings: cancelled, failed or succeeded. Errors are collected
// in locals and dealt with after the try block, where the controller may already be gone.
QCoro::Task<> OnlineDriverDialogNotifier::confirmInstall() {
    if (!state().canConfirm()) co_return;
    const std::shared_ptr<bool> alive = alive_;
    const OnlineDriverFamily family = args_.family;
    OnlineDriverDialogServices& services = deps_.services;
    // Services, bus and family are taken as locals because they are still needed after the
    // controller has gone, when deps_ and args_ can no longer be read.
    EventBus& bus = deps_.bus;
    // A snapshot, so that the attempt installs what was confirmed even though the state changes
    // while it runs.
    const OnlineDriverDialogState start = state();
    // Relies on canConfirm() letting through only a state that has a resolution.
    const DriverResolution resolution = *start.resolution;
    const bool demo = start.environment && start.environment->developerDemo;
    // A package kept from the last attempt is not this attempt's.
    keptPackage_.reset();

    // Set before the first wait, so a second call already meets the preparing phase. The request
    // id goes up by one, for example from 2 to 3, which distinguishes this attempt from the
    // previous one.
    setState(start
                 .copyWith({.phase = Phase::preparing,
                            .installerLogs = QList<DriverInstallerLogEntry>{},
                            .installerRunning = true,
                            .installerSucceeded = false,
                            .installerCancelled = false,
                            .installDialogRequestId = start.installDialogRequestId + 1,
                            .droppedInstallerLogLines = 0})
                 // The last attempt's error would otherwise stay beside this attempt's outcome.
                 .withoutError());
    bus.publish(std::make_shared<const OnlineDriverInstallStartedEvent>(family));

    std::optional<QString> failure;
    std::unique_ptr<DriverInstallPlan> notRun;
    DriverInstallerNotRunException::Reason notRunReason{};
    // The user (or the window's close) left the download: the attempt is cancelled, not failed.
    bool cancelled = false;
    try {
        if (!demo) {
            appendLog(driverInstallerStdoutEntry(QStringLiteral("Downloading online driver package...")));
            const QMap<QString, QString> options =
                deps_.optionsMapper.map(start.environment, family, start.selection);
            // A new token for each attempt, since a cancelled one stays cancelled and would end
            // the next download at once.
            const std::shared_ptr<CancelToken> cancel = std::make_shared<CancelToken>();
            const std::shared_ptr<bool> preparing = preparing_;
            // From here on canCancelInstall() can return true and the destructor has something to
            // cancel.
            download_ = cancel;
            *preparing = true;
            if (deps_.cleanup) {
                // The window's close leaves the download as Cancel does and waits (within the
                // registry's limit) for its folder to go.
                deps_.cleanup->registerCallback(
                    [cancel, preparing] { return interruptDownload(cancel, preparing); }, this,
                    QStringLiteral("OnlineDriverDialogNotifier"), std::nullopt,
                    AppCleanupRegistry::Stage::interrupt);
                // Remembers that there is a registration to withdraw when the preparation ends or
                // the controller goes.
                interruptsOnExit_ = true;
            }
            std::optional<DriverInstallPlan> prepared;
            std::exception_ptr preparationFailure;
            try {
                auto preparing = services.prepare(resolution, options, cancel);
                // Owns the package's folders: they go when this attempt ends, unless kept below.
                prepared.emplace(co_await std::move(preparing));
                // Cancelled while unpacking: the download itself had already ended.
                if (cancel->isCancelled())
                    throw OnlineDriverPackageException(QStringLiteral("Driver package download cancelled."));
            } catch (...) {
                // Kept and not handled here, because the steps below have to run after success and
                // failure alike.
                preparationFailure = std::current_exception();
            }
            // The order matters: the package's folders go first and the flag clears afterwards.
            // interruptDownload() takes the cleared flag as the sign that the folder is gone, and
            // the other way round the application could exit with it still on disk.
            if (preparationFailure) prepared.reset();
            *preparing = false;
            // If the controller has gone, its destructor has already cancelled the token and
            // withdrawn the registration.
            if (*alive) {
                download_.reset();
                stopInterruptingOnExit();
            }
            if (preparationFailure) {
                // The token decides, not the type of the exception: whatever error a cancelled
                // download ends with counts as a cancellation.
                cancelled = cancel->isCancelled();
                std::rethrow_exception(preparationFailure);
            }
            DriverInstallPlan& plan = *prepared;
            // Nobody would see the installer's prompt or its outcome: no root installer is started.
            if (!*alive) co_return;
            for (const DriverInstallerLogEntry& line : deps_.logMapper.preparedPlan(plan)) appendLog(line);
            // Leaving the preparing phase is what makes Cancel unavailable once the installer is
            // about to start.
            setState(state().copyWith({.phase = Phase::installing}));
            const DriverInstallerLogCallback log = logAppender();
            try {
                // plan refers to prepared in this coroutine's frame, so it and log stay valid for
                // the whole run, as launch() requires.
                auto launching = services.launch(plan, log);
                co_await std::move(launching);
            } catch (const DriverInstallerNotRunException& e) {
                // Root never ran it: the package stays for an install by hand.
                notRun = std::make_unique<DriverInstallPlan>(std::move(plan));
                // Read before the exception is passed on, as the outer handler keeps nothing but
                // its text.
                notRunReason = e.reason();
                throw;
            }
        } else {
            const std::optional<DriverResolutionSelection> selection =
                deps_.selectionMapper.tryBuild(start.catalog, start.environment, family, start.selection);
            // Caught by the outer handler below, so an incomplete selection ends through
            // failInstall() like other errors.
            if (!selection) throw StateError(QStringLiteral("Driver selection is incomplete."));
            appendLog(driverInstallerStdoutEntry(
                QStringLiteral("Running developer-mode demo installer. No system files will be modified.")));
            // The demonstration downloads nothing and goes from preparing to installing without a
            // wait in between.
            setState(state().copyWith({.phase = Phase::installing}));
            const OnlineDriverDemoInstallRequest request{*start.environment, *selection};
            const DriverInstallerLogCallback log = logAppender();
            auto launching = services.launchDemo(request, log);
            co_await std::move(launching);
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Tested before failure, because the rethrown preparation error has filled failure as well;
    // the other order would report a cancellation as an error.
    if (cancelled) {
        // With the dialog gone, only the log and the bus are left to tell; no state may be
        // touched.
        if (!*alive) {
            devLogInfo(QStringLiteral("Online driver installation cancelled before anything was installed"),
                       kLogTag);
            bus.publish(std::make_shared<const OnlineDriverInstallCancelledEvent>(family));
            co_return;
        }
        endCancelledInstall();
        co_return;
    }
    if (failure) {
        if (!*alive) {
            devLogError(QStringLiteral("Failed to launch online driver installer"), kLogTag, failure);
            bus.publish(std::make_shared<const OnlineDriverInstallFailedEvent>(family, *failure));
            co_return;
        }
        failInstall(*failure);
        // Comes after failInstall(), so the advice follows the failure line in the log. The text
        // is built before notRun is moved into keptPackage_, which then keeps the folder on disk.
        if (notRun) {
            appendLog(driverInstallerStdoutEntry(installByHandLine(*notRun, notRunReason)));
            keptPackage_ = std::move(notRun);
        }
        co_return;
    }
    // The outcome of an installer that ran is reported even when its dialog is gone.
    bus.publish(std::make_shared<const OnlineDriverInstallSucceededEvent>(family, demo));
    // Checked after publishing, since what follows concerns the dialog alone.
    if (!*alive) co_return;
    if (demo) {
        // Nothing was installed: no reboot is asked for.
        appendLog(driverInstallerStdoutEntry(
            QStringLiteral("Developer-mode demonstration finished: no driver was installed and no reboot is "
                           "needed.")));
    } else {
        appendLog(driverInstallerStdoutEntry(QStringLiteral(
            "Installer completed successfully. Reboot the system to enable the camera driver.")));
    }
    // Set after the closing line was appended, so the success phase appears with the log complete.
    setState(
        state().copyWith({.phase = Phase::success, .installerRunning = false, .installerSucceeded = true}));
}

namespace {

// The container's use cases, read when first needed; all live for the run.
class ContainerOnlineDriverDialogServices final : public OnlineDriverDialogServices {
public:
    // Keeps a reference, so the container has to outlive these services.
    explicit ContainerOnlineDriverDialogServices(ProviderContainer& container) : c_(container) {}

    QCoro::Task<DriverEnvironment> environment(OnlineDriverFamily family) override {
        return c_.read(onlineDriverEnvironmentProvider, family).environment();
    }
    QCoro::Task<DriverCatalog> loadCatalog(OnlineDriverFamily family) override {
        return c_.read(loadDriverCatalogProvider)(family);
    }
    QCoro::Task<DriverResolution> resolve(DriverEnvironment environment,
                                          DriverResolutionSelection selection) override {
        return c_.read(resolveDriverInstallationProvider)(std::move(environment), std::move(selection));
    }
    QCoro::Task<DriverInstallPlan> prepare(DriverResolution resolution,
                                           QMap<QString, QString> installerOptions,
                                           std::shared_ptr<const CancelToken> cancel) override {
        // The caller keeps its own share of the token; this side receives it as const and can
        // watch it but not cancel it.
        return c_.read(prepareDriverInstallPackageProvider)(std::move(resolution),
                                                            std::move(installerOptions), std::move(cancel));
    }
    // Hands the task on without a frame of its own, so the plan has to be kept alive by whoever
    // awaits the result.
    QCoro::Task<> launch(const DriverInstallPlan& plan, DriverInstallerLogCallback log) override {
        return c_.read(launchOnlineDriverInstallerProvider)(plan, std::move(log));
    }
    QCoro::Task<> launchDemo(OnlineDriverDemoInstallRequest request,
                             DriverInstallerLogCallback log) override {
        // The launcher borrows the request; this frame keeps it until the run ends.
        auto launching = c_.read(launchOnlineDriverDemoInstallerProvider)(request, std::move(log));
        co_await std::move(launching);
    }

private:
    ProviderContainer& c_;
};

}  // namespace

// The explicit return type turns the private implementation into a pointer to the interface;
// without it the lambda's type would be that of the concrete class.
const Provider<OnlineDriverDialogServices> onlineDriverDialogServicesProvider{
    [](ProviderContainer& c) -> std::unique_ptr<OnlineDriverDialogServices> {
        return std::make_unique<ContainerOnlineDriverDialogServices>(c);
    },
    "onlineDriverDialogServicesProvider"};

const Provider<const OnlineDriverInstallLogMapper> onlineDriverInstallLogMapperProvider{
    [](ProviderContainer&) { return std::make_unique<const OnlineDriverInstallLogMapper>(); },
    "onlineDriverInstallLogMapperProvider"};

const AutoDisposeFamily<OnlineDriverDialogNotifier, OnlineDriverDialogArgs, OnlineDriverDialogArgsHash>
    onlineDriverDialogStateProvider{
        [](ProviderContainer& c, const OnlineDriverDialogArgs& args) {
            // The references in Dependencies are read from the container here, once per
            // controller. The cleanup registry goes in as a pointer because that dependency is
            // optional.
            auto notifier = std::make_unique<OnlineDriverDialogNotifier>(
                args, OnlineDriverDialogNotifier::Dependencies{
                          c.read(onlineDriverDialogServicesProvider),
                          c.read(onlineDriverSelectionNormalizerProvider),
                          c.read(driverResolutionSelectionMapperProvider),
                          c.read(onlineDriverInstallerOptionsMapperProvider),
                          c.read(onlineDriverInstallLogMapperProvider), c.read(eventBusProvider),
                          &c.read(appCleanupRegistryProvider)});
            // Only queues the load, so the controller can be returned to the container before its
            // first state change.
            notifier->build();
            return notifier;
        },
        "onlineDriverDialogStateProvider"};

}  // namespace zv
