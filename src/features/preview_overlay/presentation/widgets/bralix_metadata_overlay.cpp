/*
 * Splits an inference frame between two child widgets that cover the same area. Detections and
 * landmark sets go to the painted layer, classifications to the panel, and setFrame shows or hides
 * each by whether it has something to display. resizeEvent stretches both over the whole overlay.
 * On a paint event the layer builds a painter from its stored frame and lets it draw at the
 * current size.
 */
#include "features/preview_overlay/presentation/widgets/bralix_metadata_overlay.h"

#include <QPainter>

#include "features/preview_overlay/presentation/widgets/bralix_classification_panel.h"
#include "features/preview_overlay/presentation/widgets/bralix_metadata_painter.h"

namespace zv {

BralixMetadataOverlay::BralixMetadataOverlay(QWidget* parent)
    : QWidget(parent), layer_(new BralixMetadataLayer(this)), panel_(new BralixClassificationPanel(this)) {
    setObjectName(QStringLiteral("bralixMetadataOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    layer_->hide();
    panel_->hide();
}

void BralixMetadataOverlay::setFrame(std::optional<BralixInferenceFrame> frame) {
    frame_ = std::move(frame);
    const bool painted = frame_ && (!frame_->detections.isEmpty() || !frame_->landmarkSets.isEmpty());
    const bool classified = frame_ && !frame_->classifications.isEmpty();
    // With nothing to paint the layer is only hidden and keeps its last frame, while the panel is
    // handed nullopt.
    if (painted) layer_->setFrame(*frame_);
    layer_->setVisible(painted);
    panel_->setFrame(classified ? frame_ : std::nullopt);
    panel_->setVisible(classified);
}

void BralixMetadataOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layer_->setGeometry(rect());
    panel_->setGeometry(rect());
}

BralixMetadataLayer::BralixMetadataLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bralixMetadataLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void BralixMetadataLayer::setFrame(const BralixInferenceFrame& frame) {
    // Compared before the assignment below, which would make the two ids equal.
    const bool newId = !frame_ || frame_->frameId != frame.frameId;
    frame_ = frame;
    if (newId) update();
}

void BralixMetadataLayer::paintEvent(QPaintEvent*) {
    if (!frame_) return;
    QPainter painter(this);
    BralixMetadataPainter(*frame_).paint(painter, QSizeF(size()));
}

}  // namespace zv
