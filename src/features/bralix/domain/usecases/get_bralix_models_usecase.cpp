/*
 * Forwards a single model query to the repository and hands its list back untouched; a failed read
 * reaches the caller, and after the wait only coroutine locals are used.
 */
#include "features/bralix/domain/usecases/get_bralix_models_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

GetBralixModelsUseCase::GetBralixModelsUseCase(BralixRepository& repository) : repository_(repository) {}

QCoro::Task<QList<BralixModelRecord>> GetBralixModelsUseCase::operator()(QString ip, int port) const {
    BralixRepository* const repository = &repository_;
    auto read = repository->getAiModels(ip, port);
    QList<BralixModelRecord> models = co_await std::move(read);
    co_return models;
}

}  // namespace zv
