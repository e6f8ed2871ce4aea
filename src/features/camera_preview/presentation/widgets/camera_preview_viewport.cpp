/*
 * Stacks the preview's layers and keeps them at the size of the picture's box. Inputs enter
 * through the viewport's setInputs, and its apply() hands them down to the surface, which shows a
 * local picture or a Bralix player, and to the controls, which show play, stop or a spinner. The
 * viewport and the controls both watch the overlay state of the target's id: the viewport reports
 * pointer moves to it while the target streams, and the controls read from it whether the stop
 * button may show. Masks then travel up from the round button, so the layers above the picture
 * leave the pointer to it.
 */
#include "features/camera_preview/presentation/widgets/camera_preview_viewport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_overlay_notifier.h"
#include "features/camera_preview/presentation/providers/camera_preview_command_controller.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/widgets/bralix_player.h"
#include "features/camera_preview/presentation/widgets/camera_texture_widget.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "features/preview_overlay/presentation/widgets/imu_preview_overlay.h"
#include "features/preview_overlay/presentation/widgets/zoom_indicator.h"

namespace zv {

namespace {

// A widget not yet put anywhere is only ever hidden: shown without a parent it would open a window.
void setShownInParent(QWidget* widget, bool shown) {
    if (!shown) {
        widget->hide();
    } else if (widget->parentWidget()) {
        widget->show();
    }
}

const QColor kOverlayStopRed(0xF4, 0x43, 0x36);

}  // namespace

OverlayPlayStopButton::OverlayPlayStopButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("camera-preview-play-stop"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kDiameter, kDiameter);
    setFocusPolicy(Qt::NoFocus);
    // Gives the button its text and accessible name from the start, before any stream state is
    // known.
    setStopping(false);
}

// The text is never drawn, because paintEvent paints the whole button itself; it names the action
// for accessibility. The icon changes only with the repaint that update() asks for.
void OverlayPlayStopButton::setStopping(bool stop) {
    stop_ = stop;
    setText(stop ? QStringLiteral("Stop") : QStringLiteral("Play"));
    setAccessibleName(text());
    update();
}

// Replaces the tool button's own painting: a half-transparent black disc, darker while pressed,
// with the icon on top.
void OverlayPlayStopButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, isDown() ? 160 : 128));
    p.drawEllipse(rect());
    // The icon's 48 px square, drawn on a 24-unit grid.
    const double unit = kIconSize / 24.0;
    // Centres the icon in the disc. With a 48 px icon one grid unit is 2 px, so the stop square
    // from (6, 6) to (18, 18) starts 12 px inside the icon and is 24 px wide.
    const QPointF origin((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0);
    auto at = [&](double x, double y) { return origin + QPointF(x * unit, y * unit); };
    if (stop_) {
        p.setBrush(kOverlayStopRed);
        p.drawRect(QRectF(at(6, 6), at(18, 18)));
    } else {
        QPainterPath triangle;
        triangle.moveTo(at(8, 5));
        triangle.lineTo(at(19, 12));
        triangle.lineTo(at(8, 19));
        triangle.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(triangle);
    }
}

// ---------------------------------------------------------------------------------------------

StreamingOverlayButton::StreamingOverlayButton(Inputs inputs, std::function<void()> onPlay,
                                               std::function<void()> onStop, QWidget* parent)
    : QWidget(parent), inputs_(inputs), onPlay_(std::move(onPlay)), onStop_(std::move(onStop)) {
    setObjectName(QStringLiteral("StreamingOverlayButton"));
    button_ = new OverlayPlayStopButton(this);
    connect(button_, &QToolButton::clicked, this, [this] {
        // The action is picked at the click from the button's present state, which apply() keeps
        // equal to isStreaming. An empty callback makes the click do nothing.
        const auto& run = button_->isStop() ? onStop_ : onPlay_;
        if (run) run();
    });
    spinnerLayer_ = new QWidget(this);
    spinnerLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_ = new BusySpinner(36, spinnerLayer_);
    spinner_->setObjectName(QStringLiteral("camera-preview-spinner"));
    apply();
}

// The order of the tests decides. A stream whose controls are visible offers stop even while
// loading; with the controls hidden, the same loading stream shows the spinner. A stream that
// isn't loading and has hidden controls shows nothing, leaving the picture clear.
StreamingOverlayButton::Shows StreamingOverlayButton::showsFor(const Inputs& in) {
    if (!in.hasTarget) return Shows::nothing;
    if (!in.isStreaming && !in.isLoading) return Shows::play;
    if (in.isStreaming && in.controlsVisible) return Shows::stop;
    if (in.isLoading) return Shows::spinner;
    return Shows::nothing;
}

void StreamingOverlayButton::setInputs(Inputs inputs) {
    // The section's layout passes its inputs down again on each resize; equal ones end here,
    // without a new mask or signal.
    if (inputs == inputs_) return;
    inputs_ = inputs;
    apply();
}

void StreamingOverlayButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StreamingOverlayButton::apply() {
    shows_ = showsFor(inputs_);
    // The button's name follows the stream even while hidden, so what a click would do is known.
    button_->setStopping(inputs_.isStreaming);
    button_->setVisible(shows_ == Shows::play || shows_ == Shows::stop);
    spinnerLayer_->setVisible(shows_ == Shows::spinner);
    spinner_->setVisible(shows_ == Shows::spinner);
    // A spinner offers no action, so the pointer passes through the whole widget to the picture.
    setAttribute(Qt::WA_TransparentForMouseEvents, shows_ == Shows::spinner);
    setShownInParent(this, shows_ != Shows::nothing);
    // Comes last because the mask depends on shows_, and because its signal makes the parent read
    // the new state.
    place();
}

void StreamingOverlayButton::place() {
    button_->move((width() - button_->width()) / 2, (height() - button_->height()) / 2);
    spinnerLayer_->setGeometry(rect());
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    // Only the round button takes the pointer; elsewhere it reaches the picture below.
    if (shows_ == Shows::play || shows_ == Shows::stop) {
        setMask(QRegion(button_->geometry(), QRegion::Ellipse));
    } else {
        clearMask();
    }
    // Sent after the mask is set, on a resize as well as on a change of inputs, so a parent that
    // copies the mask gets the current one.
    emit hitAreaChanged();
}

// ---------------------------------------------------------------------------------------------

CameraPreviewOverlayControls::CameraPreviewOverlayControls(ProviderContainer& container,
                                                           CameraPreviewViewModel viewModel,
                                                           std::optional<QString> overlayKey, QWidget* parent)
    : QWidget(parent), container_(container), viewModel_(std::move(viewModel)) {
    setObjectName(QStringLiteral("CameraPreviewOverlayControls"));
    ProviderContainer* c = &container;
    // Starts with empty inputs, which show nothing; setInputs below brings the real ones. What the
    // commands return is dropped here, so their outcome reaches this widget only as a changed view
    // model.
    button_ = new StreamingOverlayButton(
        {}, [c] { (void)c->read(cameraPreviewCommandProvider).startStreaming(); },
        [c] { (void)c->read(cameraPreviewCommandProvider).stopStreaming(); }, this);
    connect(button_, &StreamingOverlayButton::hitAreaChanged, this,
            &CameraPreviewOverlayControls::followHitArea);
    setInputs(viewModel_, std::move(overlayKey));
}

void CameraPreviewOverlayControls::setInputs(CameraPreviewViewModel viewModel,
                                             std::optional<QString> overlayKey) {
    viewModel_ = std::move(viewModel);
    // Watches anew only when the key changes, or when there is a key without an overlay or the
    // reverse. The old connection is cut first, so changes to the previous camera's overlay no
    // longer call apply().
    if (overlayKey != overlayKey_ || !overlay_ != !overlayKey) {
        overlayKey_ = std::move(overlayKey);
        disconnect(overlayConnection_);
        overlay_ = overlayKey_ ? container_.read(cameraOverlayProvider).watch(*overlayKey_) : nullptr;
        if (overlay_)
            overlayConnection_ = overlay_->listen(this, [this](const auto&, const auto&) { apply(); });
    }
    apply();
}

void CameraPreviewOverlayControls::apply() {
    button_->setGeometry(rect());
    const bool controlsVisible = overlay_ && overlay_->state().controlsVisible;
    // Without an overlay key, loading counts as false, so no spinner can show.
    button_->setInputs({viewModel_.target.has_value(), viewModel_.isStreaming,
                        overlayKey_ ? viewModel_.isLoading : false, controlsVisible});
    // Called directly as well, because the button sends no signal when its inputs are unchanged,
    // though this widget's size may have changed.
    followHitArea();
}

void CameraPreviewOverlayControls::followHitArea() {
    const auto shows = button_->shows();
    // Resizing the button can emit hitAreaChanged and enter this method again; by then the
    // geometry matches, so the nested call skips this step.
    if (button_->geometry() != rect()) button_->setGeometry(rect());
    setAttribute(Qt::WA_TransparentForMouseEvents, shows == StreamingOverlayButton::Shows::spinner);
    if (shows == StreamingOverlayButton::Shows::play || shows == StreamingOverlayButton::Shows::stop) {
        // The button fills this widget from its top left corner, so its mask fits here without an
        // offset. Without it, this widget would take the pointer over the entire picture.
        setMask(button_->mask());
    } else {
        clearMask();
    }
    setShownInParent(this, shows != StreamingOverlayButton::Shows::nothing);
}

// ---------------------------------------------------------------------------------------------

CameraPreviewSurface::CameraPreviewSurface(ProviderContainer& container, QSizeF previewBox,
                                           CameraPreviewViewModel viewModel, OverlayFactory bralixOverlay,
                                           QWidget* parent)
    : QWidget(parent),
      container_(container),
      previewBox_(previewBox),
      viewModel_(std::move(viewModel)),
      bralixOverlay_(std::move(bralixOverlay)) {
    setObjectName(QStringLiteral("CameraPreviewSurface"));
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CameraPreviewSurface { background: black; }"));
    apply();
}

void CameraPreviewSurface::setInputs(QSizeF previewBox, CameraPreviewViewModel viewModel) {
    previewBox_ = previewBox;
    viewModel_ = std::move(viewModel);
    apply();
}

// Keeps at most one child, the one for the target's kind. A change of kind deletes the old one
// before the new one is made, no target deletes both, and a target of the same kind updates the
// existing child instead of rebuilding it.
void CameraPreviewSurface::apply() {
    setFixedSize(previewBox_.toSize());
    const auto* local =
        viewModel_.target ? std::get_if<LocalCameraPreviewTarget>(&*viewModel_.target) : nullptr;
    const auto* bralix = viewModel_.target ? std::get_if<BralixPreviewTarget>(&*viewModel_.target) : nullptr;
    if (!local) delete local_.data();
    if (!bralix) delete bralix_.data();
    if (local) {
        if (local_) {
            local_->setInputs(*local, previewBox_, viewModel_.isStreaming);
        } else {
            local_ = new LocalCameraTexture(container_, *local, previewBox_, viewModel_.isStreaming, this);
            // Qt doesn't show a child added to a parent that is already visible, so it is shown
            // explicitly.
            local_->show();
        }
        local_->move(0, 0);
    }
    if (bralix) {
        // While a start or stop runs, the camera's record may already (or still) say it streams,
        // with the generation of another play: playing then would open the RTSP session once more.
        const bool playing = viewModel_.isStreaming && !viewModel_.isLoading;
        BralixPlayer::Inputs inputs{*bralix, previewBox_, playing, viewModel_.bralixRtspUrl,
                                    viewModel_.bralixPlayerGeneration};
        if (bralix_) {
            bralix_->setInputs(inputs);
        } else {
            // The overlay factory stays in a member because each return to a Bralix target builds
            // a new player.
            bralix_ = new BralixPlayer(container_, inputs, bralixOverlay_, makeQtPreviewTimer, this);
            bralix_->show();
        }
        bralix_->setGeometry(rect());
    }
}

// ---------------------------------------------------------------------------------------------

CameraPreviewViewport::CameraPreviewViewport(ProviderContainer& container, QSizeF previewBox,
                                             CameraPreviewViewModel viewModel, bool zoomIndicatorHovered,
                                             CameraPreviewSurface::OverlayFactory bralixOverlay,
                                             QWidget* parent)
    : QWidget(parent),
      container_(container),
      previewBox_(previewBox),
      viewModel_(std::move(viewModel)),
      zoomIndicatorHovered_(zoomIndicatorHovered),
      preview_(container.read(cameraPreviewNotifierProvider)),
      zoom_(container.read(zoomProvider)) {
    setObjectName(QStringLiteral("camera-preview-viewport"));
    setMouseTracking(true);
    // The filter sits on the application, so it sees events for all widgets; eventFilter sorts out
    // those that belong to this viewport.
    qApp->installEventFilter(this);
    // Later siblings lie on top, so the order of creation is the stacking order: picture,
    // controls, zoom and focus indicators, then the IMU layer.
    surface_ = new CameraPreviewSurface(container, previewBox_, viewModel_, std::move(bralixOverlay), this);
    controls_ = new CameraPreviewOverlayControls(container, viewModel_, overlayKeyOf(viewModel_), this);
    zoomIndicator_ = new ZoomIndicator(container, this);
    focusIndicator_ = new FocusIndicator(container, this);
    // The navigator maps the local camera's picture; zoom exists only for it.
    focusIndicator_->setThumbnailSource([this] {
        const LocalCameraTexture* local = surface_->localPicture();
        return local && local->picture() ? local->picture()->currentFrame() : QImage();
    });
    // The IMU view floats in this viewport at the layer's lower left.
    imuLayer_ = new QWidget(this);
    imuLayer_->setObjectName(QStringLiteral("camera-preview-imu-layer"));
    imuLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    new ImuPreviewOverlay(container, imuLayer_);
    // Only the zoom state is listened to here; the view model and the hover flag arrive through
    // setInputs.
    zoom_.listen(this, [this](const auto&, const auto&) { apply(); });
    apply();
}

CameraPreviewViewport::~CameraPreviewViewport() = default;

// Both kinds of target have an id, which serves as the overlay's key; no target gives no key.
std::optional<QString> CameraPreviewViewport::overlayKeyOf(const CameraPreviewViewModel& viewModel) {
    if (!viewModel.target) return std::nullopt;
    return std::visit([](const auto& target) { return target.id; }, *viewModel.target);
}

void CameraPreviewViewport::setInputs(QSizeF previewBox, CameraPreviewViewModel viewModel,
                                      bool zoomIndicatorHovered) {
    previewBox_ = previewBox;
    viewModel_ = std::move(viewModel);
    zoomIndicatorHovered_ = zoomIndicatorHovered;
    apply();
}

void CameraPreviewViewport::apply() {
    // Set first, because the layers below are sized from rect(). Fractions are rounded: a box of
    // 500 x 281.25 becomes 500 x 281.
    setFixedSize(previewBox_.toSize());
    const auto key = overlayKeyOf(viewModel_);
    if (key != overlayKey_ || !overlay_ != !key) {
        overlayKey_ = key;
        overlay_ = key ? container_.read(cameraOverlayProvider).watch(*key) : nullptr;
    }
    surface_->setInputs(previewBox_, viewModel_);
    surface_->move(0, 0);
    controls_->setGeometry(rect());
    controls_->setInputs(viewModel_, key);
    // Hovering shows the indicators even while zoom is off.
    const bool indicators = zoom_.state().isEnabled || zoomIndicatorHovered_;
    zoomIndicator_->setGeometry(rect());
    focusIndicator_->setGeometry(rect());
    zoomIndicator_->setIndicatorVisible(indicators);
    focusIndicator_->setIndicatorVisible(indicators);
    imuLayer_->setGeometry(rect());
}

// Null without a target or while the target isn't streaming, so the pointer handlers leave the
// overlay state alone then.
CameraOverlayNotifier* CameraPreviewViewport::liveOverlay() {
    if (!overlay_ || !preview_.isCurrentTargetStreaming()) return nullptr;
    return overlay_.get();
}

void CameraPreviewViewport::enterEvent(QEnterEvent* event) {
    if (auto* overlay = liveOverlay()) overlay->onMouseEnter(event->position());
    QWidget::enterEvent(event);
}

bool CameraPreviewViewport::eventFilter(QObject* watched, QEvent* event) {
    // A pointer move reaches only the widget under it (the picture, the button, the IMU view) and
    // stops there, so the viewport looks at every move inside it on the way.
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const auto* move = static_cast<QMouseEvent*>(event);
        // Moves with a button held are drags and don't count. The viewport is tested separately
        // because isAncestorOf is false for the widget itself. The position is mapped from global
        // coordinates, since the event's own is relative to the widget that receives it.
        if (move->buttons() == Qt::NoButton && (widget == this || isAncestorOf(widget))) {
            if (auto* overlay = liveOverlay()) overlay->onMouseMove(mapFromGlobal(move->globalPosition()));
        }
    }
    // The move is only observed: the base class returns false, so the event still reaches its
    // widget.
    return QWidget::eventFilter(watched, event);
}

void CameraPreviewViewport::leaveEvent(QEvent* event) {
    if (auto* overlay = liveOverlay()) overlay->onMouseExit();
    QWidget::leaveEvent(event);
}

}  // namespace zv
