/*
 * Decides from one set of inputs whether a texture view exists and how it is configured. The
 * constructor and setInputs both end in rebuild, which deletes the view, reconfigures it or
 * creates it. The static helpers derive the stream addresses and keys from the inputs alone.
 */
#include "features/camera_preview/presentation/widgets/bralix_player.h"

#include <algorithm>

#include <QGridLayout>
#include <QResizeEvent>

#include "features/camera_preview/presentation/state/camera_preview_state.h"
#include "features/camera_preview/presentation/widgets/bralix_rtsp_texture.h"

namespace zv {

BralixPlayer::BralixPlayer(ProviderContainer& container, Inputs inputs, OverlayFactory overlayFactory,
                           PreviewTimerFactory timerFactory, QWidget* parent)
    : QWidget(parent),
      container_(container),
      inputs_(std::move(inputs)),
      overlayFactory_(std::move(overlayFactory)),
      timerFactory_(std::move(timerFactory)) {
    setObjectName(QStringLiteral("BralixPlayer"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs the grid layout set above, because rebuild casts layout() to it.
    rebuild();
}

BralixRtspTexture* BralixPlayer::rtspTexture() const { return texture_; }

std::optional<QString> BralixPlayer::rtspUrlOf(const Inputs& inputs) {
    // Presence decides, not content: a preview address that is set but empty still wins.
    if (inputs.bralixRtspUrl) return inputs.bralixRtspUrl;
    return inputs.target.rtspUrl;
}

QString BralixPlayer::inferenceStreamUri(const BralixPreviewTarget& target) {
    return QStringLiteral("http://%1:%2/ai/inference/stream").arg(target.ip).arg(target.port);
}

QString BralixPlayer::textureKeyFor(const QString& ip) { return QStringLiteral("bralix-rtsp-") + ip; }

// Address A with generation 2 gives "bralix-rtsp-A-2". A new generation changes this key but not
// the texture key, which makes the texture view replace its running part.
QString BralixPlayer::identityKeyFor(const QString& ip, int generation) {
    return textureKeyFor(ip) + QLatin1Char('-') + QString::number(generation);
}

void BralixPlayer::setInputs(Inputs inputs) {
    if (inputs == inputs_) return;
    inputs_ = std::move(inputs);
    rebuild();
}

void BralixPlayer::rebuild() {
    const std::optional<QString> url = rtspUrlOf(inputs_);
    if (!inputs_.isStreaming || !url) {
        // The QPointer turns null by itself, so the next playable inputs create a new view;
        // deleting null does nothing.
        delete texture_;
        return;
    }
    BralixRtspTextureConfig config{*url, textureKeyFor(inputs_.target.ip), inputs_.previewBox,
                                   identityKeyFor(inputs_.target.ip, inputs_.bralixPlayerGeneration)};
    if (texture_) {
        // The view compares configurations itself: a new identity key replaces its running part, a
        // new URL or texture key restarts the stream, and a new size alone restarts it after a
        // pause.
        texture_->setConfig(std::move(config));
        return;
    }
    // Calling an empty std::function would throw, so a missing factory simply means no overlay.
    QWidget* overlay = overlayFactory_ ? overlayFactory_(inferenceStreamUri(inputs_.target)) : nullptr;
    texture_ = new BralixRtspTexture(container_, config.url, config.textureKey, config.size, overlay,
                                     config.identityKey, timerFactory_);
    static_cast<QGridLayout*>(layout())->addWidget(texture_, 0, 0, Qt::AlignCenter);
}

}  // namespace zv
