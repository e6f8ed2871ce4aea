#include "embedder/texture_view.h"

#include <cstdlib>

#include <QPainter>

#include "embedder/texture_registry.h"

namespace zv {

TextureView::TextureView(TextureRegistry& registry, int64_t textureId, QWidget* parent)
    : QWidget(parent), registry_(&registry), textureId_(textureId) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&registry, &TextureRegistry::frameAvailable, this, [this](qint64 id) {
        if (id == textureId_) update();
    });
    connect(&registry, &TextureRegistry::textureUnregistered, this, [this](qint64 id) {
        // The frame goes back at once: the plug-in may free its texture only after that.
        if (id != textureId_) return;
        lastFrame_ = QImage();
        update();
    });
}

void TextureView::setTextureId(int64_t id) {
    if (id == textureId_) return;
    textureId_ = id;
    lastFrame_ = QImage();
    update();
}

QSize TextureView::deviceSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void TextureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize device = deviceSize();
    if (registry_ && textureId_ >= 0) {
        if (!registry_->contains(textureId_)) {
            lastFrame_ = QImage();
        } else {
            // Asking with the drawn size lets the texture make its next frames at that size.
            QImage frame = registry_->sharedFrame(textureId_, device);
            if (!frame.isNull()) {
                lastFrame_ = std::move(frame);
                ++framesDrawn_;
            }
        }
    }
    // Black behind: the bars, and the transparent parts of a frame (a rendered scene).
    painter.fillRect(rect(), Qt::black);
    if (lastFrame_.isNull()) return;
    const QSize fitted = lastFrame_.size().scaled(device, Qt::KeepAspectRatio);
    // A frame made for this size is drawn pixel for pixel; any other (a resize, a texture that
    // keeps its own size) is scaled.
    const bool exact = lastFrame_.width() <= device.width() && lastFrame_.height() <= device.height() &&
                       std::abs(fitted.width() - lastFrame_.width()) <= 2 &&
                       std::abs(fitted.height() - lastFrame_.height()) <= 2;
    const QSize drawn = exact ? lastFrame_.size() : fitted;
    const qreal ratio = devicePixelRatioF();
    const QRectF target(
        QPointF((device.width() - drawn.width()) / 2, (device.height() - drawn.height()) / 2) / ratio,
        QSizeF(drawn) / ratio);
    if (exact && ratio == 1.0) {
        painter.drawImage(target.topLeft().toPoint(), lastFrame_);
        return;
    }
    if (!exact) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, lastFrame_);
}

}  // namespace zv
