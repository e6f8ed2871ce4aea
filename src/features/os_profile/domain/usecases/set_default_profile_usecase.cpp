/*
 * Has the repository change a camera's default profile, then publishes the collection it returns;
 * an exception becomes a failure event for the same device.
 */
#include "features/os_profile/domain/usecases/set_default_profile_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/usecases/profile_usecase_events.h"

namespace zv {

namespace {

QCoro::Task<void> runSetDefaultProfile(ProfileRepository* repository, EventBus* bus, QString deviceKey,
                                       qint64 index) {
    try {
        auto change = repository->setDefaultProfile(deviceKey, index);
        ProfileCollection collection = co_await std::move(change);
        bus->publish(std::make_shared<DefaultProfileChangedEvent>(deviceKey, index, std::move(collection)));
    } catch (...) {
        publishProfileFailure(*bus, deviceKey, QStringLiteral("set default profile"),
                              std::current_exception());
    }
}

}  // namespace

QCoro::Task<void> SetDefaultProfileUseCase::call(QString deviceKey, qint64 index) {
    // The coroutine owns its key and holds no pointer to this object, so only the repository and
    // the bus must live until it ends.
    return runSetDefaultProfile(&repository_, &bus_, std::move(deviceKey), index);
}

}  // namespace zv
