/*
 * Reads a camera's name and the availability of its on-sensor profile by one of two routes, picked
 * by the alternative the reference holds. The local route checks the index against the current
 * scan, obtains a handle, reads name and flag through it and closes it before passing on an error.
 * The Bralix route needs no handle: it reads the system status, builds a camera context from it
 * and asks the profile repository with that. Both take the reference's fallback name when the
 * camera reports none.
 */
#include "features/simulation/grid/domain/usecases/resolve_simulation_camera_config_context_usecase.h"

#include <exception>
#include <utility>

#include "core/errors/app_errors.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/osp_profile/domain/repositories/osp_profile_repository.h"
#include "zantrisdk/zn_types.h"

namespace zv {

namespace {

const QString kConfigContextTag = QStringLiteral("ResolveSimulationCameraConfigContextUseCase");

}  // namespace

QCoro::Task<SimulationCameraConfigContext> ResolveSimulationCameraConfigContextUseCase::operator()(
    SimulationCameraConfigRef ref) {
    if (const auto* local = std::get_if<LocalSimulationCameraConfigRef>(&ref)) {
        auto resolving = resolveLocalCamera(*local);
        const SimulationCameraConfigContext context = co_await std::move(resolving);
        co_return context;
    }
    auto resolving = resolveBralix(std::get<BralixSimulationCameraConfigRef>(ref));
    const SimulationCameraConfigContext context = co_await std::move(resolving);
    co_return context;
}

QCoro::Task<SimulationCameraConfigContext> ResolveSimulationCameraConfigContextUseCase::resolveLocalCamera(
    LocalSimulationCameraConfigRef ref) {
    // Without a discovery function the list is empty, no index fits, and the call ends in the
    // StateError below.
    const QStringList discovered = discoveryStrings_ ? discoveryStrings_() : QStringList{};
    // The entry at the index must still be this camera: a changed scan would open another one.
    const bool indexNamesCamera =
        ref.localDeviceIndex >= 0 && ref.localDeviceIndex < discovered.size() &&
        QuorbelDiscoveredDevice::fromDiscoveryText(ref.localDeviceIndex, discovered.at(ref.localDeviceIndex))
                .devicePath == ref.devicePath;
    // With two scanned entries, index 2 fails the range test, and index 1 passes only if that
    // entry still yields the same device path. The bounds come first because `at` must not be
    // called out of range.
    if (!indexNamesCamera) {
        throw StateError(
            QStringLiteral("Local camera index is out of range. The device may have disconnected."));
    }
    auto init = gateway_.initDevice(ref.localDeviceIndex);
    const ZnCameraHandle handle = co_await std::move(init);
    // A negative answer is the SDK's error code, not a handle: there is nothing to close.
    if (!handle.isValid()) {
        throw PlainException(
            QStringLiteral("Failed to initialize camera device (code: %1)").arg(handle.value));
    }
    // Created only after the validity check, so the lease never holds an error code in place of a
    // handle.
    LocalCameraHandleLease lease(gateway_, handle, LocalCameraHandleLease::warningUnder(kConfigContextTag));
    // Closing has to be awaited, which a catch handler does not allow, so the failure waits here
    // until the handle is given back.
    std::exception_ptr failure;
    SimulationCameraConfigContext context;
    try {
        auto open = gateway_.openCamera(handle);
        co_await std::move(open);
        auto naming = gateway_.getDeviceName(handle);
        const QString reported = co_await std::move(naming);
        // Text made only of spaces counts as no name, but a usable name is kept untrimmed.
        context.deviceName = reported.trimmed().isEmpty() ? ref.fallbackDeviceName : reported;
        auto flagging = gateway_.getOSPProfileFlag(handle);
        const int flag = co_await std::move(flagging);
        context.supportsProfileConfig = true;
        // A value that names no flag counts as disabled.
        context.isOspProfileConfigAvailable =
            znFromValue<ZnOspProfileFlag>(flag) != ZnOspProfileFlag::disabled;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on success and on failure alike. Rethrowing first would skip this awaited close.
    auto closing = lease.close();
    co_await std::move(closing);
    if (failure) std::rethrow_exception(failure);
    co_return context;
}

QCoro::Task<SimulationCameraConfigContext> ResolveSimulationCameraConfigContextUseCase::resolveBralix(
    BralixSimulationCameraConfigRef ref) {
    auto reading = bralix_.getSystemStatus(ref.ipAddress, ref.port);
    const BralixSystemStatus status = co_await std::move(reading);
    // Only a truly empty name falls back here; unlike on the local route, one made of spaces is
    // kept.
    const QString deviceName = status.deviceName.isEmpty() ? ref.fallbackDeviceName : status.deviceName;

    OspProfileCameraContext camera;
    camera.id = ref.ipAddress;
    // The display name carries the address, while deviceKey is the name alone; both are built from
    // the fallback name when the status has none.
    camera.cameraDisplayName = deviceName + QStringLiteral(" (") + ref.ipAddress + QStringLiteral(")");
    camera.deviceKey = deviceName;
    // An uninitialised camera has no on-sensor profile to ask about.
    camera.supportsOsp = status.initialized;
    camera.kind = BralixOspProfileCameraContext{ref.ipAddress, ref.port, std::nullopt};
    auto flagging = ospProfiles_.getOspProfileFlag(camera);
    const ZnOspProfileFlag flag = co_await std::move(flagging);
    // Every flag other than disabled counts as available, as on the local route.
    co_return SimulationCameraConfigContext{deviceName, true, flag != ZnOspProfileFlag::disabled};
}

}  // namespace zv
