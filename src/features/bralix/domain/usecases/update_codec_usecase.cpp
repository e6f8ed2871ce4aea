/*
 * Sends the codec name to the repository under the device's own ip and port; there is no result,
 * and a failed update reaches the caller as the exception raised.
 */
#include "features/bralix/domain/usecases/update_codec_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

UpdateCodecUseCase::UpdateCodecUseCase(BralixRepository& repository) : repository_(repository) {}

QCoro::Task<void> UpdateCodecUseCase::operator()(BralixEntity device, QString codecName) const {
    BralixRepository* const repository = &repository_;
    auto update = repository->updateCodec(device.ip(), device.port(), codecName);
    co_await std::move(update);
}

}  // namespace zv
