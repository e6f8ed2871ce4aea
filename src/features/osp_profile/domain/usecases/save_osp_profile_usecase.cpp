/*
 * Asks the camera to store its current settings by writing a single flag. Lack of support and a
 * failed write end alike, in a published failure and the answer false.
 */
#include "features/osp_profile/domain/usecases/save_osp_profile_usecase.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "features/osp_profile/domain/events/osp_profile_events.h"
#include "features/osp_profile/domain/repositories/osp_profile_repository.h"

namespace zv {

SaveOspProfileUseCase::SaveOspProfileUseCase(OspProfileRepository& repository, EventBus& bus)
    : repository_(repository), bus_(bus) {}

QCoro::Task<bool> SaveOspProfileUseCase::call(OspProfileCameraContext context) {
    const QString key = context.deviceKey;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that it is announced like a write error; the repository is not
        // called in this case.
        if (!context.supportsOsp) throw OspProfileException();
        auto write = repository_.setOspProfileFlag(context, ZnOspProfileFlag::enabledAndSave);
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publishOspProfileFailure(bus_, key, OspProfileOperationFailedEvent::kSave, failure);
        co_return false;
    }
    co_return true;
}

}  // namespace zv
