#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "core/async/event_stream.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class QuorbelDeviceDatasource;

// Writes the first sensor image of a candidate list that the camera takes.
class SensorFirmwareFlashService {
public:
    // Borrows the gateway. Both may go while a flash runs: a flash that ends after the service went
    // tries no further image and fails with "The sensor firmware flash service is gone".
    explicit SensorFirmwareFlashService(QuorbelDeviceDatasource& gateway);

    // Candidates in order; stops at the first that flashes, fails with the last one's error when
    // none does. Progress starts again with every attempt.
    EventStream<int> flashWithFallback(QStringList candidatePaths, ZnCameraHandle handle);
    std::optional<QString> lastSuccessfulBinPath() const { return *last_; }
    void clearLastSuccessfulBinPath() { last_->reset(); }

private:
    QuorbelDeviceDatasource& gateway_;
    // shared: the flash still running records the image that took.
    std::shared_ptr<std::optional<QString>> last_ = std::make_shared<std::optional<QString>>();
    // Expires with the service: a flash checks it before it reaches the gateway again.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace zv
