#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_model_record.h"

namespace zv {

class BralixRepository;

// Makes one of the camera's models the one it runs; answers the loaded model.
class LoadBralixModelUseCase {
public:
    explicit LoadBralixModelUseCase(BralixRepository& repository);

    QCoro::Task<BralixModelRecord> operator()(QString ip, QString modelId, int port) const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
