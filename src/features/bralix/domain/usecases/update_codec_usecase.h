#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

namespace zv {

class BralixEntity;
class BralixRepository;

// Sets the codec of a camera's encoder.
class UpdateCodecUseCase {
public:
    explicit UpdateCodecUseCase(BralixRepository& repository);

    QCoro::Task<void> operator()(BralixEntity device, QString codecName) const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
