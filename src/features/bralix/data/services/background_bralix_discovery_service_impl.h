#pragma once

#include <memory>
#include <optional>

#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"

class QTimer;

namespace zv {

class DiscoverBralixDevicesUseCase;

// Runs on the UI thread. Runs never overlap: a tick while one is still listening is lost.
class BackgroundBralixDiscoveryServiceImpl final : public BackgroundBralixDiscoveryService {
public:
    explicit BackgroundBralixDiscoveryServiceImpl(DiscoverBralixDevicesUseCase& discover);
    ~BackgroundBralixDiscoveryServiceImpl() override;

    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig config, DevicesCallback onDevices,
                            ErrorCallback onError) override;
    QCoro::Task<void> stop() override;
    bool isRunning() const override { return running_; }
    bool isRunInProgress() const { return runInProgress_; }

    // What stop does, without waiting; also run when the service is disposed.
    void stopNow();

private:
    void cleanUp();
    void launchRun();
    QCoro::Task<void> run();

    DiscoverBralixDevicesUseCase& discover_;
    std::unique_ptr<QTimer> timer_;
    bool running_ = false;
    bool runInProgress_ = false;
    std::optional<BackgroundBralixDiscoveryConfig> config_;
    DevicesCallback onDevices_;
    // The list last handed to onDevices_: cameras heard during a run are added to it at once.
    QList<BralixEntity> delivered_;
    ErrorCallback onError_;
    // A new value with every clean-up, so a run begun before it neither delivers nor clears the
    // mark of a run begun after it.
    quint64 session_ = 0;
    // shared: runs still listening keep it and check it before touching this object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
