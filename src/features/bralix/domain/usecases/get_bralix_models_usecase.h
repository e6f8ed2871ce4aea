#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_model_record.h"

namespace zv {

class BralixRepository;

// The AI models a camera holds, in the camera's order.
class GetBralixModelsUseCase {
public:
    explicit GetBralixModelsUseCase(BralixRepository& repository);

    QCoro::Task<QList<BralixModelRecord>> operator()(QString ip, int port) const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
