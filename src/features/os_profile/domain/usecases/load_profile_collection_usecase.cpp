/*
 * Loads a camera's profile collection and hands it out in two ways: as an event on the bus, or as
 * the awaited value with events optional. Both public methods share one coroutine, which turns a
 * failure into an empty result instead of letting it escape.
 */
#include "features/os_profile/domain/usecases/load_profile_collection_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/usecases/profile_usecase_events.h"

namespace zv {

namespace {

QCoro::Task<std::optional<ProfileCollection>> runLoadCollection(ProfileRepository* repository, EventBus* bus,
                                                                QString deviceKey, bool emitEvents) {
    try {
        auto load = repository->loadProfileCollection(deviceKey);
        ProfileCollection collection = co_await std::move(load);
        // The event gets a copy, because the same collection is returned on the next line.
        if (emitEvents) bus->publish(std::make_shared<ProfileCollectionLoadedEvent>(deviceKey, collection));
        co_return collection;
    } catch (...) {
        // Without events the failure's details are dropped, and the caller sees only the empty
        // result.
        if (emitEvents) {
            publishProfileFailure(*bus, deviceKey, QStringLiteral("load profile collection"),
                                  std::current_exception());
        }
    }
    co_return std::nullopt;
}

}  // namespace

LoadProfileCollectionUseCase::LoadProfileCollectionUseCase(ProfileRepository& repository, EventBus& bus)
    : repository_(repository), bus_(bus) {}

QCoro::Task<void> LoadProfileCollectionUseCase::call(QString deviceKey) {
    // Events are always on here, since the returned collection is discarded and the bus is the
    // only way to learn the outcome.
    auto load = runLoadCollection(&repository_, &bus_, std::move(deviceKey), true);
    co_await std::move(load);
}

QCoro::Task<std::optional<ProfileCollection>> LoadProfileCollectionUseCase::loadCollection(QString deviceKey,
                                                                                           bool emitEvents) {
    return runLoadCollection(&repository_, &bus_, std::move(deviceKey), emitEvents);
}

}  // namespace zv
