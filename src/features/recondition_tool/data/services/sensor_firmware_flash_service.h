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
    // Borrows the gateway: it lives for the run.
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
};

}  // namespace zv
