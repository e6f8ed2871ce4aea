#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"

#include "features/local_camera/domain/services/local_camera_main_session_store.h"

namespace zv {

void MultiFirmwareSessionStore::set(MultiFirmwareSessionBundle bundle) {
    for (auto& stored : bundles_) {
        if (stored.devicePath() == bundle.devicePath()) {
            stored = std::move(bundle);
            return;
        }
    }
    bundles_.append(std::move(bundle));
}

std::optional<MultiFirmwareSessionBundle> MultiFirmwareSessionStore::get(const QString& devicePath) const {
    for (const auto& stored : bundles_) {
        if (stored.devicePath() == devicePath) return stored;
    }
    return std::nullopt;
}

std::optional<MultiFirmwareSessionBundle> MultiFirmwareSessionStore::take(const QString& devicePath) {
    for (qsizetype i = 0; i < bundles_.size(); ++i) {
        if (bundles_[i].devicePath() == devicePath) return bundles_.takeAt(i);
    }
    return std::nullopt;
}

std::optional<ZnCameraHandle> MultiFirmwareSessionStore::getHandle(const QString& devicePath) const {
    const auto bundle = get(devicePath);
    if (!bundle) return std::nullopt;
    return bundle->session.handle;
}

std::optional<ZnCameraHandle> CompositeFirmwareCameraHandleResolver::getActiveHandle(
    const QString& devicePath) const {
    for (const auto& resolver : resolvers_) {
        if (auto handle = resolver->getActiveHandle(devicePath)) return handle;
    }
    return std::nullopt;
}

bool MainSessionMultiFirmwareCameraAvailabilityGuard::isOwnedByMainSession(const QString& devicePath) const {
    const auto& main = store_->mainLocalSession;
    return main && main->session().descriptor.devicePath == devicePath;
}

std::optional<FirmwareLocalCameraContext>
MainSessionMultiFirmwareCameraAvailabilityGuard::mainSessionCameraContext(const QString& devicePath) const {
    if (!isOwnedByMainSession(devicePath)) return std::nullopt;
    return FirmwareLocalCameraContext::fromPreparedCamera(store_->mainLocalSession->camera());
}

}  // namespace zv
