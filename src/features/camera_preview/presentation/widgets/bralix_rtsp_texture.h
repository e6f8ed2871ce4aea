#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "features/camera_preview/domain/services/bralix_rtsp_texture_controller.h"
#include "features/camera_preview/presentation/utils/preview_timer.h"

class QLabel;
class QStackedLayout;

namespace zv {

class ProviderContainer;
class TextureRegistry;
class TextureView;

// What a Bralix RTSP view plays, at which size, under which texture key.
struct BralixRtspTextureConfig {
    QString url;
    QString textureKey;
    QSizeF size;
    // A change makes a new running view.
    std::optional<QString> identityKey;

    bool operator==(const BralixRtspTextureConfig&) const = default;
};

class BralixRtspTextureState;

// Plays an RTSP address into a texture of the video output plug-in: reserves the texture under the
// key, has the plug-in decode into it, restarts on a change of address, key or (200 ms after the
// last change) rounded size, and releases everything when it goes. Shows a spinner while starting,
// the picture with the overlay while playing, or "Failed to load RTSP stream" with the error.
class BralixRtspTexture : public QWidget {
    Q_OBJECT
public:
    static constexpr int kResizeDebounceMs = 200;

    // overlay: drawn over the picture, filling it; owned by this view.
    BralixRtspTexture(ProviderContainer& container, QString url, QString textureKey, QSizeF size,
                      QWidget* overlay = nullptr, std::optional<QString> identityKey = std::nullopt,
                      PreviewTimerFactory timerFactory = makeQtPreviewTimer, QWidget* parent = nullptr);
    ~BralixRtspTexture() override;

    const BralixRtspTextureConfig& config() const { return config_; }
    // The configuration changed: reaches the running view as an update, or replaces it when the
    // identity key differs.
    void setConfig(BralixRtspTextureConfig config);
    BralixRtspTextureState* running() const { return running_; }
    QWidget* overlay() const { return overlay_; }

private:
    void makeRunning();

    ProviderContainer& container_;
    BralixRtspTextureConfig config_;
    QPointer<QWidget> overlay_;
    PreviewTimerFactory timerFactory_;
    BralixRtspTextureState* running_ = nullptr;
};

// The running view of a BralixRtspTexture.
class BralixRtspTextureState : public QWidget {
    Q_OBJECT
public:
    BralixRtspTextureState(BralixRtspTextureController& controller, TextureRegistry& textures,
                           BralixRtspTextureConfig config, QWidget* overlay,
                           const PreviewTimerFactory& timerFactory, QWidget* parent);
    // Disposal: stale starts release what they make; the stored texture is stopped and released
    // without waiting.
    ~BralixRtspTextureState() override;

    void didUpdate(BralixRtspTextureConfig next);
    // Gives the overlay back before the view goes.
    void detachOverlay(QWidget* newParent);

    bool isStarting() const { return starting_; }
    // A new size waits out kResizeDebounceMs before the view restarts at it.
    bool isResizePending() const { return resizePending_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<BralixRtspTextureReservation>& reservation() const { return reservation_; }
    int startGeneration() const { return startGeneration_; }
    TextureView* textureView() const { return texture_; }

    // Each dimension rounded to the nearest integer, halves away from zero.
    static QSize nativeDimensions(const QSizeF& size);

    // A camera's RTSP server answers a server error (5XX) while it still sets up, or tears down, the
    // stream of a client just gone, and refuses connections until it listens, which may be a moment
    // after the camera said its stream started (a busy camera or computer): such a refusal is tried
    // again, a few times, a little later.
    static constexpr int kServerBusyAttempts = 3;
    static constexpr int kServerBusyRetryMs = 300;
    static bool isServerBusy(const std::exception_ptr& failure);
    static bool isConnectionRefused(const std::exception_ptr& failure);

    class Completion;

private:
    static QCoro::Task<> runStart(QPointer<BralixRtspTextureState> view,
                                  BralixRtspTextureController* controller, int generation, QString url,
                                  QString key, QSize native, std::shared_ptr<Completion> done);
    static QCoro::Task<> runRestart(QPointer<BralixRtspTextureState> view,
                                    BralixRtspTextureController* controller);
    static QCoro::Task<> stopAndRelease(BralixRtspTextureController* controller,
                                        std::optional<BralixRtspTextureReservation> reservation,
                                        std::optional<QString> key);
    std::shared_ptr<Completion> start();
    void restart();
    void refresh();

    BralixRtspTextureController& controller_;
    BralixRtspTextureConfig config_;
    std::optional<BralixRtspTextureReservation> reservation_;
    std::optional<QString> textureKey_;
    bool starting_ = true;
    std::optional<QString> errorMessage_;
    int startGeneration_ = 0;
    // The rounded size of the last start: what the stream plays, or will play, at.
    QSize startedSize_;
    // shared: a restart under way waits on it, whether this view is gone or not
    std::shared_ptr<Completion> startFuture_;
    std::unique_ptr<PreviewTimer> resizeTimer_;
    bool resizePending_ = false;

    QStackedLayout* pages_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    QWidget* playingPage_ = nullptr;
    TextureView* texture_ = nullptr;
    QPointer<QWidget> overlay_;
};

}  // namespace zv
