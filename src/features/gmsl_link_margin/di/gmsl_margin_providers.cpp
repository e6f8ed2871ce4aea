/*
 * Wires the tool's objects together and ties them to the application's exit. The datasource and
 * the handle resolver feed the repository, which feeds the single run, which feeds the batch
 * runner; the preparer and the resolver meet in one session store. GmslMarginBatchNotifierHost
 * builds the notifier on demand, connects it to these parts and lets it follow the discovered
 * devices. At exit the registered batch runner interrupts its batches first, then the host stops
 * the notifier and waits for the preparer to release the cameras.
 */
#include "features/gmsl_link_margin/di/gmsl_margin_providers.h"

#include "core/di/core_providers.h"
#include "core/di/watch_token.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "features/gmsl_link_margin/data/datasources/gmsl_margin_datasource.h"
#include "features/gmsl_link_margin/data/repositories/gmsl_margin_repository_impl.h"
#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "zantrisdk/zantrisdk.h"

namespace zv {

// The return type is written out because make_unique yields a pointer to the implementation, while
// the provider deals in the interface.
const Provider<GmslMarginDatasource> gmslMarginDatasourceProvider{
    [](ProviderContainer&) -> std::unique_ptr<GmslMarginDatasource> {
        return std::make_unique<GmslMarginDatasourceImpl>(ZantriSDK::instance());
    },
    "gmslMarginDatasourceProvider"};

// The resolver and the preparer must both read this provider: with separate stores, the resolver
// would not find the handles of cameras the preparer opened.
const Provider<GmslMarginSessionStore> gmslMarginSessionStoreProvider{
    [](ProviderContainer&) { return std::make_unique<GmslMarginSessionStore>(); },
    "gmslMarginSessionStoreProvider"};

const Provider<GmslMarginCameraHandleResolver> gmslMarginCameraHandleResolverProvider{
    [](ProviderContainer& c) -> std::unique_ptr<GmslMarginCameraHandleResolver> {
        return std::make_unique<GmslMarginSessionHandleResolver>(c.read(gmslMarginSessionStoreProvider));
    },
    "gmslMarginCameraHandleResolverProvider"};

const Provider<GmslMarginRepository> gmslMarginRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<GmslMarginRepository> {
        return std::make_unique<GmslMarginRepositoryImpl>(c.read(gmslMarginDatasourceProvider),
                                                          c.read(gmslMarginCameraHandleResolverProvider));
    },
    "gmslMarginRepositoryProvider"};

const Provider<RunGmslMarginUseCase> runGmslMarginUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<RunGmslMarginUseCase>(c.read(gmslMarginRepositoryProvider));
    },
    "runGmslMarginUseCaseProvider"};

namespace {

// How long the window's close waits for the tool's cameras to be closed and released.
constexpr int kGmslCloseLimitMs = 3000;

// The batch runner with its part in the exit clean-up, as the firmware batch has: the batches under
// way are left first, so that the cameras they test can be closed at once. The registration ends
// with it.
class RegisteredRunGmslMarginBatchUseCase final : public RunGmslMarginBatchUseCase {
public:
    RegisteredRunGmslMarginBatchUseCase(const RunGmslMarginUseCase& runSingle, AppCleanupRegistry& registry)
        : RunGmslMarginBatchUseCase(runSingle), registry_(registry) {
        const RunGmslMarginBatchUseCase* runner = this;
        // Registered under this object's address, which the destructor uses to take it out again.
        // The captured raw pointer is valid for just that long.
        registry_.registerCallback(
            [runner] {
                runner->interruptForExit();
                // This coroutine never suspends, so the registry gets a task that is already
                // finished. It captures nothing, so the temporary lambda may go away.
                return []() -> QCoro::Task<> { co_return; }();
            },
            this, QStringLiteral("RunGmslMarginBatchUseCase"), std::nullopt,
            AppCleanupRegistry::Stage::interrupt);
    }
    // Runs before the base class is destroyed, so the registry cannot call into a half-destroyed
    // runner.
    ~RegisteredRunGmslMarginBatchUseCase() override { registry_.unregister(this); }
    // A copy would have an address that was never registered, so the exit clean-up would not reach
    // it.
    RegisteredRunGmslMarginBatchUseCase(const RegisteredRunGmslMarginBatchUseCase&) = delete;
    RegisteredRunGmslMarginBatchUseCase& operator=(const RegisteredRunGmslMarginBatchUseCase&) = delete;

private:
    AppCleanupRegistry& registry_;
};

}  // namespace

const Provider<RunGmslMarginBatchUseCase> runGmslMarginBatchUseCaseProvider{
    [](ProviderContainer& c) -> std::unique_ptr<RunGmslMarginBatchUseCase> {
        // The container ends it as the registered runner it made.
        return std::make_unique<RegisteredRunGmslMarginBatchUseCase>(c.read(runGmslMarginUseCaseProvider),
                                                                     c.read(appCleanupRegistryProvider));
    },
    "runGmslMarginBatchUseCaseProvider"};

const Provider<GmslMarginLocalCameraPreparer> gmslMarginLocalCameraPreparerProvider{
    [](ProviderContainer& c) {
        return std::make_unique<GmslMarginLocalCameraPreparer>(c.read(quorbelDeviceDatasourceProvider),
                                                               c.read(gmslMarginSessionStoreProvider));
    },
    "gmslMarginLocalCameraPreparerProvider"};

// Held by the container and not by the tool's instance, so the mode outlasts a tool that is closed
// and made again.
const Provider<GmslMarginDeveloperModeNotifier> gmslMarginDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<GmslMarginDeveloperModeNotifier>(); },
    "gmslMarginDeveloperModeProvider"};

const Provider<GmslMarginFirmwareBatchCamerasNotifier> gmslMarginFirmwareBatchCamerasProvider{
    [](ProviderContainer&) { return std::make_unique<GmslMarginFirmwareBatchCamerasNotifier>(); },
    "gmslMarginFirmwareBatchCamerasProvider"};

const Provider<GmslMarginBatchNotifierHost> gmslMarginBatchNotifierProvider{
    [](ProviderContainer& c) { return std::make_unique<GmslMarginBatchNotifierHost>(c); },
    "gmslMarginBatchNotifierProvider"};

// One life of the tool. keepAlive points back at the Instance that holds it, so while it is set
// the destructor cannot run, whoever else lets go.
struct GmslMarginBatchNotifierHost::Instance {
    std::unique_ptr<GmslMarginBatchNotifier> notifier = std::make_unique<GmslMarginBatchNotifier>();
    // Keeps the 2-second discovery polling running while the tool lives.
    WatchToken discoveryWatch;
    // shared: set while a batch runs, so that the tool survives its last screen.
    std::shared_ptr<Instance> keepAlive;

    // After releaseForExit this repeats both steps on the same notifier, so dispose() has to
    // accept a second call.
    ~Instance() {
        discoveryWatch.reset();
        notifier->dispose();
    }
};

GmslMarginBatchNotifierHost::GmslMarginBatchNotifierHost(ProviderContainer& container)
    : container_(container) {
    container_.read(appCleanupRegistryProvider)
        .registerCallback([this] { return releaseForExit(this); }, this,
                          QStringLiteral("GmslMarginBatchNotifierHost"), kGmslCloseLimitMs);
}

// Looks the registry up again, so the container must still be able to provide it when the host
// ends.
GmslMarginBatchNotifierHost::~GmslMarginBatchNotifierHost() {
    container_.read(appCleanupRegistryProvider).unregister(this);
}

// Everything up to the co_await runs within the call itself, and host is not touched after it. The
// exists() check also keeps read() from creating a preparer during the exit only to have it
// release nothing.
QCoro::Task<> GmslMarginBatchNotifierHost::releaseForExit(GmslMarginBatchNotifierHost* host) {
    // No preparer, no camera was ever opened.
    if (!host->container_.exists(gmslMarginLocalCameraPreparerProvider)) co_return;
    GmslMarginLocalCameraPreparer& preparer = host->container_.read(gmslMarginLocalCameraPreparerProvider);
    // Started first: it takes every camera, also those being opened, before the tool's own release
    // at its disposal would take them without being waited for here.
    QCoro::Task<> releasing = preparer.releaseAll();
    if (const std::shared_ptr<Instance> instance = host->latest_.lock()) {
        // A device list applied after this (the main camera let go at the exit) would open cameras again.
        instance->discoveryWatch.reset();
        // Done by hand because a screen or a running batch may still hold the instance, which
        // would put off its destructor.
        instance->notifier->dispose();
    }
    co_await std::move(releasing);
}

std::shared_ptr<GmslMarginBatchNotifier> GmslMarginBatchNotifierHost::watch() {
    std::shared_ptr<Instance> instance = live_.watch([this] { return create(); });
    // The handle points at the notifier but shares ownership of the whole Instance, so the
    // discovery watch lives as long as the handle does.
    return std::shared_ptr<GmslMarginBatchNotifier>(instance, instance->notifier.get());
}

std::shared_ptr<GmslMarginBatchNotifierHost::Instance> GmslMarginBatchNotifierHost::create() {
    auto instance = std::make_shared<Instance>();
    // The batch callbacks get a weak pointer: they are stored in the notifier, which the instance
    // owns, and a strong one would close a cycle that never ends.
    std::weak_ptr<Instance> weak = instance;
    latest_ = instance;
    GmslMarginBatchNotifier* notifier = instance->notifier.get();
    // Borrowed: they live for the run, longer than any instance of the tool.
    auto& devices = container_.read(quorbelDiscoveredDeviceListProvider);
    auto* developer = &container_.read(gmslMarginDeveloperModeProvider);
    auto* camera = &container_.read(cameraInformationNotifierProvider);
    auto* flashing = &container_.read(gmslMarginFirmwareBatchCamerasProvider);

    GmslMarginBatchDependencies deps;
    deps.clearMainCameraSelection = [camera]() { return camera->clearSelection(); };
    deps.eventBus = &container_.read(eventBusProvider);
    deps.onBatchStarted = keepAliveWhileBusy(weak);
    deps.onBatchFinished = releaseKeepAlive(weak);
    // From this read on, releaseForExit finds a preparer and does its work.
    deps.preparer = &container_.read(gmslMarginLocalCameraPreparerProvider);
    // The state is read at the call, not copied in now, so a switch of developer mode after this
    // point is seen.
    deps.readDeveloperMode = [developer] { return developer->state(); };
    deps.readMainCameraState = [camera] { return camera->state(); };
    deps.runBatchUseCase = &container_.read(runGmslMarginBatchUseCaseProvider);
    deps.readFirmwareBatchDevicePaths = [flashing] { return flashing->state(); };
    // deps is moved from here and must not be used afterwards. The notifier has its dependencies
    // before it is built, and follows the devices last, once the polling is being watched.
    notifier->configure(std::move(deps));
    notifier->build();

    instance->discoveryWatch = devices.watch();
    notifier->followDevices(devices, {camera, flashing}, developer);
    return instance;
}

}  // namespace zv
