#include "features/bralix/domain/usecases/update_codec_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

UpdateCodecUseCase::UpdateCodecUseCase(std::shared_ptr<BralixRepository> repository)
    : repository_(std::move(repository)) {}

QCoro::Task<void> UpdateCodecUseCase::operator()(BralixEntity device, QString codecName) const {
    const std::shared_ptr<BralixRepository> repository = repository_;
    auto update = repository->updateCodec(device.ip(), device.port(), codecName);
    co_await std::move(update);
}

}  // namespace zv
