/*
 * Removes one profile through the repository and publishes the collection that comes back, with
 * the default it now names, or a failure event. Exceptions end in the coroutine's handler, so the
 * awaiting caller learns the outcome from the bus only.
 */
#include "features/os_profile/domain/usecases/delete_profile_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/usecases/profile_usecase_events.h"

namespace zv {

namespace {

QCoro::Task<void> runDeleteProfile(ProfileRepository* repository, EventBus* bus, QString deviceKey,
                                   qint64 index) {
    try {
        auto remove = repository->deleteProfile(deviceKey, index);
        ProfileCollection collection = co_await std::move(remove);
        // Copied out first, so the index passed to the event does not depend on a collection that
        // is being moved from.
        const qint64 newDefault = collection.defaultProfileIndex;
        bus->publish(
            std::make_shared<DefaultProfileChangedEvent>(deviceKey, newDefault, std::move(collection)));
    } catch (...) {
        publishProfileFailure(*bus, deviceKey, QStringLiteral("delete profile"), std::current_exception());
    }
}

}  // namespace

QCoro::Task<void> DeleteProfileUseCase::call(QString deviceKey, qint64 index) {
    return runDeleteProfile(&repository_, &bus_, std::move(deviceKey), index);
}

}  // namespace zv
