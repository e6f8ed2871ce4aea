/*
 * Stores a new profile under a generated name, makes it the camera's default and publishes the
 * changed default, or the failure of either step, on the bus. The work runs in a free coroutine
 * that gets only the count, so the caller's collection is not needed after the call.
 */
#include "features/os_profile/domain/usecases/add_profile_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/usecases/profile_usecase_events.h"

namespace zv {

namespace {

QCoro::Task<void> runAddProfile(ProfileRepository* repository, EventBus* bus, QString deviceKey,
                                qint64 shownCount) {
    try {
        const QString name = QStringLiteral("Profile_") + QString::number(shownCount + 1);
        auto add = repository->addProfile(deviceKey, name);
        co_await std::move(add);
        // The old count is the new profile's index: with 3 shown, "Profile_4" is added and index 3
        // becomes the default. This holds only while the store has as many profiles as the caller
        // shows.
        auto makeDefault = repository->setDefaultProfile(deviceKey, shownCount);
        ProfileCollection collection = co_await std::move(makeDefault);
        bus->publish(
            std::make_shared<DefaultProfileChangedEvent>(deviceKey, shownCount, std::move(collection)));
    } catch (...) {
        publishProfileFailure(*bus, deviceKey, QStringLiteral("add profile"), std::current_exception());
    }
}

}  // namespace

QCoro::Task<void> AddProfileUseCase::call(QString deviceKey, const ProfileCollection& shown) {
    return runAddProfile(&repository_, &bus_, std::move(deviceKey), shown.profiles.size());
}

}  // namespace zv
