/*
 * Runs a camera scan through the repository, with or without a callback per camera, and lets a
 * caller end running scans early.
 */
#include "features/bralix/domain/usecases/discover_bralix_devices_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

QCoro::Task<QList<BralixEntity>> BralixRepository::discoverDevices(
    // NOLINTNEXTLINE(performance-unnecessary-value-param): by value as overrides keep it
    std::function<void(const BralixEntity&)> /*onFound: not told*/) {
    return discoverDevices();
}

DiscoverBralixDevicesUseCase::DiscoverBralixDevicesUseCase(BralixRepository& repository)
    : repository_(repository) {}

QCoro::Task<QList<BralixEntity>> DiscoverBralixDevicesUseCase::operator()(
    std::function<void(const BralixEntity&)> onFound) const {
    // The member is read before the co_await and none is read after it, so a waiting scan no
    // longer needs this object.
    BralixRepository* const repository = &repository_;
    // An empty callback selects the plain overload, so the repository isn't handed one it can't
    // call.
    auto scan = onFound ? repository->discoverDevices(std::move(onFound)) : repository->discoverDevices();
    QList<BralixEntity> found = co_await std::move(scan);
    co_return found;
}

void DiscoverBralixDevicesUseCase::endScans() const { repository_.endDiscoveries(); }

}  // namespace zv
