/*
 * Shows a 3D model turned by IMU data or by hand-set angles, with a control panel beneath it.
 * Mode, scale, origin and measured data live in the shared viewer state, which both widgets listen
 * to. The manual angles live only in the control panel, which reports changes through
 * manualAnglesChanged; the preview then reads them back and rebuilds the model's parameters. Each
 * widget has a refresh that derives what it shows from these sources, so handlers change a value
 * first and refresh afterwards.
 */
#include "features/preview_overlay/presentation/widgets/imu_3d_preview_widget.h"

#include <cmath>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "features/preview_overlay/presentation/providers/imu_viewer_state_notifier.h"
#include "features/preview_overlay/presentation/widgets/imu_axis_indicator.h"
#include "gyroscene/gyroscene.h"
#include "gyroscene/gyroscene_widget.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

namespace {

// Rounds to the given decimals: 12.38 with one decimal becomes "12.4°".
QString imuDegrees(double value, int decimals) {
    return QString::number(value, 'f', decimals) + QStringLiteral("°");
}

QLabel* imuSmallLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 11px;"));
    return label;
}

QLabel* imuValueBox(const QString& name) {
    auto* box = new QLabel;
    box->setObjectName(name);
    box->setAlignment(Qt::AlignCenter);
    // Keeps the box from shrinking when a short value such as "0.0°" replaces a longer one.
    box->setMinimumWidth(52);
    box->setStyleSheet(
        QStringLiteral("color: white; font-size: 11px; border: 1px solid rgba(255,255,255,0.5);"
                       " border-radius: 3px; padding: 1px 3px;"));
    return box;
}

}  // namespace

// Builds every child before it registers the listeners and calls refresh, because refresh touches
// sliders, value labels, buttons and the error line without null checks.
ImuControlPanel::ImuControlPanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      viewer_(container.read(imuViewerStateProvider)),
      developer_(container.read(previewOverlayDeveloperModeProvider)) {
    setObjectName(QStringLiteral("ImuControlPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 6);
    column->setSpacing(4);

    modeRow_ = new QWidget;
    modeRow_->setObjectName(QStringLiteral("imu-mode-row"));
    auto* modes = new QHBoxLayout(modeRow_);
    modes->setContentsMargins(0, 0, 0, 0);
    // The mode buttons only change the viewer state; their highlight follows when refresh reads
    // the mode.
    manualButton_ = ButtonFactory::createSmallThemedTextButton(
        [this] { viewer_.setMode(ImuViewerMode::manual); }, QStringLiteral("Manual"));
    manualButton_->setObjectName(QStringLiteral("imu-mode-manual"));
    liveButton_ = ButtonFactory::createSmallThemedTextButton([this] { viewer_.setMode(ImuViewerMode::live); },
                                                             QStringLiteral("Live"));
    liveButton_->setObjectName(QStringLiteral("imu-mode-live"));
    modes->addWidget(manualButton_, 1);
    modes->addWidget(liveButton_, 1);
    column->addWidget(modeRow_);

    sliders_ = new QWidget;
    sliders_->setObjectName(QStringLiteral("imu-sliders"));
    auto* sliderColumn = new QVBoxLayout(sliders_);
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    sliderColumn->setSpacing(0);
    sliderColumn->addWidget(sliderRow(QStringLiteral("Roll"), -180, 180, &rollSlider_, &rollValue_));
    sliderColumn->addWidget(sliderRow(QStringLiteral("Pitch"), -90, 90, &pitchSlider_, &pitchValue_));
    sliderColumn->addWidget(sliderRow(QStringLiteral("Yaw"), -180, 180, &yawSlider_, &yawValue_));
    // Tenths: 0.5 to 3.0.
    sliderColumn->addWidget(sliderRow(QStringLiteral("Scale"), 5, 30, &scaleSlider_, &scaleValue_));
    // The sliders are connected after sliderRow has set their ranges. The scale slider's range of
    // 5 to 30 moves its initial 0 to 5, and a handler already connected would send that to the
    // viewer as a scale of 0.5.
    connect(rollSlider_, &QSlider::valueChanged, this, [this](int v) {
        // The angle is stored before the signal goes out, since the preview reads it back from the
        // panel while handling the signal.
        roll_ = v;
        refresh();
        emit manualAnglesChanged();
    });
    connect(pitchSlider_, &QSlider::valueChanged, this, [this](int v) {
        pitch_ = v;
        refresh();
        emit manualAnglesChanged();
    });
    connect(yawSlider_, &QSlider::valueChanged, this, [this](int v) {
        yaw_ = v;
        refresh();
        emit manualAnglesChanged();
    });
    // The slider counts tenths, so 15 is sent as 1.5. The scale is not kept here but comes back
    // through the viewer state.
    connect(scaleSlider_, &QSlider::valueChanged, this, [this](int v) { viewer_.updateScale(v / 10.0); });
    column->addWidget(sliders_);

    auto* display = new QHBoxLayout;
    display->setSpacing(4);
    yawBox_ = imuValueBox(QStringLiteral("imu-yaw-value"));
    pitchBox_ = imuValueBox(QStringLiteral("imu-pitch-value"));
    rollBox_ = imuValueBox(QStringLiteral("imu-roll-value"));
    display->addWidget(imuSmallLabel(QStringLiteral("Yaw:")));
    display->addWidget(yawBox_);
    display->addWidget(imuSmallLabel(QStringLiteral("Pitch:")));
    display->addWidget(pitchBox_);
    display->addWidget(imuSmallLabel(QStringLiteral("Roll:")));
    display->addWidget(rollBox_);
    column->addLayout(display);

    auto* buttons = new QHBoxLayout;
    // One button serves both modes: pressOrigin picks the action from the mode at the time of the
    // press, and refresh changes the text to match.
    originButton_ =
        ButtonFactory::createSmallThemedTextButton([this] { pressOrigin(); }, QStringLiteral("Reset"));
    originButton_->setObjectName(QStringLiteral("imu-origin-button"));
    dataButton_ = ButtonFactory::createSmallThemedTextButton([this] { viewer_.toggleDataPanel(); },
                                                             QStringLiteral("Data"));
    dataButton_->setObjectName(QStringLiteral("imu-data-button"));
    buttons->addWidget(originButton_);
    buttons->addWidget(dataButton_);
    column->addLayout(buttons);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("imu-error"));
    // Without this, QLabel would guess the format and could render a message containing tags as
    // rich text.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #FF5252; font-size: 12px;"));  // red accent
    column->addWidget(error_);

    viewer_.listen(this, [this](const auto&, const auto&) { refresh(); });
    developer_.listen(this, [this](bool, bool) { refresh(); });
    refresh();
}

// Builds one labelled slider and hands the slider and its value label back through the two pointer
// arguments, both of which must be valid. The lower-cased label becomes part of the object name,
// so "Roll" gives "imu-slider-roll".
QWidget* ImuControlPanel::sliderRow(const QString& label, int low, int high, QSlider** slider,
                                    QLabel** value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = imuSmallLabel(label);
    // The same width in every row lets all sliders start at the same x position.
    name->setFixedWidth(36);
    layout->addWidget(name);
    *slider = new QSlider(Qt::Horizontal);
    (*slider)->setObjectName(QStringLiteral("imu-slider-") + label.toLower());
    (*slider)->setRange(low, high);
    layout->addWidget(*slider, 1);
    *value = imuSmallLabel(QString());
    (*value)->setFixedWidth(40);
    layout->addWidget(*value);
    return row;
}

// Updates the panel without emitting manualAnglesChanged. The preview calls this from its own
// refresh, and the signal would lead straight back into it.
void ImuControlPanel::setManualAngles(double roll, double pitch, double yaw) {
    roll_ = roll;
    pitch_ = pitch;
    yaw_ = yaw;
    refresh();
}

void ImuControlPanel::pressOrigin() {
    if (viewer_.state().mode == ImuViewerMode::manual) {
        // The order here is pitch, roll, yaw, whereas setManualAngles takes roll, pitch, yaw.
        viewer_.setOriginFromManual(pitch_, roll_, yaw_);
    } else {
        (void)viewer_.resetToOrigin();
    }
}

void ImuControlPanel::refresh() {
    const ImuViewerState& state = viewer_.state();
    const bool developer = developer_.state();
    const bool manual = state.mode == ImuViewerMode::manual;
    // Hiding the rows changes neither the mode nor the stored angles. The sliders need both
    // developer mode and manual mode.
    modeRow_->setVisible(developer);
    sliders_->setVisible(developer && manual);

    const QColor highlight = KitColors::accentOrange;
    auto styleMode = [&](ThemedTextButton* button, bool current) {
        // Copies the present parameters so that the text and press handler stay as they are.
        ThemedTextButtonParams params = button->params();
        params.isBackgroundTransparent = !current;
        params.backgroundfillColor = current ? std::optional<QColor>(highlight) : std::nullopt;
        button->setParams(std::move(params));
    };
    styleMode(manualButton_, manual);
    styleMode(liveButton_, !manual);

    // Without the blockers each setValue could call its handler, which would run refresh again and
    // replace the stored angle with the rounded one. An angle of 12.6 puts the slider at 13 while
    // roll_ stays 12.6. The blockers hold until the end of the method.
    const QSignalBlocker r(rollSlider_), p(pitchSlider_), y(yawSlider_), s(scaleSlider_);
    rollSlider_->setValue(static_cast<int>(std::lround(roll_)));
    pitchSlider_->setValue(static_cast<int>(std::lround(pitch_)));
    yawSlider_->setValue(static_cast<int>(std::lround(yaw_)));
    scaleSlider_->setValue(static_cast<int>(std::lround(state.modelScale * 10)));
    rollValue_->setText(imuDegrees(roll_, 0));
    pitchValue_->setText(imuDegrees(pitch_, 0));
    yawValue_->setText(imuDegrees(yaw_, 0));
    scaleValue_->setText(QString::number(state.modelScale, 'f', 1));

    // Live mode shows the raw IMU angles here, while the model is turned by currentData together
    // with the origin, so the two need not agree.
    const double shownYaw = manual ? yaw_ : state.rawImuData.yaw;
    const double shownPitch = manual ? pitch_ : state.rawImuData.pitch;
    const double shownRoll = manual ? roll_ : state.rawImuData.roll;
    yawBox_->setText(imuDegrees(shownYaw, 1));
    pitchBox_->setText(imuDegrees(shownPitch, 1));
    rollBox_->setText(imuDegrees(shownRoll, 1));

    ThemedTextButtonParams origin = originButton_->params();
    origin.text = manual ? QStringLiteral("Set Origin") : QStringLiteral("Reset");
    originButton_->setParams(std::move(origin));

    error_->setText(state.errorMessage.value_or(QString()));
    // A hidden label takes no room in the layout, so the space goes back when the error is gone.
    error_->setVisible(state.errorMessage.has_value());
}

// Creates the 3D view, then the legend, then the controls, and subscribes last, because refresh
// uses both the view and the controls.
Imu3dPreviewWidget::Imu3dPreviewWidget(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), viewer_(container.read(imuViewerStateProvider)) {
    setObjectName(QStringLiteral("Imu3dPreviewWidget"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const ImuViewerState& state = viewer_.state();
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("imu-3d-area"));
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(6, 6, 6, 0);
    // The platform must be in place before the view starts the viewer.
    container.read(gyroscenePlatformProvider);
    // The manual angles are given as zeros because the control panel does not exist yet; the
    // refresh at the end supplies the real ones.
    gyroscene_ =
        new GyrosceneWidget(container.read(pluginHostProvider).textures(), gyrosceneParams(state, 0, 0, 0));
    gyroscene_->setObjectName(QStringLiteral("imu-gyroscene"));
    stack->addWidget(gyroscene_, 0, 0);
    // Centred over the model by hand: its labels may stand beyond the area, as a painting would.
    area_ = area;
    legend_ = new ImuAxisIndicator(area);
    // Installed after the legend exists, since the filter moves it on every resize of the area.
    area->installEventFilter(this);
    // With the stretch of 1 the area takes the height the controls leave over in the fixed-size
    // widget. Showing the sliders therefore shrinks it, and the legend is centred again.
    column->addWidget(area, 1);

    controls_ = new ImuControlPanel(container);
    column->addWidget(controls_);
    // Needed besides the viewer listener, because manual angles are not part of the viewer state.
    connect(controls_, &ImuControlPanel::manualAnglesChanged, this, [this] { refresh(); });
    viewer_.listen(this, [this](const auto&, const auto&) { refresh(); });
    bindTheme(this, [this](const ThemeColors& colors) {
        panelColor_ = colors.primaryColor;
        // 230 of 255 is about 90 percent opaque, so a little of what lies behind shows through.
        panelColor_.setAlpha(230);
        update();
    });
    refresh();
}

Imu3dPreviewWidget::~Imu3dPreviewWidget() = default;

// Maps the viewer state to the view's parameters. Live mode passes the current orientation as
// angles and as a quaternion, with the origin as the base in both forms, and ignores the manual
// arguments.
GyrosceneWidgetParams Imu3dPreviewWidget::gyrosceneParams(const ImuViewerState& state, double manualRoll,
                                                          double manualPitch, double manualYaw) {
    GyrosceneWidgetParams params;
    params.modelPath = ImuDefaultOrigins::kCameraModelPath;
    params.textureWidth = 800;
    params.textureHeight = 600;
    params.modelScale = state.modelScale;
    if (state.mode == ImuViewerMode::live) {
        const ImuData& d = state.currentData;
        const ImuData& o = state.origin;
        params.roll = d.roll;
        params.pitch = d.pitch;
        params.yaw = d.yaw;
        params.quaternionX = d.x;
        params.quaternionY = d.y;
        params.quaternionZ = d.z;
        params.quaternionW = d.w;
        params.baseRoll = o.roll;
        params.basePitch = o.pitch;
        params.baseYaw = o.yaw;
        params.baseQuaternionX = o.x;
        params.baseQuaternionY = o.y;
        params.baseQuaternionZ = o.z;
        params.baseQuaternionW = o.w;
    } else {
        params.roll = manualRoll;
        params.pitch = manualPitch;
        params.yaw = manualYaw;
        // Manual mode gives its orientation by angles alone. Every quaternion part is 0, w
        // included, which is not the identity rotation, where w would be 1.
        params.quaternionX = params.quaternionY = params.quaternionZ = params.quaternionW = 0;
        params.baseRoll = params.basePitch = params.baseYaw = 0;
        params.baseQuaternionX = params.baseQuaternionY = params.baseQuaternionZ = params.baseQuaternionW = 0;
    }
    return params;
}

void Imu3dPreviewWidget::refresh() {
    const ImuViewerState& state = viewer_.state();
    // The manual angles start from the origin the first time the viewer is active. The flag keeps
    // later state changes from overwriting what the user has set since.
    if (state.isActive && !anglesTakenFromOrigin_) {
        controls_->setManualAngles(state.origin.roll, state.origin.pitch, state.origin.yaw);
        anglesTakenFromOrigin_ = true;
    }
    // Comes after the block above, so that angles just taken from the origin already reach the
    // model.
    gyroscene_->setParams(
        gyrosceneParams(state, controls_->manualRoll(), controls_->manualPitch(), controls_->manualYaw()));
}

bool Imu3dPreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        // Centres the legend by its top-left corner: an area 300 wide and a legend 120 wide give x
        // = 150 - 60 = 90. A legend wider than the area gets a negative x and stands out equally
        // on both sides.
        legend_->move(area_->width() / 2 - legend_->width() / 2, area_->height() / 2 - legend_->height() / 2);
        // Keeps the legend above the 3D view, which is its sibling in the same area.
        legend_->raise();
    }
    return QWidget::eventFilter(watched, event);
}

// Paints the rounded background; the child widgets are drawn over it afterwards.
void Imu3dPreviewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(panelColor_);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace zv
