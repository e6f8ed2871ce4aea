#include "embedder/texture_view.h"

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
        if (id == textureId_) update();
    });
}

void TextureView::setTextureId(int64_t id) {
    if (id == textureId_) return;
    textureId_ = id;
    lastFrame_ = QImage();
    update();
}

void TextureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (registry_ && textureId_ >= 0) {
        if (!registry_->contains(textureId_)) {
            lastFrame_ = QImage();
        } else {
            QImage frame = registry_->copyFrame(textureId_, size());
            if (!frame.isNull()) {
                lastFrame_ = std::move(frame);
                ++framesDrawn_;
            }
        }
    }
    if (lastFrame_.isNull()) return;
    QSize fitted = lastFrame_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, lastFrame_);
}

}  // namespace zv
