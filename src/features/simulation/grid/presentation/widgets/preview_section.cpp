/*
 * Paints a black area for one simulation slot and keeps at most one child view in it that shows
 * the slot's picture. A new slot state or a change of the software frame leads to rebuild(), which
 * picks the source, lets one of the show methods reuse or replace the view, and then places it.
 * Resizing repeats the placing alone. Texture frames announced by the registry take another path:
 * they are matched to the view now showing and passed on as rate and picture reports.
 */
#include "features/simulation/grid/presentation/widgets/preview_section.h"

#include <QPainter>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_registry.h"
#include "embedder/texture_view.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/camera_preview/presentation/widgets/bralix_rtsp_texture.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_fps_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_pictures.h"
#include "features/simulation/grid/presentation/providers/simulation_software_rendering_frames_notifier.h"
#include "features/simulation/grid/presentation/utils/simulation_preview_geometry.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

// The slot must not be null, since its index is read here. frame_ is bound to that index for the
// widget's lifetime; setSlot() does not bind it again, so later slots are expected to have the
// same index.
PreviewSection::PreviewSection(ProviderContainer& container, std::shared_ptr<const SimulationSlotEntity> slot,
                               bool isStreaming, QWidget* parent)
    : QWidget(parent),
      container_(container),
      slot_(std::move(slot)),
      streaming_(isStreaming),
      frame_(container.read(simulationSoftwareRenderingFrameProvider, slot_->slotIndex())) {
    setObjectName(QStringLiteral("simulationSlotPreview_%1").arg(slot_->slotIndex()));
    // With an ignored size hint the picture cannot push the grid's cells apart; the area takes
    // whatever the layout gives.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Runs when a frame arrives and also when it is cleared, so the preview can fall back to the
    // camera's own source. The picture is reported after the rebuild, when the view already holds
    // the new frame.
    frame_.listen(this, [this](const auto&, const auto&) {
        rebuild();
        if (streaming_ && frame_.state())
            container_.read(simulationSlotPicturesProvider).report(slot_->slotIndex());
    });
    // A network camera's rate is that of the pictures its player puts here.
    connect(&container.read(pluginHostProvider).textures(), &TextureRegistry::frameAvailable, this,
            [this](qint64 id) { onFrameAvailable(id); });
    // Single shot, and started again by each shown network picture, so it fires only after 1500 ms
    // without one.
    pictureStall_.setSingleShot(true);
    pictureStall_.setInterval(kPictureStallMs);
    connect(&pictureStall_, &QTimer::timeout, this,
            [this] { container_.read(simulationSlotFpsProvider).framesStopped(slot_->slotIndex()); });
    // The first build needs the frame and the slot in place; nothing is shown before it.
    rebuild();
}

PreviewSection::~PreviewSection() = default;

// The registry announces frames of every texture, so the id has to be matched to this slot's
// picture. A local camera's texture is reported as a picture only; a network camera's frame also
// feeds the slot's rate and restarts the stall timer.
void PreviewSection::onFrameAvailable(qint64 textureId) {
    if (!streaming_) return;
    if (kind_ == SimulationPreviewKind::texture && textureId_ == textureId) {
        container_.read(simulationSlotPicturesProvider).report(slot_->slotIndex());
        return;
    }
    auto* view = qobject_cast<BralixRtspTexture*>(picture_.data());
    // A view whose player is not running yet has no texture to compare with.
    if (!view || !view->running()) return;
    const auto& reservation = view->running()->reservation();
    if (!reservation || reservation->textureId != textureId) return;
    container_.read(simulationSlotFpsProvider).frameShown(slot_->slotIndex());
    pictureStall_.start();
    container_.read(simulationSlotPicturesProvider).report(slot_->slotIndex());
}

QString PreviewSection::rtspTextureKey(int slotIndex) {
    return QStringLiteral("simulation-bralix-rtsp-") + QString::number(slotIndex);
}

void PreviewSection::setSlot(std::shared_ptr<const SimulationSlotEntity> slot, bool isStreaming) {
    slot_ = std::move(slot);
    streaming_ = isStreaming;
    rebuild();
}

// Chooses the source in a fixed order: nothing when the slot is not streaming or has no camera,
// then a software frame if there is one, then the RTSP stream or the local texture by the camera's
// type. A software frame therefore wins over either camera type.
void PreviewSection::rebuild() {
    const auto& frame = frame_.state();
    std::optional<QSizeF> frameSize;
    if (frame) frameSize = QSizeF(frame->width, frame->height);
    // Has to come before the show methods, because showRtsp() sizes its view with
    // pictureGeometry(), which uses this ratio.
    aspectRatio_ = resolveSimulationPreviewAspectRatio(*slot_, frameSize);

    const CameraIdentity* camera = slot_->camera().get();
    if (!streaming_ || !camera) {
        showNothing();
    } else if (frame) {
        showSoftware();
    } else if (const auto* bralix = dynamic_cast<const BralixEntity*>(camera)) {
        const auto& status = bralix->streamStatus();
        const std::optional<QString> url = status ? status->rtspUrl : std::nullopt;
        if (url && !url->isEmpty()) {
            showRtsp(*url);
        } else {
            showNothing();
            // Set after showNothing(), which resets the kind to empty. The kind then tells that a
            // stream is expected although there is no address yet and the area stays black.
            kind_ = SimulationPreviewKind::rtsp;
            rtspUrl_ = url;
        }
    } else if (const auto* local = dynamic_cast<const LocalCamera*>(camera)) {
        const auto id = container_.read(videoTextureRegistryProvider).textureIdFor(local->devicePath());
        if (id) {
            showTexture(*id);
        } else {
            showNothing();
            // The same order as above: the camera is known, but its texture is not registered yet.
            kind_ = SimulationPreviewKind::texture;
        }
    } else {
        showNothing();
    }
    place();
}

void PreviewSection::showNothing() {
    kind_ = SimulationPreviewKind::empty;
    rtspUrl_.reset();
    textureId_.reset();
    setPicture(nullptr);
}

void PreviewSection::showRtsp(const QString& url) {
    kind_ = SimulationPreviewKind::rtsp;
    rtspUrl_ = url;
    textureId_.reset();
    const QString key = rtspTextureKey(slot_->slotIndex());
    const QSizeF size(pictureGeometry().size());
    // With an unchanged address the running view is kept and gets the new key and size, while its
    // identity key is carried over. Another address needs a new view.
    if (auto* view = qobject_cast<BralixRtspTexture*>(picture_.data()); view && view->config().url == url) {
        view->setConfig(BralixRtspTextureConfig{url, key, size, view->config().identityKey});
        return;
    }
    auto* view = new BralixRtspTexture(container_, url, key, size);
    view->setObjectName(QStringLiteral("simulationSlotTexture_%1").arg(slot_->slotIndex()));
    // The view is created without a parent; setPicture() makes it a child and so gives it an
    // owner.
    setPicture(view);
}

void PreviewSection::showTexture(std::int64_t textureId) {
    kind_ = SimulationPreviewKind::texture;
    rtspUrl_.reset();
    textureId_ = textureId;
    if (auto* view = qobject_cast<TextureView*>(picture_.data())) {
        view->setTextureId(textureId);
        return;
    }
    auto* view = new TextureView(container_.read(pluginHostProvider).textures(), textureId);
    view->setObjectName(QStringLiteral("simulationSlotTexture_%1").arg(slot_->slotIndex()));
    setPicture(view);
}

void PreviewSection::showSoftware() {
    kind_ = SimulationPreviewKind::software;
    rtspUrl_.reset();
    textureId_.reset();
    // Precondition: a frame is present. rebuild() calls this only after checking that.
    const auto& frame = *frame_.state();
    if (auto* view = qobject_cast<SoftwareRenderedCamera*>(picture_.data())) {
        view->setFrame(frame.bytes, frame.width, frame.height, frame.format);
        return;
    }
    auto* view = new SoftwareRenderedCamera(frame.bytes, frame.width, frame.height, frame.format);
    view->setObjectName(QStringLiteral("simulationSlotTexture_%1").arg(slot_->slotIndex()));
    setPicture(view);
}

// Replaces the child view and takes ownership of the new one. Null removes the old view and leaves
// the area black.
void PreviewSection::setPicture(QWidget* picture) {
    if (picture_ && picture_ != picture) {
        // The measurement of a network camera's pictures ends with its view.
        if (qobject_cast<BralixRtspTexture*>(picture_.data())) {
            // Stopped before the rate is cleared, so a late timeout cannot report a stall for a
            // view that is gone.
            pictureStall_.stop();
            container_.read(simulationSlotFpsProvider).clearSlot(slot_->slotIndex());
        }
        delete picture_.data();
    }
    picture_ = picture;
    if (!picture) return;
    picture->setParent(this);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    picture->show();
}

QRect PreviewSection::pictureGeometry() const {
    // Centres the fitted picture: one of 400 by 225 in an area of 400 by 300 starts at x 0, y
    // 37.5, before rounding to whole pixels.
    const QSizeF fitted = calculateSimulationFittedSize(QSizeF(size()), aspectRatio_);
    const QPointF origin((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    return QRectF(origin, fitted).toRect();
}

void PreviewSection::place() {
    if (!picture_) return;
    const QRect geometry = pictureGeometry();
    picture_->setGeometry(geometry);
    if (auto* view = qobject_cast<BralixRtspTexture*>(picture_.data())) {
        BralixRtspTextureConfig config = view->config();
        // The RTSP view keeps its size in its config as well, so moving the widget alone would
        // leave that value stale.
        config.size = QSizeF(geometry.size());
        view->setConfig(config);
    }
}

void PreviewSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void PreviewSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shows as bars beside or above and below a picture whose proportions differ from the area's.
    p.fillRect(rect(), Qt::black);
}

}  // namespace zv
