/*
 * Confirms, runs and reports the update of one camera's firmware in a single dialog. The widgets
 * are built once; render then maps the notifier's state and the developer mode to a view model and
 * shows, hides or relabels them. Confirm and retry both hand a fresh request to the notifier,
 * whose changes bring control back to render. Closing emits closeRequested, which pops the route
 * with a bool, and that bool is what the coroutine show returns to its caller.
 */
#include "features/firmware_management/presentation/widgets/firmware_update_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_main_preview_access.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/primary_button_style.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

namespace {

// These outcome colours stay the same in each theme. The progress arc and the information mark
// take the palette's Highlight colour instead.
const QColor kSuccess(0x3F, 0xA2, 0x52);
const QColor kFailure(0xB3, 0x29, 0x22);
// As the batch update's rows that completed with something left to do.
const QColor kWarning(0xF5, 0x63, 0x23);

// Starts without text or action; setButton fills in both when the state calls for the button.
ThemedTextButton* dialogButton(const QString& name, QWidget* parent) {
    auto* b = ButtonFactory::createThemedTextButton({}, QString(), {.height = 45, .width = 200}, parent);
    b->setObjectName(name);
    return b;
}

// Trimming is used only for the test: a name of blanks falls back to the device name, while " Desk
// " is returned with its spaces.
QString cameraNameOf(const FirmwareLocalCameraContext& camera) {
    return camera.cameraName.trimmed().isEmpty() ? camera.deviceName : camera.cameraName;
}

// An empty label means the button is not wanted: it is hidden and keeps its old action. Otherwise
// the present parameters are copied and only text and action change, so size and style survive.
void setButton(ThemedTextButton* button, const QString& label, std::function<void()> action) {
    button->setVisible(!label.isEmpty());
    if (label.isEmpty()) return;
    ThemedTextButtonParams p = button->params();
    p.text = label;
    p.onPressed = std::move(action);
    button->setParams(p);
}

}  // namespace

// Created with its timer stopped; setIcon starts it. At 12 degrees every 30 ms, a full turn takes
// 30 ticks, about 0.9 seconds.
FirmwareUpdateStatusIcon::FirmwareUpdateStatusIcon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("firmwareUpdateStatusIcon"));
    setFixedSize(89, 89);
    spin_ = new QTimer(this);
    spin_->setInterval(30);
    connect(spin_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

// A negative ringValue means that the progress is unknown and makes the arc turn; from 0 to 1 it
// is the fraction filled. For the other icons the value has no effect.
void FirmwareUpdateStatusIcon::setIcon(FirmwareUpdateDialogIcon icon, double ringValue) {
    icon_ = icon;
    value_ = ringValue;
    const bool turning = icon == FirmwareUpdateDialogIcon::progress && ringValue < 0;
    // Starting a running QTimer restarts its interval, so frequent state changes could hold back
    // the next tick and make the arc stall.
    if (turning && !spin_->isActive()) spin_->start();
    if (!turning) spin_->stop();
    setAccessibleName(icon == FirmwareUpdateDialogIcon::progress ? QStringLiteral("progress") : QString());
    update();
}

// Draws either the progress ring or a circle with a mark inside. The marks are placed as fractions
// of the radius around the centre, with y growing downwards.
void FirmwareUpdateStatusIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (icon_ == FirmwareUpdateDialogIcon::progress) {
        // Centres a 75 by 75 square in the 89 by 89 widget and shrinks it by 4 on each side, so
        // the ring is 67 across and its 6 wide pen stays inside.
        const QRectF ring =
            QRectF(0, 0, 75, 75).translated(box.center() - QPointF(37.5, 37.5)).adjusted(4, 4, -4, -4);
        QPen track(QColor(255, 255, 255, 50), 6);
        p.setPen(track);
        p.drawEllipse(ring);
        QPen arc(palette().color(QPalette::Highlight), 6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        if (value_ < 0) {
            // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
            // Negating the growing angle makes the quarter arc turn clockwise.
            p.drawArc(ring, -angle_ * 16, 90 * 16);
        } else {
            // Starts at twelve o'clock, and the negative span fills clockwise: a value of 0.25
            // gives -1440, a quarter turn.
            p.drawArc(ring, 90 * 16, static_cast<int>(-value_ * 360 * 16));
        }
        return;
    }
    const QRectF circle = box.adjusted(4, 4, -4, -4);
    // An icon that is not check, cross or warning gets the Highlight colour here and the
    // information mark in the last branch below.
    QColor colour = icon_ == FirmwareUpdateDialogIcon::check     ? kSuccess
                    : icon_ == FirmwareUpdateDialogIcon::cross   ? kFailure
                    : icon_ == FirmwareUpdateDialogIcon::warning ? kWarning
                                                                 : palette().color(QPalette::Highlight);
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawEllipse(circle);
    const QPointF c = circle.center();
    const double r = circle.width() / 2;
    if (icon_ == FirmwareUpdateDialogIcon::check) {
        QPainterPath path;
        path.moveTo(c + QPointF(-r * 0.45, 0));
        path.lineTo(c + QPointF(-r * 0.1, r * 0.35));
        path.lineTo(c + QPointF(r * 0.5, -r * 0.35));
        p.drawPath(path);
    } else if (icon_ == FirmwareUpdateDialogIcon::cross) {
        p.drawLine(c + QPointF(-r * 0.35, -r * 0.35), c + QPointF(r * 0.35, r * 0.35));
        p.drawLine(c + QPointF(r * 0.35, -r * 0.35), c + QPointF(-r * 0.35, r * 0.35));
    } else if (icon_ == FirmwareUpdateDialogIcon::warning) {
        // An exclamation mark: the information mark upside down.
        p.drawLine(c + QPointF(0, -r * 0.45), c + QPointF(0, r * 0.1));
        // The brush is set only now, after the large circle was drawn, so that the dot is filled
        // and the circle stays an outline.
        p.setBrush(colour);
        p.drawEllipse(c + QPointF(0, r * 0.38), 2.5, 2.5);
    } else {
        p.drawLine(c + QPointF(0, -r * 0.1), c + QPointF(0, r * 0.45));
        p.setBrush(colour);
        p.drawEllipse(c + QPointF(0, -r * 0.38), 2.5, 2.5);
    }
}

// The confirmation text is built from the members, since the parameters have been moved from by
// then. Without a current version, the uvc kind falls back to currentUvcVersion_; for another kind
// the version stays unknown, as the uvc version would be the wrong one to show.
FirmwareUpdateDialog::FirmwareUpdateDialog(ProviderContainer& container, FirmwareLocalCameraContext camera,
                                           FirmwareKind kind, std::optional<QString> currentUvcVersion,
                                           std::optional<FirmwareArtifact> artifact,
                                           std::optional<QString> localFilePath,
                                           const std::optional<QString>& currentVersion, QWidget* parent)
    : KitDialogFrame(parent),
      container_(container),
      camera_(std::move(camera)),
      kind_(kind),
      currentUvcVersion_(std::move(currentUvcVersion)),
      artifact_(std::move(artifact)),
      localFilePath_(std::move(localFilePath)),
      confirmation_(FirmwareUpdateConfirmation::describe(
          cameraNameOf(camera_), kind_,
          currentVersion || kind_ != FirmwareKind::uvc ? currentVersion : currentUvcVersion_, artifact_,
          localFilePath_)),
      notifier_(firmwareUpdateNotifierProvider.watch(container, 0)) {
    setObjectName(QStringLiteral("firmwareUpdateDialog"));
    setFixedWidth(400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 24);
    layout->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    testMode_ = new QCheckBox(QStringLiteral("Test mode"), this);
    testMode_->setObjectName(QStringLiteral("firmwareUpdateTestModeSwitch"));
    testMode_->setToolTip(QStringLiteral("Run preparation steps without flashing firmware."));
    testMode_->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(kKitDialogInk.name()));
    top->addWidget(testMode_);
    layout->addLayout(top);
    auto* testModeFlag = &container_.read(firmwareUpdateTestModeProvider);
    connect(testMode_, &QCheckBox::toggled, this, [testModeFlag](bool on) { testModeFlag->set(on); });
    // The flag can also change elsewhere, such as in the deferred reset below, and the box has to
    // follow. Blocking its signals keeps this from being written back to the flag as if the user
    // had clicked.
    connect(testModeFlag, &NotifierBase::changed, this, [this, testModeFlag] {
        const QSignalBlocker block(testMode_);
        testMode_->setChecked(testModeFlag->state());
    });

    icon_ = new FirmwareUpdateStatusIcon(this);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    // Coloured by the dialog itself (render and theme changes): a warning outcome draws it orange.
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(KitDialogFrame::font(20, 700));
    title_->setObjectName(QStringLiteral("firmwareUpdateTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    message_ = kitDialogLabel(QString(), KitDialogTextRole::text, 15, 400, this);
    message_->setObjectName(QStringLiteral("firmwareUpdateMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    detail_ = kitDialogLabel(QString(), KitDialogTextRole::text, 15, 600, this);
    detail_->setObjectName(QStringLiteral("firmwareUpdateConfirmDetail"));
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setWordWrap(true);
    layout->addWidget(detail_);

    confirm_ = dialogButton(QStringLiteral("firmwareUpdateConfirmButton"), this);
    retry_ = dialogButton(QStringLiteral("firmwareUpdateRetryButton"), this);
    ok_ = dialogButton(QStringLiteral("firmwareUpdateOkButton"), this);
    cancel_ = dialogButton(QStringLiteral("firmwareUpdateCancelButton"), this);
    // All four share one column, and hidden ones take no room, so the visible buttons close up.
    for (ThemedTextButton* b : {confirm_, retry_, ok_, cancel_}) layout->addWidget(b, 0, Qt::AlignHCenter);

    bindTheme(this, [this](const ThemeColors& colors) {
        // The icon has no theme access of its own: the accent colour reaches its paintEvent
        // through the Highlight role. Cancel is left out of the primary style, so it looks
        // secondary.
        QPalette pal = icon_->palette();
        pal.setColor(QPalette::Highlight, colors.accentColor);
        icon_->setPalette(pal);
        for (ThemedTextButton* b : {confirm_, retry_, ok_}) applyPrimaryButtonStyle(*b, colors);
        paintTitle(colors);
    });
    // The view model depends on both the update state and the developer mode, so either change
    // must trigger a render.
    connect(notifier_.get(), &NotifierBase::changed, this, &FirmwareUpdateDialog::render);
    connect(&container_.read(firmwareDeveloperModeProvider), &NotifierBase::changed, this,
            &FirmwareUpdateDialog::render);
    render();

    // Every dialog starts from a fresh confirmation with the flash switched on.
    QPointer<FirmwareUpdateDialog> self(this);
    // Runs once control is back in the event loop. It is skipped while the notifier is busy, as a
    // reset then would disturb a running update and its test mode. Having the dialog as context
    // drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!self || self->notifier_->isBusy()) return;
        self->notifier_->reset();
        self->container_.read(firmwareUpdateTestModeProvider).set(false);
    });
}

FirmwareUpdateDialog::~FirmwareUpdateDialog() = default;

// The width is fixed, while the height follows the layout and so varies with the texts and buttons
// shown.
QSize FirmwareUpdateDialog::sizeHint() const { return {400, QWidget::sizeHint().height()}; }

// Reads viewModel_.warns, so render must store the new view model before calling this; otherwise
// the title keeps the colour of the previous state.
void FirmwareUpdateDialog::paintTitle(const ThemeColors& colors) {
    const QColor ink = viewModel_.warns ? kWarning : KitDialogColors::of(surface(), colors).title;
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name()));
}

// Built anew for each start, so a retry uses the switches as they stand then, not as they were at
// the first try.
FirmwareUpdateRequest FirmwareUpdateDialog::request() const {
    FirmwareUpdateRequest r;
    r.camera = camera_;
    r.kind = kind_;
    r.artifact = artifact_;
    r.localFile = localFilePath_;
    r.uvcFirmwareVersion = currentUvcVersion_;
    // Without developer mode a flash is always real.
    r.isTestMode = container_.read(firmwareDeveloperModeProvider).state() &&
                   container_.read(firmwareUpdateTestModeProvider).state();
    return r;
}

// Serves the confirm and retry buttons alike.
void FirmwareUpdateDialog::confirm() { notifier_->start(request()); }

// The selection is cleared before the signal pops the route, so whoever awaits show finds it
// already cleared when the result arrives.
void FirmwareUpdateDialog::close(bool result) {
    if (viewModel_.clearsSelectionOnClose)
        container_.read(firmwareMainPreviewAccessProvider).clearSelection();
    emit closeRequested(result);
}

void FirmwareUpdateDialog::render() {
    const bool developer = container_.read(firmwareDeveloperModeProvider).state();
    const auto vm =
        FirmwareUpdateDialogViewModel::fromState(developer, kind_, notifier_->state(), confirmation_);
    // Progress that changes nothing visible ends here, which spares the relayout at the end of
    // this method.
    if (rendered_ && vm == viewModel_) return;
    rendered_ = true;
    viewModel_ = vm;
    icon_->setIcon(vm.icon, vm.ringValue);
    title_->setText(vm.title);
    paintTitle(ThemeProvider::of(this)->currentTheme());
    message_->setText(vm.message);
    message_->setVisible(!vm.message.isEmpty());
    detail_->setText(vm.detail);
    detail_->setVisible(!vm.detail.isEmpty());
    testMode_->setVisible(vm.showsTestModeSwitch);
    const auto status = notifier_->state().status;
    // At most one of the three primary buttons gets the label; the others receive an empty one and
    // are hidden. In a status other than these three, only cancel can be visible, and only if the
    // view model gives it a label.
    const bool initial = status == FirmwareUpdateStatus::initial;
    const bool success = status == FirmwareUpdateStatus::success;
    const bool error = status == FirmwareUpdateStatus::error;
    setButton(confirm_, initial ? vm.primaryLabel : QString(), [this] { confirm(); });
    setButton(retry_, error ? vm.primaryLabel : QString(), [this] { confirm(); });
    setButton(ok_, success ? vm.primaryLabel : QString(), [this] { close(true); });
    setButton(cancel_, vm.secondaryLabel, [this] {
        // Stops the download before closing, since closing alone does not tell the notifier to
        // give up.
        notifier_->cancelDownload();
        close(false);
    });
    // Texts and buttons change the height, so the dialog is resized first and the route told
    // afterwards. The route is checked because the first render runs in the constructor, before
    // the dialog is pushed.
    adjustSize();
    if (auto* route = NavigatorRoute::of(this)) route->update();
}

// Takes its arguments by value because a coroutine's reference parameters could dangle once it is
// suspended. Exactly one of artifact and localFilePath is filled by the version list, depending on
// where the firmware comes from.
QCoro::Task<bool> FirmwareUpdateDialog::show(ProviderContainer& container, QWidget* context,
                                             FirmwareLocalCameraContext camera, FirmwareKind kind,
                                             std::optional<QString> currentUvcVersion,
                                             std::optional<FirmwareArtifact> artifact,
                                             std::optional<QString> localFilePath,
                                             std::optional<QString> currentVersion) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) co_return false;
    auto* dialog = new FirmwareUpdateDialog(container, std::move(camera), kind, std::move(currentUvcVersion),
                                            std::move(artifact), std::move(localFilePath), currentVersion);
    QPointer<FirmwareUpdateDialog> guarded(dialog);
    RouteOptions options;
    options.dismissOnPressOutside = false;
    // The back action (Escape) closes only while the view model allows it, and as the dialog's own
    // button would: "OK" after a success (which clears the selection after a UVC update), else
    // "Cancel". The button's close removes the route.
    options.dismissOnEscape = true;
    options.mayClose = [guarded] {
        if (!guarded || !guarded->viewModel().mayClose) return false;
        guarded->close(guarded->notifier_->state().status == FirmwareUpdateStatus::success);
        return false;
    };
    // Passes the outcome on as the route's result, and ignores a request that comes after the
    // route has closed.
    connect(dialog, &FirmwareUpdateDialog::closeRequested, dialog, [dialog](bool result) {
        if (auto* route = NavigatorRoute::of(dialog); route && route->isOpen())
            route->navigator()->pop(route, result);
    });
    auto pushed = navigator->push(dialog, options);
    const QVariant result = co_await std::move(pushed);
    // A route closed without a result yields an invalid QVariant, which counts as not updated. The
    // dialog pointer is not used after the wait, as the dialog may be gone by then.
    co_return result.isValid() && result.toBool();
}

}  // namespace zv
