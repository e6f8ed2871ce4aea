#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_device_config.h"

namespace zv {

class BralixRepository;

// Reads what a newly selected camera offers, one request after the other. Only the system status
// is required; formats, codecs and the stream status fall back to empty / stopped with a warning.
class SelectBralixDeviceUseCase {
public:
    explicit SelectBralixDeviceUseCase(BralixRepository& repository);

    QCoro::Task<BralixDeviceConfig> operator()(QString ip, int port) const;

private:
    BralixRepository& repository_;
};

}  // namespace zv
