/*
 * Prepares a camera for a simulation slot and hands its open handle to the caller.
 * prepareForSimulation obtains the handle, puts it under a lease, opens the camera and lets
 * prepare gather name, interface type, formats and the format to select. On success the lease lets
 * go and the caller must later call releaseSimulationHandle; on failure the lease ends the handle
 * before the error goes on.
 */
#include "features/local_camera/data/repositories/local_camera_simulation_repository_impl.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"

namespace zv {

namespace {
const QString kSimulationRepoTag = QStringLiteral("LocalCameraSimulationRepo");

void logFailure(const QString& message, const std::exception_ptr& e) {
    devLogError(message, kSimulationRepoTag, errorText(e));
}
}  // namespace

LocalCameraSimulationRepositoryImpl::LocalCameraSimulationRepositoryImpl(
    QuorbelDeviceDatasource& gateway, LocalCameraStreamPreferenceRepository& preferences,
    MainCameraFunction mainCamera, LocalCameraFormatSelector selector)
    : gateway_(gateway), preferences_(preferences), mainCamera_(std::move(mainCamera)), selector_(selector) {}

QCoro::Task<LocalCameraSimulationPreparation> LocalCameraSimulationRepositoryImpl::prepareForSimulation(
    const LocalCamera& camera, int discoveryIndex) {
    // Copied before the first wait: the caller's camera need not outlive the call.
    const QString name = camera.name();              // NOLINT(performance-unnecessary-copy-initialization)
    const QString devicePath = camera.devicePath();  // NOLINT(performance-unnecessary-copy-initialization)
    // Stays outside the try block: if this throws there is no handle yet, so there is nothing to
    // end.
    const ZnCameraHandle handle = co_await gateway_.initDevice(discoveryIndex);
    LocalCameraHandleLease lease(gateway_, handle, LocalCameraHandleLease::warningUnder(kSimulationRepoTag));
    // C++ does not allow co_await inside a catch block, so the error is kept here and the handle
    // is ended after the block.
    std::exception_ptr failure;
    try {
        co_await gateway_.openCamera(handle);
        auto prepared = co_await prepare(name, devicePath, handle);
        // From here on the handle is the caller's, who ends it with releaseSimulationHandle.
        lease.forget();
        co_return LocalCameraSimulationPreparation{std::move(prepared), handle};
    } catch (...) {
        failure = std::current_exception();
    }
    // A failing ending step is logged by the lease and not thrown, so the caller still receives
    // the error that stopped the preparation.
    auto closing = lease.close();
    co_await std::move(closing);
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> LocalCameraSimulationRepositoryImpl::prepare(
    QString fallbackName, QString devicePath, ZnCameraHandle handle) {
    QString name = co_await gateway_.getDeviceName(handle);
    if (name.trimmed().isEmpty()) name = fallbackName;
    const ZnCameraInterfaceType interfaceType =
        znCameraInterfaceTypeFromString(co_await gateway_.getDeviceInterfaceType(handle));
    const QList<LocalCameraFormatEntity> formats = co_await loadLocalCameraFormats(gateway_, handle);

    // A slot shows the main camera in the main preview's format.
    std::optional<int> selected;
    // Both an unset function and a null result mean that there is no main camera.
    const auto main = mainCamera_ ? mainCamera_() : nullptr;
    // The device paths must be equal and the main camera must have a selected format. If it runs
    // this device with index 4, the slot gets 4 too; otherwise the selector chooses from the list
    // and the stored preference, which is loaded only in that case.
    if (main && main->devicePath() == devicePath && main->selectedFormatIndex()) {
        selected = main->selectedFormatIndex();
    } else {
        selected = selector_.selectInitialFormatIndex(formats, co_await preferences_.load());
    }

    // Captures nothing, so it stays valid even if it is called after this coroutine has ended.
    std::function<void(const QString&, const std::exception_ptr&)> onFailure =
        [](const QString& label, const std::exception_ptr& e) {
            logFailure(
                QStringLiteral("Failed to load simulation camera ") + label + QStringLiteral(" metadata"), e);
        };
    auto build = buildPreparedLocalCamera(gateway_, handle, name, devicePath, interfaceType, formats,
                                          selected, std::move(onFailure));
    auto camera = co_await std::move(build);
    // No camera means that the interface type is not supported. The throw lands in
    // prepareForSimulation, which then ends the handle.
    if (!camera) {
        throw UnsupportedError(QStringLiteral("Unsupported local camera interface type: ") +
                               znDebugText(interfaceType));
    }
    co_return camera;
}

// Makes a new lease, because the one from prepareForSimulation has already let go. A handle that
// is not valid gives an empty lease, whose close completes without calling the gateway. Failed
// steps are logged as warnings and do not reach the caller.
QCoro::Task<> LocalCameraSimulationRepositoryImpl::releaseSimulationHandle(ZnCameraHandle handle) {
    LocalCameraHandleLease lease(gateway_, handle, LocalCameraHandleLease::warningUnder(kSimulationRepoTag));
    auto closing = lease.close();
    co_await std::move(closing);
}

}  // namespace zv
