/*
 * Passes one model id to the repository's load call and returns the record it answers; a failure
 * propagates unchanged, and this object is not touched again once the wait has begun.
 */
#include "features/bralix/domain/usecases/load_bralix_model_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

LoadBralixModelUseCase::LoadBralixModelUseCase(BralixRepository& repository) : repository_(repository) {}

QCoro::Task<BralixModelRecord> LoadBralixModelUseCase::operator()(QString ip, QString modelId,
                                                                  int port) const {
    BralixRepository* const repository = &repository_;
    auto load = repository->loadAiModelById(ip, port, modelId);
    BralixModelRecord loaded = co_await std::move(load);
    co_return loaded;
}

}  // namespace zv
