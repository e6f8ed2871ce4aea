#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_device_config.h"

namespace zv {

class BralixRepository;

// Reads what a newly selected camera offers, one request after the other. Only the system status
// is required; formats, codecs and the stream status fall back to empty / stopped with a warning.
class SelectBralixDeviceUseCase {
public:
    explicit SelectBralixDeviceUseCase(std::shared_ptr<BralixRepository> repository);

    QCoro::Task<BralixDeviceConfig> operator()(QString ip, int port) const;

private:
    std::shared_ptr<BralixRepository> repository_;
};

}  // namespace zv
