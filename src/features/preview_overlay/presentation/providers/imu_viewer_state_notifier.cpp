/*
 * Runs the IMU viewer for one camera at a time: a toggle starts an activation that checks support,
 * takes an origin through resetToOrigin(), and then marks the viewer active. In live mode a
 * successful reset stores a baseline and starts polling, and fetchSample() turns each reading into
 * the model's frame and puts it into the state. Coroutines share devicePath_, baseline_, polling_
 * and generation_, so after each wait they check that the notifier still exists and that their
 * work is still current before touching the state. Deactivation raises generation_, which makes
 * results still on their way fall through those checks.
 */
#include "features/preview_overlay/presentation/providers/imu_viewer_state_notifier.h"

#include <QPointer>

#include "core/async/async.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/preview_overlay/domain/events/preview_overlay_events.h"
#include "features/preview_overlay/domain/repositories/imu_repository.h"
#include "features/preview_overlay/domain/usecases/imu_usecases.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"

namespace zv {

namespace {

const QString kImuProviderTag = QStringLiteral("ImuProvider");
const QString kNoCameraSelected = QStringLiteral("No camera selected");
const QString kImuUnsupported = QStringLiteral("Current camera does not support IMU");
const QString kImuResetFailed = QStringLiteral("Failed to reset IMU");

QCoro::Task<> imuDefaultPause(int ms) {
    auto wait = delay(ms);
    co_await std::move(wait);
}

// A missing text becomes an invalid QVariant, which keeps it apart from an empty string in the log
// data.
QVariant imuOptionalText(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

}  // namespace

TimerImuPollTicker::TimerImuPollTicker(int intervalMs) { timer_.setInterval(intervalMs); }

// Stopping first cuts the previous connection; without that, a second start would leave two
// callbacks firing on each timeout.
void TimerImuPollTicker::start(std::function<void()> tick) {
    stop();
    // The connection has no receiver object as context, so it lasts until stop() disconnects it or
    // timer_ is destroyed.
    connection_ = QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start();
}

void TimerImuPollTicker::stop() {
    timer_.stop();
    QObject::disconnect(connection_);
}

// An empty pause falls back to a real delay, so pause_ can be called without a check in
// resetToOrigin().
ImuViewerStateNotifier::ImuViewerStateNotifier(std::shared_ptr<GetImuDataUseCase> getImuData,
                                               std::shared_ptr<ResetImuUseCase> resetImu,
                                               std::shared_ptr<ImuRepository> repository,
                                               std::shared_ptr<EventBus> bus,
                                               std::unique_ptr<ImuPollTicker> ticker, Pause pause)
    : StateNotifier(ImuViewerState{}),
      getImuData_(std::move(getImuData)),
      resetImu_(std::move(resetImu)),
      repository_(std::move(repository)),
      bus_(std::move(bus)),
      ticker_(std::move(ticker)),
      pause_(pause ? std::move(pause) : Pause(imuDefaultPause)) {}

// The tick callback captures this, so the ticker has to be stopped before the members it uses go
// away.
ImuViewerStateNotifier::~ImuViewerStateNotifier() { stopPolling(); }

// The choice rests on isActive, which stays false until an activation has finished. A second
// toggle during the support check therefore starts a new activation, and the raised generation
// retires the first.
QCoro::Task<> ImuViewerStateNotifier::toggleViewer(std::optional<QString> devicePath,
                                                   std::optional<QString> cameraModel) {
    if (state().isActive) {
        deactivate();
        co_return;
    }
    if (!devicePath) {
        ImuViewerState next = state();
        next.errorMessage = kNoCameraSelected;
        setState(std::move(next));
        bus_->publish(std::make_shared<ImuViewerActivationFailedEvent>(kNoCameraSelected));
        co_return;
    }
    auto activation = activate(*devicePath, std::move(cameraModel));
    co_await std::move(activation);
}

// The arguments are taken by value because the coroutine still needs them after its caller's
// strings may be gone.
QCoro::Task<> ImuViewerStateNotifier::activate(QString devicePath, std::optional<QString> cameraModel) {
    QPointer<ImuViewerStateNotifier> self(this);
    // If this activation captures 5 and deactivate() then raises the counter to 6, the checks
    // after each wait see the mismatch and return without touching the state.
    const int generation = ++generation_;
    // Bound before the first wait, since resetToOrigin() needs a path for a live reset and
    // handleCameraLifecycle() uses it to notice an activation under way.
    devicePath_ = devicePath;
    cameraModel_ = std::move(cameraModel);
    auto repository = repository_;
    auto check = repository->checkImuSupport(devicePath);
    const bool supported = co_await std::move(check);
    // self is tested first because reading any member after the notifier is destroyed would be
    // invalid.
    if (!self || generation_ != generation || devicePath_ != devicePath) co_return;
    if (supported) {
        // The reset comes before isActive is set, and it leaves generation_ alone, so the check
        // after it still matches for an undisturbed activation.
        auto reset = resetToOrigin();
        co_await std::move(reset);
        if (!self || generation_ != generation || devicePath_ != devicePath) co_return;
    }
    // The state is copied only now, because the reset may have changed it; a copy from before the
    // waits would overwrite the new origin.
    ImuViewerState next = state();
    next.isActive = supported;
    next.isSupported = supported;
    next.errorMessage = supported ? std::nullopt : std::optional<QString>(kImuUnsupported);
    setState(std::move(next));
    if (supported) {
        bus_->publish(std::make_shared<ImuViewerActivatedEvent>(cameraModel_));
    } else {
        bus_->publish(std::make_shared<ImuViewerActivationFailedEvent>(kImuUnsupported));
    }
}

// Also ends an activation that has not yet switched the viewer on; in that case no deactivated
// event is published.
void ImuViewerStateNotifier::deactivate() {
    // Read before the state is replaced below, as the new state is no longer active.
    const bool wasActive = state().isActive;
    ++generation_;
    stopPolling();
    baseline_.reset();
    devicePath_.reset();
    cameraModel_.reset();
    // Starting from a default state drops the samples, origin, mode and error together; the model
    // scale alone is carried over.
    ImuViewerState next;
    next.modelScale = state().modelScale;
    setState(std::move(next));
    if (wasActive) bus_->publish(std::make_shared<ImuViewerDeactivatedEvent>());
}

// The mode is stored even while the viewer is off, and a following activation reads it in
// resetToOrigin() to decide whether to reset the camera and poll.
void ImuViewerStateNotifier::setMode(ImuViewerMode mode) {
    ImuViewerState next = state();
    next.mode = mode;
    setState(std::move(next));
    if (!state().isActive) return;
    if (mode == ImuViewerMode::live) {
        startPolling();
    } else {
        stopPolling();
    }
}

// Outside live mode, or with no device bound, this just moves the shown data back to the stored
// origin. In live mode it halts polling, waits, asks for a new reference and resumes polling with
// it.
QCoro::Task<> ImuViewerStateNotifier::resetToOrigin() {
    if (state().mode != ImuViewerMode::live || !devicePath_) {
        ImuViewerState next = state();
        next.currentData = next.origin;
        setState(std::move(next));
        bus_->publish(std::make_shared<ImuOriginResetEvent>());
        co_return;
    }
    QPointer<ImuViewerStateNotifier> self(this);
    const int generation = generation_;
    // With polling_ false, a read that returns during the pause is discarded instead of
    // overwriting the state.
    stopPolling();
    auto pause = pause_(kResetPauseMs);
    co_await std::move(pause);
    // Checked again after the wait because the path is dereferenced below and a deactivation in
    // the meantime empties it.
    if (!self || generation_ != generation || !devicePath_) co_return;
    devLogInfo(QStringLiteral("Resetting IMU to origin"), kImuProviderTag);
    auto resetImu = resetImu_;
    auto reset = (*resetImu)(*devicePath_, cameraModel_);
    const std::optional<ImuResetResult> result = co_await std::move(reset);
    if (!self || generation_ != generation || !devicePath_) co_return;
    // On failure the earlier baseline and origin stay as they were; the state gets just the error
    // text.
    if (!result) {
        devLogWarning(QStringLiteral("Failed to reset IMU - could not get reset result"), kImuProviderTag);
        ImuViewerState next = state();
        next.errorMessage = kImuResetFailed;
        setState(std::move(next));
        bus_->publish(std::make_shared<ImuOriginResetFailedEvent>(kImuResetFailed));
        co_return;
    }
    // The baseline is in camera coordinates and is applied to raw readings, while modelOrigin is
    // already in the model's frame and goes straight to the display.
    baseline_ = result->imuOffset;
    const ImuData& o = result->modelOrigin;
    const ImuData& b = result->imuOffset;
    devLogInfo(QStringLiteral("Reset successful - Model origin: yaw=") + imuOneDecimal(o.yaw) +
                   QStringLiteral(", pitch=") + imuOneDecimal(o.pitch) + QStringLiteral(", roll=") +
                   imuOneDecimal(o.roll),
               kImuProviderTag);
    devLogInfo(QStringLiteral("IMU offset baseline (camera coords): yaw=") + imuOneDecimal(b.yaw) +
                   QStringLiteral(", pitch=") + imuOneDecimal(b.pitch) + QStringLiteral(", roll=") +
                   imuOneDecimal(b.roll),
               kImuProviderTag);
    ImuViewerState next = state();
    next.origin = o;
    next.currentData = o;
    next.rawImuData = b;
    // A live reset replaces a scale set through updateScale() with the default one.
    next.modelScale = defaultModelScale();
    next.errorMessage.reset();
    setState(std::move(next));
    bus_->publish(std::make_shared<ImuOriginResetEvent>());
    // Comes last because it fetches a sample at once, and that sample must meet the new baseline
    // and land on top of the origin state.
    startPolling();
}

// The camera model serves just as a condition here: once one is known, the same default origin
// supplies the scale whatever the model is.
double ImuViewerStateNotifier::defaultModelScale() const {
    if (!cameraModel_) return ImuViewerState::kInitialModelScale;
    const std::optional<ImuOriginData> origin = ImuDefaultOrigins::getDefault();
    return origin ? origin->scale : ImuViewerState::kInitialModelScale;
}

void ImuViewerStateNotifier::setOriginFromManual(double pitch, double roll, double yaw) {
    ImuViewerState next = state();
    // The angles are stored as yaw, pitch, roll, unlike the parameter order: pitch 10, roll 20,
    // yaw 30 ends as {0, 0, 0, 0, 30, 10, 20}.
    next.origin = ImuData{0, 0, 0, 0, yaw, pitch, roll};
    setState(std::move(next));
    if (cameraModel_) logOriginConfiguration(pitch, roll, yaw);
}

// Requires cameraModel_ to be set, as it is dereferenced without a check; setOriginFromManual()
// tests it before calling.
void ImuViewerStateNotifier::logOriginConfiguration(double pitch, double roll, double yaw) const {
    const QString rule(59, QChar(0x2550));
    const QString path = ImuDefaultOrigins::kCameraModelPath;
    const QStringList lines{
        QString(),
        rule,
        QStringLiteral("📋 IMU ORIGIN CONFIGURATION FOR 3D MODEL"),
        rule,
        QStringLiteral("Camera Model: ") + *cameraModel_,
        QStringLiteral("3D Model Path: ") + path,
        QString(),
        QStringLiteral("Add this entry to the default origins table in imu_data.cpp:"),
        QString(),
        QStringLiteral("    '") + path + QStringLiteral("': ImuOriginData("),
        QStringLiteral("      roll: ") + imuOneDecimal(roll) + QStringLiteral(","),
        QStringLiteral("      pitch: ") + imuOneDecimal(pitch) + QStringLiteral(","),
        QStringLiteral("      yaw: ") + imuOneDecimal(yaw) + QStringLiteral(","),
        QStringLiteral("      scale: ") + imuOneDecimal(state().modelScale) + QStringLiteral(","),
        QStringLiteral("      modelPath: '") + path + QStringLiteral("',"),
        QStringLiteral("    ),"),
        QString(),
        rule,
        QString(),
    };
    for (const QString& line : lines) devLogInfo(line);
}

void ImuViewerStateNotifier::updateScale(double scale) {
    ImuViewerState next = state();
    next.modelScale = scale;
    setState(std::move(next));
}

void ImuViewerStateNotifier::toggleDataPanel() {
    ImuViewerState next = state();
    next.isDataPanelVisible = !next.isDataPanelVisible;
    setState(std::move(next));
}

// A target that is not a local camera is passed on as no device and not ready, which switches a
// running viewer off.
void ImuViewerStateNotifier::handleCameraPreviewLifecycleChanged(const PreviewOverlayStreamStatus& status) {
    if (status.isLocalTarget) {
        handleCameraLifecycle(status.displayName, status.devicePath, status.isStreaming);
    } else {
        handleCameraLifecycle(std::nullopt, std::nullopt, false);
    }
}

void ImuViewerStateNotifier::handleCameraLifecycle(std::optional<QString> cameraModel,
                                                   std::optional<QString> nextDevicePath,
                                                   bool isCameraReady) {
    // Also while an activation is under way (a device path bound), so a preview stopped during the
    // support check or the reset does not leave the viewer switched on afterwards.
    if (!state().isActive && !polling_ && !devicePath_) return;
    // A change needs both paths: bound "a" and next "b" count as one, while an unbound viewer has
    // nothing to differ from.
    const bool deviceChanged = devicePath_ && nextDevicePath && *devicePath_ != *nextDevicePath;
    if (!isCameraReady || !nextDevicePath || deviceChanged) {
        devLogInfo(QStringLiteral("Camera lifecycle changed, deactivating IMU viewer"), kImuProviderTag,
                   LogData{{QStringLiteral("currentDevicePath"), imuOptionalText(devicePath_)},
                           {QStringLiteral("nextDevicePath"), imuOptionalText(nextDevicePath)},
                           {QStringLiteral("isCameraReady"), isCameraReady},
                           {QStringLiteral("deviceChanged"), deviceChanged}});
        deactivate();
        return;
    }
    // Reached when the camera is ready and no different device is bound. generation_ is left
    // alone, so polling or an activation under way carries on.
    devicePath_ = std::move(nextDevicePath);
    cameraModel_ = std::move(cameraModel);
}

void ImuViewerStateNotifier::startPolling() {
    ticker_->stop();
    if (!devicePath_) return;
    polling_ = true;
    // Ticks start one interval later, so the call after this one fetches the first sample straight
    // away.
    ticker_->start([this] {
        if (polling_) (void)fetchSample();
    });
    (void)fetchSample();
}

// Clearing the flag also invalidates a read already under way, which stopping the ticker alone
// could not do.
void ImuViewerStateNotifier::stopPolling() {
    polling_ = false;
    ticker_->stop();
}

// The reading has the baseline applied when there is one, then passes through the two model
// conversions; both the raw and the converted value are kept with their histories.
QCoro::Task<> ImuViewerStateNotifier::fetchSample() {
    // A tick while the previous read is still out is skipped, so reads never pile up on a slow
    // camera.
    if (!devicePath_ || !polling_ || fetching_) co_return;
    QPointer<ImuViewerStateNotifier> self(this);
    const int generation = generation_;
    // A copy, so that the path the read was started for can be compared with the bound one
    // afterwards.
    const QString path = *devicePath_;
    fetching_ = true;
    auto getImuData = getImuData_;
    auto read = (*getImuData)(path);
    const ImuData raw = co_await std::move(read);
    if (!self) co_return;
    // Cleared before the sample is judged stale; returning with it still set would block later
    // reads for good.
    fetching_ = false;
    if (!polling_ || generation_ != generation || devicePath_ != path) co_return;
    const ImuData offsetSample = baseline_ ? raw.applyOffset(*baseline_) : raw;
    const ImuData model = imuQuaternionToModel(imuEulerToModel(offsetSample));
    ImuViewerState next = state();
    next.currentData = model;
    next.rawImuData = raw;
    next.dataHistory = appendImuHistory(next.dataHistory, model);
    next.rawDataHistory = appendImuHistory(next.rawDataHistory, raw);
    next.errorMessage.reset();
    setState(std::move(next));
}

}  // namespace zv
