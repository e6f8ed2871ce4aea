#include "features/camera_preview/presentation/widgets/camera_preview_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_view.h"
#include "features/camera_preview/di/providers/camera_preview_providers.h"
#include "features/camera_preview/di/providers/main_preview_tools_controls_slot_provider.h"
#include "features/camera_preview/presentation/providers/camera_preview_command_controller.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_software_rendering_frames_notifier.h"
#include "features/bralix/di/bralix_inference_providers.h"
#include "features/bralix/presentation/providers/bralix_inference_frame_notifier.h"
#include "features/camera_preview/presentation/widgets/bralix_player.h"
#include "features/camera_preview/presentation/widgets/camera_preview_feedback_listener.h"
#include "features/camera_preview/presentation/widgets/fps_display.h"
#include "features/camera_preview/presentation/widgets/preview_picture_overlays.h"
#include "features/preview_overlay/presentation/widgets/bralix_metadata_overlay.h"
#include "features/preview_overlay/presentation/widgets/imu_preview_overlay.h"
#include "features/camera_preview/presentation/widgets/settings_preview_controls.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

namespace {

// The camera's inference results over its picture; the stream's loop lives on for the run, the
// overlay follows it while it shows.
QWidget* bralixInferenceOverlay(ProviderContainer& container, const QString& inferenceStreamUri) {
    auto* overlay = new BralixMetadataOverlay;
    overlay->setObjectName(QStringLiteral("camera-preview-inference-overlay"));
    auto& frames = container.read(bralixInferenceFrameProvider, inferenceStreamUri);
    overlay->setFrame(frames.state().frame);
    frames.listen(overlay, [overlay](const BralixInferenceFrameValue&, const BralixInferenceFrameValue& next) {
        overlay->setFrame(next.frame);
    });
    return overlay;
}

}  // namespace

CameraPreviewSection::CameraPreviewSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      preview_(container.readShared(cameraPreviewNotifierProvider)),
      softwareRendering_(container.read(isMainPreviewSoftwareRenderingProvider)) {
    setObjectName(QStringLiteral("CameraPreviewSection"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("camera-preview-content"));
    content->setAttribute(Qt::WA_StyledBackground);
    // Dark like the picture, so the white frame-rate text reads under it.
    content->setStyleSheet(QStringLiteral("#camera-preview-content { background: #101010; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto* pictureArea = new QWidget;
    pictureArea->setObjectName(QStringLiteral("camera-preview-picture"));
    pictureArea->setAttribute(Qt::WA_StyledBackground);
    pictureArea->setStyleSheet(QStringLiteral("#camera-preview-picture { background: black; }"));
    // Takes the room the workspace gives; a frame's own size never pushes the panels below away.
    pictureArea->setMinimumSize(160, 90);
    pictureArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture_ = new QStackedLayout(pictureArea);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("camera-preview-message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setStyleSheet(QStringLiteral("color: #cfcfcf;"));
    picture_->addWidget(message_);
    texture_ = new TextureView(container.read(pluginHostProvider).textures());
    texture_->setObjectName(QStringLiteral("camera-preview-texture"));
    picture_->addWidget(texture_);
    bralix_ = new BralixPreviewSurface(container, [&container](const QString& inferenceStreamUri) {
        return bralixInferenceOverlay(container, inferenceStreamUri);
    });
    picture_->addWidget(bralix_);
    new PreviewPictureOverlays(container, pictureArea);
    new ImuPreviewOverlay(container, pictureArea);
    column->addWidget(pictureArea, 1);

    auto* row = new QHBoxLayout;
    playStop_ = new QToolButton;
    playStop_->setObjectName(QStringLiteral("camera-preview-play-stop"));
    playStop_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    playStop_->setMinimumWidth(90);
    connect(playStop_, &QToolButton::clicked, this, &CameraPreviewSection::onPlayStopClicked);
    row->addWidget(playStop_);
    spinner_ = new BusySpinner(20);
    spinner_->setObjectName(QStringLiteral("camera-preview-spinner"));
    row->addWidget(spinner_);
    // Left of the error text: the workspace's bottom-right corner holds the collapsed panels' tabs.
    fps_ = new FpsDisplay(container);
    row->addWidget(fps_);
    row->addWidget(new SettingsPreviewControls(container));
    if (const auto& toolsControls = container.read(mainPreviewToolsControlsSlotProvider).create) {
        row->addWidget(toolsControls(container));
    }
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("camera-preview-error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #ff6e62;"));
    row->addWidget(error_, 1);
    column->addLayout(row);
    column->addWidget(new SettingsPreviewFooter(container));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CameraPreviewFeedbackListener(container, content));

    preview_->listen(this, [this](const CameraPreviewState&, const CameraPreviewState& next) { apply(next); });
    if (softwareRendering_) {
        frameConnection_ = container.read(mainPreviewSoftwareRenderingFramesProvider)
                               .listen(this, [this](const auto&, const auto&) { showSoftwareFrame(); });
    }
    apply(preview_->state());
}

CameraPreviewSection::~CameraPreviewSection() = default;

void CameraPreviewSection::apply(const CameraPreviewState& state) {
    const bool hasTarget = state.target.has_value();
    playStop_->setVisible(hasTarget && !state.isLoading);
    playStop_->setText(state.isStreaming ? QStringLiteral("Stop") : QStringLiteral("Play"));
    playStop_->setIcon(style()->standardIcon(state.isStreaming ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
    spinner_->setVisible(hasTarget && state.isLoading);
    error_->setText(state.errorMessage.value_or(QString()));
    bralix_->showPreview(state);

    if (!hasTarget) {
        message_->setText(QStringLiteral("No camera selected"));
        picture_->setCurrentWidget(message_);
        return;
    }
    if (std::holds_alternative<BralixPreviewTarget>(*state.target)) {
        picture_->setCurrentWidget(bralix_);
        return;
    }
    if (!state.isStreaming || !state.localTextureDevicePath) {
        message_->clear();
        picture_->setCurrentWidget(message_);
        return;
    }
    if (softwareRendering_) {
        showSoftwareFrame();
        return;
    }
    const auto textureId = container_.read(videoTextureRegistryProvider).textureIdFor(*state.localTextureDevicePath);
    texture_->setTextureId(textureId.value_or(-1));
    picture_->setCurrentWidget(texture_);
}

void CameraPreviewSection::showSoftwareFrame() {
    const CameraPreviewState& state = preview_->state();
    if (!state.isStreaming || !state.localTextureDevicePath) return;
    const auto frame =
        container_.read(mainPreviewSoftwareRenderingFramesProvider).state().value(*state.localTextureDevicePath);
    if (!frame) return;
    if (!software_) {
        software_ = new SoftwareRenderedCamera(frame->bytes, frame->width, frame->height, frame->format);
        software_->setObjectName(QStringLiteral("camera-preview-software"));
        picture_->addWidget(software_);
    } else {
        software_->setFrame(frame->bytes, frame->width, frame->height, frame->format);
    }
    picture_->setCurrentWidget(software_);
}

void CameraPreviewSection::onPlayStopClicked() {
    auto& commands = container_.read(cameraPreviewCommandProvider);
    // The controller reports every outcome itself and never throws.
    (void)(preview_->state().isStreaming ? commands.stopStreaming() : commands.startStreaming());
}

}  // namespace zv
