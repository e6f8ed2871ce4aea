#include "features/camera_driver/presentation/providers/online_driver_dialog_notifier.h"

#include <exception>
#include <optional>

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/events/online_camera_driver_events.h"
#include "features/camera_driver/domain/mappers/online_driver_install_log_mapper.h"
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"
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

OnlineDriverDialogNotifier::OnlineDriverDialogNotifier(OnlineDriverDialogArgs args, Dependencies dependencies)
    : StateNotifier<OnlineDriverDialogState>(OnlineDriverDialogState::initial(args.family)),
      args_(std::move(args)),
      deps_(dependencies) {}

OnlineDriverDialogNotifier::~OnlineDriverDialogNotifier() { *alive_ = false; }

void OnlineDriverDialogNotifier::build() {
    QTimer::singleShot(0, this, [this] { load(); });
}

bool OnlineDriverDialogNotifier::installInProgress() const {
    return state().phase == Phase::preparing || state().phase == Phase::installing;
}

QCoro::Task<> OnlineDriverDialogNotifier::load() {
    if (installInProgress()) co_return;
    const std::shared_ptr<bool> alive = alive_;
    const OnlineDriverFamily family = args_.family;
    OnlineDriverDialogServices& services = deps_.services;
    setState(OnlineDriverDialogState::initial(family));

    std::optional<QString> failure;
    try {
        auto probing = services.environment(family);
        DriverEnvironment environment = co_await std::move(probing);
        if (!*alive) co_return;
        auto loading = services.loadCatalog(family);
        DriverCatalog catalog = co_await std::move(loading);
        if (!*alive) co_return;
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
        deps_.bus.publish(std::make_shared<const OnlineDriverCatalogLoadFailedEvent>(family, *failure));
        co_return;
    }
    auto resolving = resolveCurrentSelection();
    co_await std::move(resolving);
}

QCoro::Task<> OnlineDriverDialogNotifier::resolveCurrentSelection() {
    if (installInProgress()) co_return;
    const OnlineDriverDialogState& now = state();
    const std::optional<DriverResolutionSelection> selection =
        deps_.selectionMapper.tryBuild(now.catalog, now.environment, args_.family, now.selection);
    if (!now.environment || !selection) co_return;

    const std::shared_ptr<bool> alive = alive_;
    const int request = ++resolutionRequests_;
    const DriverEnvironment environment = *now.environment;
    setState(now.copyWith({.phase = Phase::resolving}).withoutError().withoutResolution());

    std::optional<QString> failure;
    try {
        auto resolving = deps_.services.resolve(environment, *selection);
        DriverResolution resolution = co_await std::move(resolving);
        if (!*alive || resolutionRequests_ != request) co_return;
        setState(
            state().copyWith({.resolution = std::move(resolution), .phase = Phase::ready}).withoutError());
        co_return;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!*alive || resolutionRequests_ != request) co_return;
    devLogError(QStringLiteral("Failed to resolve online driver installation"), kLogTag, failure);
    setState(state()
                 .copyWith({.phase = Phase::ready,
                            .errorMessage = QStringLiteral("Driver resolution failed: ") + *failure})
                 .withoutResolution());
}

QCoro::Task<> OnlineDriverDialogNotifier::changeSelection(OnlineDriverSelection next) {
    if (installInProgress()) co_return;
    const OnlineDriverDialogState& now = state();
    const OnlineDriverSelection normalized =
        deps_.normalizer.normalize(now.catalog, now.environment, args_.family, next);
    setState(now.copyWith({.selection = normalized}).withoutResolution().withoutError());
    auto resolving = resolveCurrentSelection();
    co_await std::move(resolving);
}

QCoro::Task<> OnlineDriverDialogNotifier::selectCategory(int index) {
    const OnlineDriverSelection next = state().selection.copyWith(index, 0, 0);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

QCoro::Task<> OnlineDriverDialogNotifier::selectModel(int index) {
    const OnlineDriverSelection next = state().selection.copyWith(std::nullopt, index, 0);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

QCoro::Task<> OnlineDriverDialogNotifier::selectDriverOption(int index) {
    const OnlineDriverSelection next = state().selection.copyWith(std::nullopt, std::nullopt, index);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

QCoro::Task<> OnlineDriverDialogNotifier::setRaspberryPiTwoLaneProfile(bool value) {
    const OnlineDriverSelection next =
        state().selection.copyWith(std::nullopt, std::nullopt, std::nullopt, value);
    auto changing = changeSelection(next);
    co_await std::move(changing);
}

void OnlineDriverDialogNotifier::toggleRaspberryPiAdvancedOptions() {
    if (state().isBusy()) return;
    setState(state().copyWith({.showRaspberryPiAdvancedOptions = !state().showRaspberryPiAdvancedOptions}));
}

void OnlineDriverDialogNotifier::appendLog(const DriverInstallerLogEntry& entry) {
    QList<DriverInstallerLogEntry> logs = state().installerLogs;
    int dropped = state().droppedInstallerLogLines;
    logs.append(entry);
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
        if (*alive) appendLog(entry);
    };
}

void OnlineDriverDialogNotifier::failInstall(const QString& errorText) {
    devLogError(QStringLiteral("Failed to launch online driver installer"), kLogTag, errorText);
    appendLog(deps_.logMapper.installFailed(errorText));
    setState(state().copyWith({.phase = Phase::ready,
                               .errorMessage = QStringLiteral("Installer failed: ") + errorText,
                               .installerRunning = false,
                               .installerSucceeded = false}));
    deps_.bus.publish(std::make_shared<const OnlineDriverInstallFailedEvent>(args_.family, errorText));
}

QCoro::Task<> OnlineDriverDialogNotifier::confirmInstall() {
    if (!state().canConfirm()) co_return;
    const std::shared_ptr<bool> alive = alive_;
    const OnlineDriverFamily family = args_.family;
    OnlineDriverDialogServices& services = deps_.services;
    EventBus& bus = deps_.bus;
    const OnlineDriverDialogState start = state();
    const DriverResolution resolution = *start.resolution;
    const bool demo = start.environment && start.environment->developerDemo;

    setState(start
                 .copyWith({.phase = Phase::preparing,
                            .installerLogs = QList<DriverInstallerLogEntry>{},
                            .installerRunning = true,
                            .installerSucceeded = false,
                            .installDialogRequestId = start.installDialogRequestId + 1,
                            .droppedInstallerLogLines = 0})
                 // The last attempt's error would otherwise stay beside this attempt's outcome.
                 .withoutError());
    bus.publish(std::make_shared<const OnlineDriverInstallStartedEvent>(family));

    std::optional<QString> failure;
    try {
        if (!demo) {
            appendLog(driverInstallerStdoutEntry(QStringLiteral("Downloading online driver package...")));
            const QMap<QString, QString> options =
                deps_.optionsMapper.map(start.environment, family, start.selection);
            auto preparing = services.prepare(resolution, options);
            // Owns the package's folders: they go when this attempt ends, however it ends.
            const DriverInstallPlan plan = co_await std::move(preparing);
            // Nobody would see the installer's prompt or its outcome: no root installer is started.
            if (!*alive) co_return;
            for (const DriverInstallerLogEntry& line : deps_.logMapper.preparedPlan(plan)) appendLog(line);
            setState(state().copyWith({.phase = Phase::installing}));
            const DriverInstallerLogCallback log = logAppender();
            auto launching = services.launch(plan, log);
            co_await std::move(launching);
        } else {
            const std::optional<DriverResolutionSelection> selection =
                deps_.selectionMapper.tryBuild(start.catalog, start.environment, family, start.selection);
            if (!selection) throw StateError(QStringLiteral("Driver selection is incomplete."));
            appendLog(driverInstallerStdoutEntry(
                QStringLiteral("Running developer-mode demo installer. No system files will be modified.")));
            setState(state().copyWith({.phase = Phase::installing}));
            const OnlineDriverDemoInstallRequest request{*start.environment, *selection};
            const DriverInstallerLogCallback log = logAppender();
            auto launching = services.launchDemo(request, log);
            co_await std::move(launching);
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure) {
        if (!*alive) {
            devLogError(QStringLiteral("Failed to launch online driver installer"), kLogTag, failure);
            bus.publish(std::make_shared<const OnlineDriverInstallFailedEvent>(family, *failure));
            co_return;
        }
        failInstall(*failure);
        co_return;
    }
    // The outcome of an installer that ran is reported even when its dialog is gone.
    bus.publish(std::make_shared<const OnlineDriverInstallSucceededEvent>(family, demo));
    if (!*alive) co_return;
    appendLog(driverInstallerStdoutEntry(
        QStringLiteral("Installer completed successfully. Reboot the system to enable the camera driver.")));
    if (demo)
        appendLog(driverInstallerStdoutEntry(
            QStringLiteral("Developer-mode demonstration: no driver was installed.")));
    setState(
        state().copyWith({.phase = Phase::success, .installerRunning = false, .installerSucceeded = true}));
}

namespace {

// The container's use cases, read when first needed; all live for the run.
class ContainerOnlineDriverDialogServices final : public OnlineDriverDialogServices {
public:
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
                                           QMap<QString, QString> installerOptions) override {
        return c_.read(prepareDriverInstallPackageProvider)(std::move(resolution),
                                                            std::move(installerOptions));
    }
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
            auto notifier = std::make_unique<OnlineDriverDialogNotifier>(
                args, OnlineDriverDialogNotifier::Dependencies{
                          c.read(onlineDriverDialogServicesProvider),
                          c.read(onlineDriverSelectionNormalizerProvider),
                          c.read(driverResolutionSelectionMapperProvider),
                          c.read(onlineDriverInstallerOptionsMapperProvider),
                          c.read(onlineDriverInstallLogMapperProvider), c.read(eventBusProvider)});
            notifier->build();
            return notifier;
        },
        "onlineDriverDialogStateProvider"};

}  // namespace zv
