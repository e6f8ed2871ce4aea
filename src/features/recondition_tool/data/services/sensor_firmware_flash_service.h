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
    explicit SensorFirmwareFlashService(std::shared_ptr<QuorbelDeviceDatasource> gateway);

    // Candidates in order; stops at the first that flashes, fails with the last one's error when
    // none does. Progress starts again with every attempt.
    EventStream<int> flashWithFallback(QStringList candidatePaths, ZnCameraHandle handle);
    std::optional<QString> lastSuccessfulBinPath() const { return *last_; }
    void clearLastSuccessfulBinPath() { last_->reset(); }

private:
    std::shared_ptr<QuorbelDeviceDatasource> gateway_;
    std::shared_ptr<std::optional<QString>> last_ = std::make_shared<std::optional<QString>>();
};

}  // namespace zv
