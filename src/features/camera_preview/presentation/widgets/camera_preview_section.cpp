#include "features/camera_preview/presentation/widgets/camera_preview_section.h"

#include <algorithm>

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_inference_providers.h"
#include "features/bralix/presentation/providers/bralix_inference_frame_notifier.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/view_models/camera_preview_view_model.h"
#include "features/camera_preview/presentation/widgets/bralix_player.h"
#include "features/camera_preview/presentation/widgets/camera_preview_control_row.h"
#include "features/camera_preview/presentation/widgets/camera_preview_feedback_listener.h"
#include "features/camera_preview/presentation/widgets/camera_preview_viewport.h"
#include "features/camera_preview/presentation/widgets/camera_texture_widget.h"
#include "features/camera_preview/presentation/widgets/settings_preview_controls.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "features/preview_overlay/presentation/widgets/bralix_metadata_overlay.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

namespace {

// The camera's inference results over its picture; the stream's loop lives on for the run, the
// overlay follows it while it shows.
QWidget* sectionInferenceOverlay(ProviderContainer& container, const QString& inferenceStreamUri) {
    auto* overlay = new BralixMetadataOverlay;
    overlay->setObjectName(QStringLiteral("camera-preview-inference-overlay"));
    auto& frames = container.read(bralixInferenceFrameProvider, inferenceStreamUri);
    overlay->setFrame(frames.state().frame);
    frames.listen(overlay,
                  [overlay](const BralixInferenceFrameValue&, const BralixInferenceFrameValue& next) {
                      overlay->setFrame(next.frame);
                  });
    return overlay;
}

}  // namespace

QSizeF CameraPreviewSection::calculateCameraDimensions(double maxWidth, double maxHeight) {
    const double availableWidth = std::max(maxWidth - kEdgeReserve, 0.0);
    const double availableHeight = std::max(maxHeight - kRowsReserve - kEdgeReserve, 0.0);
    if (availableWidth < kMinBoxWidth || availableHeight < kMinBoxHeight)
        return {kMinBoxWidth, kMinBoxHeight};
    const double width =
        availableWidth / availableHeight > kAspectRatio ? availableHeight * kAspectRatio : availableWidth;
    return {std::max(width, kMinBoxWidth), std::max(width / kAspectRatio, kMinBoxHeight)};
}

CameraPreviewSection::CameraPreviewSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      viewModel_(container.read(cameraPreviewViewModelProvider).watch()),
      zoomHover_(container.read(zoomIndicatorHoverProvider)) {
    setObjectName(QStringLiteral("CameraPreviewSection"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("camera-preview-content"));
    content->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);

    content_ = content;
    boxArea_ = new QWidget;
    boxArea_->setObjectName(QStringLiteral("camera-preview-box-area"));
    // As high as the picture; its width is the room the workspace gives, so a frame's own size
    // never pushes the panels beside it away.
    boxArea_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    boxArea_->setMinimumWidth(static_cast<int>(kMinBoxWidth));
    ProviderContainer* c = &container;
    viewport_ = new CameraPreviewViewport(
        container, calculateCameraDimensions(0, 0), viewModel_->state(), zoomHover_.state(),
        [c](const QString& uri) { return sectionInferenceOverlay(*c, uri); }, boxArea_);
    column->addWidget(boxArea_);
    column->addSpacing(12);
    row_ = new CameraPreviewControlRow(container);
    column->addWidget(row_);
    // The reason a stream ended on its own (a camera error); commands report through snack bars.
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("camera-preview-error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setStyleSheet(QStringLiteral("color: #ff6e62;"));
    error_->hide();
    column->addWidget(error_);
    column->addSpacing(8);
    footer_ = new SettingsPreviewFooter(container);
    column->addWidget(footer_);
    column->addStretch(1);
    content->installEventFilter(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new CameraPreviewFeedbackListener(container, content));
    // The bordered panel is as tall as the picture and its rows; the room the picture cannot use
    // (its width decides) stays outside it.
    outer->addStretch(1);

    viewModel_->listen(this, [this](const auto&, const auto&) { relayout(); });
    auto& preview = container.read(cameraPreviewNotifierProvider);
    const auto showError = [this](const CameraPreviewState& state) {
        error_->setText(state.errorMessage.value_or(QString()));
        error_->setVisible(state.errorMessage.has_value() && !state.isStreaming);
    };
    preview.listen(
        this, [showError](const CameraPreviewState&, const CameraPreviewState& next) { showError(next); });
    showError(preview.state());
    zoomHover_.listen(this, [this](bool, bool) { relayout(); });
    bindTheme(content, [content](const ThemeColors& colors) {
        // Dark like the picture, so the white frame-rate text reads under it.
        content->setStyleSheet(
            QStringLiteral("#camera-preview-content { background: #101010; border: 1.5px solid %1; }")
                .arg(colors.primaryColor.name(QColor::HexArgb)));
    });
    relayout();
}

CameraPreviewSection::~CameraPreviewSection() = default;

bool CameraPreviewSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void CameraPreviewSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void CameraPreviewSection::relayout() {
    // The rows keep the height they need (the footer grows with the IMU data panel), so the box is
    // computed with their real height in place of the fixed reserve: the picture never covers them.
    // The room is the whole section's; the bordered panel then takes only what it shows.
    const QMargins frame = content_->layout()->contentsMargins();
    const int width = std::max(0, this->width() - frame.left() - frame.right());
    const int height = std::max(0, this->height() - frame.top() - frame.bottom());
    int rows = 12 + row_->sizeHint().height() + 8;
    if (!error_->isHidden()) rows += error_->heightForWidth(width);
    if (!footer_->isHidden()) rows += footer_->sizeHint().height();
    previewBox_ = calculateCameraDimensions(width, height - rows + kRowsReserve);
    viewport_->setInputs(previewBox_, viewModel_->state(), zoomHover_.state());
    if (boxArea_->height() != viewport_->height()) boxArea_->setFixedHeight(viewport_->height());
    viewport_->move(std::max(0, (width - viewport_->width()) / 2), 0);
    const int panel = std::min(this->height(), viewport_->height() + rows + frame.top() + frame.bottom());
    if (content_->maximumHeight() != panel) content_->setMaximumHeight(panel);
}

TextureView* CameraPreviewSection::textureView() const {
    const auto* local = viewport_->surface()->localPicture();
    return local && local->picture() ? local->picture()->textureView() : nullptr;
}

SoftwareRenderedCamera* CameraPreviewSection::softwareView() const {
    const auto* local = viewport_->surface()->localPicture();
    return local && local->picture() ? local->picture()->softwareView() : nullptr;
}

BralixPlayer* CameraPreviewSection::bralixPlayer() const { return viewport_->surface()->bralixPlayer(); }

}  // namespace zv
