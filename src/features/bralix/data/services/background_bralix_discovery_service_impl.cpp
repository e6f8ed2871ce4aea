#include "features/bralix/data/services/background_bralix_discovery_service_impl.h"

#include <exception>

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/usecases/discover_bralix_devices_usecase.h"

namespace zv {

namespace {
const QString kBackgroundDiscoveryTag = QStringLiteral("BackgroundBralixDiscovery");
}

BackgroundBralixDiscoveryServiceImpl::BackgroundBralixDiscoveryServiceImpl(
    DiscoverBralixDevicesUseCase& discover)
    : discover_(discover) {}

BackgroundBralixDiscoveryServiceImpl::~BackgroundBralixDiscoveryServiceImpl() {
    *alive_ = false;
    if (runInProgress_) discover_.endScans();
}

QCoro::Task<void> BackgroundBralixDiscoveryServiceImpl::start(BackgroundBralixDiscoveryConfig config,
                                                              DevicesCallback onDevices,
                                                              ErrorCallback onError) {
    if (running_) {
        devLogWarning(QStringLiteral("Service already running, ignoring start request"),
                      kBackgroundDiscoveryTag);
        co_return;
    }
    try {
        devLogInfo(QStringLiteral("Starting background Bralix discovery service"), kBackgroundDiscoveryTag);
        config_ = config;
        onDevices_ = std::move(onDevices);
        onError_ = std::move(onError);
        running_ = true;
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(config.intervalMs);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { launchRun(); });
        timer_->start();
        launchRun();
        devLogInfo(QStringLiteral("Service started successfully"), kBackgroundDiscoveryTag,
                   LogData{{QStringLiteral("intervalMs"), config.intervalMs}});
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        devLogError(QStringLiteral("Failed to start service"), kBackgroundDiscoveryTag, errorText(failure));
        cleanUp();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> BackgroundBralixDiscoveryServiceImpl::stop() {
    stopNow();
    co_return;
}

void BackgroundBralixDiscoveryServiceImpl::stopNow() {
    if (!running_) return;
    devLogInfo(QStringLiteral("Stopping background Bralix discovery service"), kBackgroundDiscoveryTag);
    cleanUp();
    devLogInfo(QStringLiteral("Service stopped successfully"), kBackgroundDiscoveryTag);
}

void BackgroundBralixDiscoveryServiceImpl::cleanUp() {
    const bool wasListening = runInProgress_;
    running_ = false;
    runInProgress_ = false;
    timer_.reset();
    config_.reset();
    onDevices_ = nullptr;
    onError_ = nullptr;
    delivered_.clear();
    ++session_;
    // The run's scan would otherwise wait out its window after everything else has gone (at
    // disposal nothing runs the event loop that long); it answers now and the run delivers nothing.
    if (wasListening) discover_.endScans();
}

void BackgroundBralixDiscoveryServiceImpl::launchRun() {
    // Nobody waits for a run; it ends on its own.
    run();
}

QCoro::Task<void> BackgroundBralixDiscoveryServiceImpl::run() {
    if (runInProgress_) co_return;
    runInProgress_ = true;
    const quint64 session = session_;
    const std::shared_ptr<bool> alive = alive_;
    DiscoverBralixDevicesUseCase* const discover = &discover_;
    // False once the service is gone or stopped (and maybe started again) since this run began.
    const auto stillOurs = [this, &alive, session] { return *alive && session_ == session; };

    std::exception_ptr failure;
    // A camera that answers is listed at once, not at the end of the window; the list of the
    // whole run then replaces the last one as before.
    auto heard = [this, alive, session](const BralixEntity& camera) {
        if (!*alive || session_ != session || !onDevices_) return;
        for (const BralixEntity& known : delivered_) {
            if (known.ip() == camera.ip()) return;
        }
        delivered_.append(camera);
        const DevicesCallback deliver = onDevices_;
        deliver(delivered_);
    };
    try {
        auto scan = (*discover)(heard);
        const QList<BralixEntity> found = co_await std::move(scan);
        if (!stillOurs()) co_return;
        if (onDevices_) {
            delivered_ = found;
            const DevicesCallback deliver = onDevices_;
            deliver(found);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillOurs()) co_return;
    if (failure) {
        devLogError(QStringLiteral("Discovery exception"), kBackgroundDiscoveryTag, errorText(failure));
        runInProgress_ = false;
        if (onError_) {
            const ErrorCallback report = onError_;
            // A failure of the callback itself leaves the run.
            report(QStringLiteral("Discovery exception: ") + errorText(failure));
        }
        co_return;
    }
    runInProgress_ = false;
}

}  // namespace zv
