/*
 * Stores a renamed copy of a profile through the repository. The public call only gathers the
 * arguments for a free coroutine, which awaits the update and publishes the collection it returns;
 * whatever is thrown in there goes out as a failure event instead.
 */
#include "features/os_profile/domain/usecases/rename_default_profile_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/usecases/profile_usecase_events.h"

namespace zv {

namespace {

QCoro::Task<void> runRenameDefaultProfile(ProfileRepository* repository, EventBus* bus, QString deviceKey,
                                          qint64 index, Profile renamed) {
    try {
        auto update = repository->updateProfile(deviceKey, index, renamed);
        ProfileCollection collection = co_await std::move(update);
        bus->publish(std::make_shared<DefaultProfileChangedEvent>(deviceKey, index, std::move(collection)));
    } catch (...) {
        publishProfileFailure(*bus, deviceKey, QStringLiteral("rename default profile"),
                              std::current_exception());
    }
}

}  // namespace

QCoro::Task<void> RenameDefaultProfileUseCase::call(QString deviceKey, qint64 index, const Profile& profile,
                                                    const QString& newName) {
    // The renamed copy is made here, before the coroutine starts, so neither the caller's profile
    // nor newName has to outlive this call.
    return runRenameDefaultProfile(&repository_, &bus_, std::move(deviceKey), index,
                                   profile.renamed(newName));
}

}  // namespace zv
