#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "embedder/plugin_host_provider.h"
#include "features/preview_overlay/domain/repositories/imu_repository.h"
#include "features/preview_overlay/domain/usecases/imu_usecases.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "features/preview_overlay/presentation/providers/imu_viewer_state_notifier.h"
#include "gyroscene/gyroscene.h"
#include "overlay_test_support.h"

namespace zv::test {

// Answers the support check as told and hands out queued samples (the identity when none is
// queued). Reads can be held until released.
class FakeImuRepository : public ImuRepository {
public:
    bool supported = true;
    int supportChecks = 0;
    int reads = 0;
    bool holdReads = false;
    bool holdSupport = false;
    std::deque<ImuData> samples;

    QCoro::Task<bool> checkImuSupport(QString) override {
        ++supportChecks;
        if (holdSupport) {
            auto wait = qCoro(&released_, &detail::CompletionSignal::done);
            co_await std::move(wait);
        }
        co_return supported;
    }
    QCoro::Task<ImuData> getImuData(QString) override {
        ++reads;
        if (holdReads) {
            auto wait = qCoro(&released_, &detail::CompletionSignal::done);
            co_await std::move(wait);
        }
        if (samples.empty()) co_return ImuData::zero();
        ImuData next = samples.front();
        samples.pop_front();
        co_return next;
    }
    void release() { emit released_.done(); }

private:
    detail::CompletionSignal released_;
};

// A polling tick the test fires by hand.
class ManualImuTicker : public ImuPollTicker {
public:
    void start(std::function<void()> tick) override {
        tick_ = std::move(tick);
        ++starts;
    }
    void stop() override { tick_ = {}; }
    bool running() const { return static_cast<bool>(tick_); }
    void fire() {
        if (tick_) tick_();
    }
    int starts = 0;

private:
    std::function<void()> tick_;
};

// A sample with the quaternion and angles given.
inline ImuData imuSample(double x, double y, double z, double w, double yaw = 0, double pitch = 0,
                         double roll = 0) {
    return ImuData{x, y, z, w, yaw, pitch, roll};
}

// A viewer over a fake repository, a hand-driven tick and no reset pause, placed in a container
// with a stream status the test drives (fixture.status).
struct ImuFixture : OverlayFixture {
    ImuFixture() {
        auto tickerOwned = std::make_unique<ManualImuTicker>();
        ticker = tickerOwned.get();
        container.overrideWith<ImuRepository>(imuRepositoryProvider, repository);
        viewer = std::make_shared<ImuViewerStateNotifier>(getImuData, resetImu, *repository,
                                                          EventBus::instance(), std::move(tickerOwned),
                                                          [](int) -> QCoro::Task<> { co_return; });
        status->listen(viewer.get(), [v = viewer.get()](const auto&, const PreviewOverlayStreamStatus& next) {
            v->handleCameraPreviewLifecycleChanged(next);
        });
        container.overrideWith(imuViewerStateProvider, viewer);
    }
    // The container's share of the viewer goes first: the viewer borrows the use cases below.
    ~ImuFixture() { container.disposeAll(); }
    void stream(const QString& path, bool streaming = true) {
        status->setStatus({streaming, true, path, QStringLiteral("KROB-AR0144-M")});
    }
    void activate(const QString& path = QStringLiteral("/dev/video8")) {
        stream(path);
        await(viewer->toggleViewer(path, QStringLiteral("0x4F42")));
        settle();  // the bus delivers on the next turns of the event loop
    }

    std::shared_ptr<FakeImuRepository> repository = std::make_shared<FakeImuRepository>();
    ManualImuTicker* ticker = nullptr;
    GetImuDataUseCase getImuData{*repository};
    ResetImuUseCase resetImu{*repository};
    std::shared_ptr<ImuViewerStateNotifier> viewer;
};

// Records what the 3D view sends to the plug-in.
class RecordingGyroscene : public GyroscenePlatform {
public:
    std::vector<std::array<double, 4>> quaternions;
    std::vector<double> scales;
    int starts = 0;
    int disposes = 0;

    QCoro::Task<std::optional<int64_t>> createTexture(int, int) override { co_return int64_t{5}; }
    QCoro::Task<bool> loadModel(QString) override { co_return true; }
    QCoro::Task<bool> startRendering() override {
        ++starts;
        co_return true;
    }
    QCoro::Task<bool> stopRendering() override { co_return true; }
    QCoro::Task<bool> dispose() override {
        ++disposes;
        co_return true;
    }
    QCoro::Task<bool> setRotation(double, double, double) override { co_return true; }
    QCoro::Task<bool> setBaseRotation(double, double, double) override { co_return true; }
    QCoro::Task<bool> setQuaternion(double x, double y, double z, double w) override {
        quaternions.push_back({x, y, z, w});
        co_return true;
    }
    QCoro::Task<bool> setBaseQuaternion(double, double, double, double) override { co_return true; }
    QCoro::Task<bool> setModelScale(double s) override {
        scales.push_back(s);
        co_return true;
    }
};

// The views' fixture: the viewer fixture plus a plug-in host without plug-ins and the recording
// 3D viewer.
struct ImuViewFixture : ImuFixture {
    ImuViewFixture() {
        GyroscenePlatform::setInstance(gyroscene);
        container.overrideWith(gyroscenePlatformProvider, std::shared_ptr<GyroscenePlatform>(gyroscene));
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith(previewOverlayDeveloperModeProvider, developer);
    }
    ~ImuViewFixture() { GyroscenePlatform::setInstance(nullptr); }

    std::shared_ptr<RecordingGyroscene> gyroscene = std::make_shared<RecordingGyroscene>();
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    std::shared_ptr<PreviewOverlayDeveloperModeNotifier> developer =
        std::make_shared<PreviewOverlayDeveloperModeNotifier>();
};

}  // namespace zv::test
