#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

namespace zv {

class BralixEntity;
class BralixRepository;

// Sets the codec of a camera's encoder.
class UpdateCodecUseCase {
public:
    explicit UpdateCodecUseCase(std::shared_ptr<BralixRepository> repository);

    QCoro::Task<void> operator()(BralixEntity device, QString codecName) const;

private:
    std::shared_ptr<BralixRepository> repository_;
};

}  // namespace zv
