#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "features/camera_preview/domain/entities/camera_preview_target.h"
#include "features/camera_preview/presentation/utils/preview_timer.h"

namespace zv {

class BralixRtspTexture;
class ProviderContainer;
struct CameraPreviewState;

// The picture of a Bralix camera in the main preview: its RTSP stream decoded into a texture, with
// the camera's inference results drawn over it when an overlay is given.
class BralixPlayer : public QWidget {
    Q_OBJECT
public:
    // Makes the view drawn over the picture for the camera's inference stream address; owned by
    // the player's texture view.
    using OverlayFactory = std::function<QWidget*(const QString& inferenceStreamUri)>;

    struct Inputs {
        BralixPreviewTarget target;
        QSizeF previewBox;
        bool isStreaming = false;
        std::optional<QString> bralixRtspUrl;
        int bralixPlayerGeneration = 0;

        bool operator==(const Inputs&) const = default;
    };

    BralixPlayer(ProviderContainer& container, Inputs inputs, OverlayFactory overlayFactory = {},
                 PreviewTimerFactory timerFactory = makeQtPreviewTimer, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // Null while there is nothing to play.
    BralixRtspTexture* rtspTexture() const;

    // The preview's address, else the camera's; none when neither has one.
    static std::optional<QString> rtspUrlOf(const Inputs& inputs);
    // "http://<ip>:<port>/ai/inference/stream"
    static QString inferenceStreamUri(const BralixPreviewTarget& target);
    static QString textureKeyFor(const QString& ip);
    static QString identityKeyFor(const QString& ip, int generation);

private:
    void rebuild();

    ProviderContainer& container_;
    Inputs inputs_;
    OverlayFactory overlayFactory_;
    PreviewTimerFactory timerFactory_;
    QPointer<BralixRtspTexture> texture_;
};

}  // namespace zv
