#include "features/camera_preview/presentation/widgets/bralix_rtsp_texture.h"

#include <cmath>
#include <coroutine>
#include <vector>

#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/async/owned_delay.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_view.h"
#include "features/camera_preview/di/bralix_rtsp_texture_controller_provider.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"

namespace zv {

namespace {

const QString kBralixRtspTextureTag = QStringLiteral("BralixRtspTexture");

// The server stayed busy through every try: the shown text says so before the plug-in's own.
class RtspServerBusyError : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

QString refusalText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& e) {
        return e.message().isEmpty() ? e.toText() : e.message();
    } catch (...) {
        return errorText(failure);
    }
}

// A stop that did not end as asked: failed, or sent but left unanswered by the program's end (the
// plug-in's worker still ends the stream; only its answer never came).
void logStopFailure(const std::exception_ptr& failure) {
    if (isPluginCallEndedAtExit(failure)) {
        devLogInfo(
            QStringLiteral("Bralix RTSP stream stop sent; the program ended before the plug-in answered it"),
            kBralixRtspTextureTag);
        return;
    }
    devLogInfo(QStringLiteral("Error stopping Bralix RTSP stream: ") + errorText(failure),
               kBralixRtspTextureTag);
}

// Ends the plug-in's side of a start (refused, or still opening when the view goes), so that every
// start is matched by one stop.
QCoro::Task<> stopStart(BralixRtspTextureController* controller, int cameraId) {
    try {
        auto stopping = controller->stopStream(cameraId);
        co_await std::move(stopping);
    } catch (...) {
        logStopFailure(std::current_exception());
    }
}

// The red round error sign of the failed state.
class RtspErrorIcon : public QWidget {
public:
    explicit RtspErrorIcon(int size) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = width();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF4, 0x43, 0x36));
        p.drawEllipse(QRectF(s * 0.085, s * 0.085, s * 0.83, s * 0.83));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.455, s * 0.27, s * 0.09, s * 0.29));
        p.drawRect(QRectF(s * 0.455, s * 0.64, s * 0.09, s * 0.09));
    }
};

}  // namespace

// A start's end, awaited by a restart that comes after it; and the camera id it waits on the plug-in
// for, so that the view's end can interrupt an open that may take until the plug-in's open limit.
class BralixRtspTextureState::Completion {
public:
    void complete() {
        done_ = true;
        opening_.reset();
        for (std::coroutine_handle<> waiter : std::exchange(waiters_, {})) waiter.resume();
    }

    void opening(int cameraId) { opening_ = cameraId; }
    void opened() { opening_.reset(); }
    // The camera id to stop while the plug-in still opens its stream, once: that stop is the start's
    // own, and the start then stops nothing when the plug-in answers.
    std::optional<int> takeOpeningForStop() {
        if (!opening_ || stopSent_) return std::nullopt;
        stopSent_ = true;
        return opening_;
    }
    bool stopSent() const { return stopSent_; }

    struct Awaiter {
        Completion* completion;
        bool await_ready() const noexcept { return completion->done_; }
        void await_suspend(std::coroutine_handle<> h) { completion->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };

private:
    bool done_ = false;
    std::optional<int> opening_;
    bool stopSent_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// ---------------------------------------------------------------------------------------------

BralixRtspTexture::BralixRtspTexture(ProviderContainer& container, QString url, QString textureKey,
                                     QSizeF size, QWidget* overlay, std::optional<QString> identityKey,
                                     PreviewTimerFactory timerFactory, QWidget* parent)
    : QWidget(parent),
      container_(container),
      config_{std::move(url), std::move(textureKey), size, std::move(identityKey)},
      overlay_(overlay),
      timerFactory_(std::move(timerFactory)) {
    setObjectName(QStringLiteral("BralixRtspTexture"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (overlay_) {
        overlay_->setParent(this);
        overlay_->hide();
    }
    setFixedSize(BralixRtspTextureState::nativeDimensions(config_.size));
    makeRunning();
}

BralixRtspTexture::~BralixRtspTexture() {
    // The overlay is ours; it must not go down with the running view before it.
    if (running_) running_->detachOverlay(this);
}

void BralixRtspTexture::setConfig(BralixRtspTextureConfig config) {
    if (config == config_) return;
    const bool replace = config.identityKey != config_.identityKey;
    config_ = std::move(config);
    setFixedSize(BralixRtspTextureState::nativeDimensions(config_.size));
    if (replace) {
        makeRunning();
    } else if (running_) {
        running_->didUpdate(config_);
    }
}

void BralixRtspTexture::makeRunning() {
    if (running_) {
        running_->detachOverlay(this);
        delete running_;
        running_ = nullptr;
    }
    running_ = new BralixRtspTextureState(container_.read(bralixRtspTextureControllerProvider),
                                          container_.read(pluginHostProvider).textures(), config_, overlay_,
                                          timerFactory_, this);
    layout()->addWidget(running_);
}

// ---------------------------------------------------------------------------------------------

BralixRtspTextureState::BralixRtspTextureState(BralixRtspTextureController& controller,
                                               TextureRegistry& textures, BralixRtspTextureConfig config,
                                               QWidget* overlay, const PreviewTimerFactory& timerFactory,
                                               QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      config_(std::move(config)),
      resizeTimer_(timerFactory()),
      overlay_(overlay) {
    setObjectName(QStringLiteral("BralixRtspTextureState"));
    pages_ = new QStackedLayout(this);

    errorPage_ = new QWidget;
    errorPage_->setObjectName(QStringLiteral("bralix-rtsp-error"));
    auto* errorColumn = new QVBoxLayout(errorPage_);
    errorColumn->setSpacing(0);
    errorColumn->addStretch(1);
    auto* icon = new RtspErrorIcon(48);
    errorColumn->addWidget(icon, 0, Qt::AlignHCenter);
    errorColumn->addSpacing(16);
    auto* title = new QLabel(QStringLiteral("Failed to load RTSP stream"));
    title->setObjectName(QStringLiteral("bralix-rtsp-error-title"));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(title);
    errorColumn->addSpacing(8);
    errorText_ = new QLabel;
    errorText_->setObjectName(QStringLiteral("bralix-rtsp-error-text"));
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179); font-size: 12px;"));
    errorColumn->addWidget(errorText_);
    errorColumn->addStretch(1);
    pages_->addWidget(errorPage_);

    spinnerPage_ = new QWidget;
    spinnerPage_->setObjectName(QStringLiteral("bralix-rtsp-starting"));
    auto* spinnerColumn = new QVBoxLayout(spinnerPage_);
    spinnerColumn->addWidget(new BusySpinner(36), 0, Qt::AlignCenter);
    pages_->addWidget(spinnerPage_);

    playingPage_ = new QWidget;
    playingPage_->setObjectName(QStringLiteral("bralix-rtsp-playing"));
    auto* layers = new QStackedLayout(playingPage_);
    layers->setStackingMode(QStackedLayout::StackAll);
    texture_ = new TextureView(textures);
    texture_->setObjectName(QStringLiteral("bralix-rtsp-texture"));
    layers->addWidget(texture_);
    if (overlay_) {
        layers->addWidget(overlay_);
        // Above the picture, and pointer events go through to what lies under the player.
        overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
        overlay_->raise();
        overlay_->show();
    }
    pages_->addWidget(playingPage_);

    startFuture_ = start();
    refresh();
}

BralixRtspTextureState::~BralixRtspTextureState() {
    resizeTimer_->stop();
    resizePending_ = false;
    ++startGeneration_;
    // A start whose open still waits on a silent or slow camera is interrupted now: left to the
    // plug-in's answer, its worker would outlive the window's close by up to the open limit.
    if (const std::optional<int> opening = startFuture_ ? startFuture_->takeOpeningForStop() : std::nullopt) {
        auto interrupting = stopStart(&controller_, *opening);
        (void)interrupting;  // not awaited: the plug-in's stop joins its worker before it answers
    }
    auto releasing = stopAndRelease(&controller_, reservation_, textureKey_);
    (void)releasing;  // not awaited: it ends by itself and holds what it needs
}

QSize BralixRtspTextureState::nativeDimensions(const QSizeF& size) {
    // std::lround rounds halves away from zero.
    return {static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height()))};
}

void BralixRtspTextureState::detachOverlay(QWidget* newParent) {
    if (!overlay_) return;
    overlay_->hide();
    overlay_->setParent(newParent);
    overlay_ = nullptr;
}

std::shared_ptr<BralixRtspTextureState::Completion> BralixRtspTextureState::start() {
    const int generation = ++startGeneration_;
    auto done = std::make_shared<Completion>();
    startedSize_ = nativeDimensions(config_.size);
    auto running = runStart(QPointer<BralixRtspTextureState>(this), &controller_, generation, config_.url,
                            config_.textureKey, startedSize_, done);
    (void)running;  // its end is signalled through done
    return done;
}

namespace {

// Whether the video output's failure to open says `words`.
bool openFailureSays(const std::exception_ptr& failure, QLatin1String words) {
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformException& e) {
        return e.code() == QLatin1String("RTSP_OPEN_FAILED") && e.message().contains(words);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool BralixRtspTextureState::isServerBusy(const std::exception_ptr& failure) {
    // FFmpeg words any 5xx answer to DESCRIBE, SETUP or PLAY this way.
    return openFailureSays(failure, QLatin1String("5XX Server Error"));
}

bool BralixRtspTextureState::isConnectionRefused(const std::exception_ptr& failure) {
    return openFailureSays(failure, QLatin1String("Connection refused"));
}

QCoro::Task<> BralixRtspTextureState::runStart(QPointer<BralixRtspTextureState> view,
                                               BralixRtspTextureController* controller, int generation,
                                               QString url, QString key, QSize native,
                                               std::shared_ptr<Completion> done) {
    std::optional<BralixRtspTextureReservation> reservation;
    std::exception_ptr failure;
    // Superseded while waiting to try again: nothing plays, only the texture is still held.
    bool gaveWay = false;
    try {
        auto reserving = controller->reserveTexture(key, native.width(), native.height());
        reservation = co_await std::move(reserving);
        // The view went while the texture was reserved: nothing is started for it.
        if (!view) {
            controller->releaseTexture(key);
            done->complete();
            co_return;
        }
        for (int attempt = 1;; ++attempt) {
            std::exception_ptr refused;
            done->opening(reservation->cameraId);
            try {
                auto starting =
                    controller->startStream(reservation->cameraId, url, native.width(), native.height());
                co_await std::move(starting);
            } catch (...) {
                refused = std::current_exception();
            }
            done->opened();
            if (!refused) break;
            const bool current = view && view->startGeneration_ == generation;
            const bool notListening = isConnectionRefused(refused);
            if (!current || !(notListening || isServerBusy(refused))) {
                failure = refused;
                break;
            }
            if (attempt == kServerBusyAttempts) {
                const QString why =
                    notListening ? QStringLiteral(
                                       "The camera's RTSP server refused the connection %1 times in a row; "
                                       "it may still be starting the stream. Start the preview again. (%2)")
                                 : QStringLiteral(
                                       "The camera's RTSP server answered with a server error %1 times in a "
                                       "row; it may still be setting up the stream. Start the preview "
                                       "again. (%2)");
                failure = std::make_exception_ptr(
                    RtspServerBusyError(why.arg(kServerBusyAttempts).arg(refusalText(refused))));
                break;
            }
            const int pauseMs = kServerBusyRetryMs * attempt;
            devLogInfo(QStringLiteral("Bralix RTSP server busy (%1); trying again in %2 ms")
                           .arg(refusalText(refused))
                           .arg(pauseMs),
                       kBralixRtspTextureTag);
            auto stopping = stopStart(controller, reservation->cameraId);
            co_await std::move(stopping);
            QObject* owner = view.data();
            auto pause = delayWhileAlive(owner, pauseMs);
            const bool waited = co_await std::move(pause);
            if (!waited || !view || view->startGeneration_ != generation) {
                gaveWay = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (gaveWay) {
        controller->releaseTexture(key);
        done->complete();
        co_return;
    }
    if (!failure) {
        if (view && view->startGeneration_ == generation && view->config_.url == url &&
            view->config_.textureKey == key) {
            view->reservation_ = reservation;
            view->textureKey_ = key;
            view->starting_ = false;
            view->errorMessage_.reset();
            view->refresh();
        } else {
            // Stopped already when the view went while the plug-in opened it.
            auto releasing = stopAndRelease(controller, done->stopSent() ? std::nullopt : reservation, key);
            co_await std::move(releasing);
        }
        done->complete();
        co_return;
    }
    if (reservation) {
        auto releasing = stopAndRelease(controller, done->stopSent() ? std::nullopt : reservation, key);
        co_await std::move(releasing);
    }
    const QString text = errorText(failure);
    if (view && view->startGeneration_ == generation) {
        devLogError(QStringLiteral("Failed to start Bralix RTSP texture"), kBralixRtspTextureTag, text,
                    QStringLiteral("BralixRtspTextureState::runStart"));
    } else {
        // A newer start (or the view's end) stopped this one on purpose: nothing went wrong.
        devLog(QStringLiteral("Superseded Bralix RTSP start ended: ") + text, kBralixRtspTextureTag);
    }
    if (view && view->startGeneration_ == generation) {
        view->reservation_.reset();
        view->textureKey_.reset();
        view->starting_ = false;
        view->errorMessage_ = text;
        view->refresh();
    }
    done->complete();
}

QCoro::Task<> BralixRtspTextureState::stopAndRelease(BralixRtspTextureController* controller,
                                                     std::optional<BralixRtspTextureReservation> reservation,
                                                     std::optional<QString> key) {
    if (reservation) {
        try {
            auto stopping = controller->stopStream(reservation->cameraId);
            co_await std::move(stopping);
        } catch (...) {
            logStopFailure(std::current_exception());
        }
    }
    if (key) controller->releaseTexture(*key);
}

void BralixRtspTextureState::restart() {
    auto restarting = runRestart(QPointer<BralixRtspTextureState>(this), &controller_);
    (void)restarting;  // not awaited by anyone: a later restart waits for its start instead
}

QCoro::Task<> BralixRtspTextureState::runRestart(QPointer<BralixRtspTextureState> view,
                                                 BralixRtspTextureController* controller) {
    const std::optional<BralixRtspTextureReservation> reservation =
        std::exchange(view->reservation_, std::nullopt);
    const std::optional<QString> key = std::exchange(view->textureKey_, std::nullopt);
    const std::shared_ptr<Completion> previous = view->startFuture_;
    ++view->startGeneration_;
    view->starting_ = true;
    view->errorMessage_.reset();
    view->refresh();

    if (previous) {
        Completion::Awaiter waiting{previous.get()};
        co_await waiting;
    }
    auto releasing = stopAndRelease(controller, reservation, key);
    co_await std::move(releasing);
    if (!view) co_return;
    const std::shared_ptr<Completion> next = view->start();
    view->startFuture_ = next;
    Completion::Awaiter waiting{next.get()};
    co_await waiting;
}

void BralixRtspTextureState::didUpdate(BralixRtspTextureConfig next) {
    const BralixRtspTextureConfig old = std::exchange(config_, std::move(next));
    if (old.url == config_.url && old.textureKey == config_.textureKey) {
        if (nativeDimensions(old.size) == nativeDimensions(config_.size)) return;
        resizeTimer_->stop();
        resizePending_ = true;
        QPointer<BralixRtspTextureState> self(this);
        resizeTimer_->start(BralixRtspTexture::kResizeDebounceMs, [self] {
            if (!self || !self->resizePending_) return;
            self->resizePending_ = false;
            // A size that came back within the pause is no resize: the stream plays at it already.
            if (nativeDimensions(self->config_.size) == self->startedSize_) return;
            self->restart();
        });
        return;
    }
    resizeTimer_->stop();
    resizePending_ = false;
    restart();
}

void BralixRtspTextureState::refresh() {
    if (errorMessage_) {
        errorText_->setText(*errorMessage_);
        pages_->setCurrentWidget(errorPage_);
        return;
    }
    if (starting_ || !reservation_) {
        pages_->setCurrentWidget(spinnerPage_);
        return;
    }
    texture_->setTextureId(reservation_->textureId);
    pages_->setCurrentWidget(playingPage_);
}

}  // namespace zv
