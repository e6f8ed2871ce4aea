/*
 * Tells the user that no camera was found and watches the device scan while it is open. The first
 * showing queues a fresh discovery; a finished scan that lists a device makes the dialog pop its
 * own route and open the camera selection dialog. That dialog can in turn open a new instance of
 * this one, so the two may alternate as cameras come and go. The flags for refresh and hand-over
 * belong to one instance and limit each step to once per dialog. The help link and the close
 * button work independently of the scan.
 */
#include "features/main_camera/presentation/widgets/no_camera_dialog.h"

#include <exception>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/services/url_launcher.h"
#include "core/utils/app_logger.h"
#include "core/utils/svg_helper.h"
#include "features/branding/presentation/widgets/logo_widget.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"
#include "features/main_camera/presentation/widgets/camera_selection_dialog.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

const QString kNoCameraTag = QStringLiteral("NoCameraDialog");

// "Need help?": an underlined link in the accent colour.
class NoCameraHelpLink : public QLabel {
public:
    // The handler is called without an empty check, so it must be a real function.
    NoCameraHelpLink(std::function<void()> onPressed, QWidget* parent)
        : QLabel(QStringLiteral("Need help?"), parent), onPressed_(std::move(onPressed)) {
        setObjectName(QStringLiteral("no-camera-help-link"));
        setTextFormat(Qt::PlainText);
        QFont f = TextStyle{18, 500, KitColors::accentOrange}.font();
        f.setUnderline(true);
        setFont(f);
        setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(KitColors::accentOrange.name()));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Opens on release inside the text, so dragging off the link before letting go cancels the
    // click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onPressed_();
    }

private:
    std::function<void()> onPressed_;
};

}  // namespace

// Takes a shared hold on the scan notifier, so it stays alive for as long as the dialog listens to
// it. The close button and logo are made outside the column layout and get their place in
// placeOverlays.
NoCameraDialog::NoCameraDialog(ProviderContainer& container, QWidget* parent)
    : KitDialogFrame(parent, KitDialogSurface::theme),
      container_(container),
      scan_(container.readShared(quorbelDeviceScanProvider)) {
    setObjectName(QStringLiteral("no-camera-dialog"));
    resize(kPanelWidth, kPanelHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(18);

    auto* title = new QLabel(QStringLiteral("No Camera Detected"), this);
    title->setObjectName(QStringLiteral("no-camera-title"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(TextStyle{36, AppTheme::headerStyle.weight, AppTheme::headerStyle.color}.font());
    title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppTheme::headerStyle.color.name()));
    column->addWidget(title);
    column->addStretch(1);

    auto* message =
        new QLabel(QStringLiteral("Please make sure your device is properly connected to camera."), this);
    message->setObjectName(QStringLiteral("no-camera-message"));
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setFont(TextStyle{18, 400, AppTheme::contentStyle.color}.font());
    message->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(AppTheme::contentStyle.color.name()));
    column->addWidget(message);

    auto* picture =
        SvgHelper::loadSvg(QStringLiteral("camera_button"), KitColors::disabledGrey, 212, 150, this);
    picture->setObjectName(QStringLiteral("no-camera-picture"));
    column->addWidget(picture, 0, Qt::AlignCenter);

    column->addWidget(new NoCameraHelpLink([this] { openHelpPage(); }, this), 0, Qt::AlignCenter);
    column->addStretch(1);

    ButtonIconActionOptions close;
    close.iconColor = AppTheme::contentStyle.color;
    close.iconSize = 24;
    close.isBackgroundTransparent = true;
    close.width = 40;
    close.height = 40;
    closeButton_ = ButtonFactory::createIconActionButton(
        QStringLiteral("close"),
        [this] {
            // The route may already be closing when the button is pressed, so it is popped only
            // while open.
            if (NavigatorRoute* route = NavigatorRoute::of(this); route && route->isOpen())
                route->navigator()->pop(route);
        },
        close, this);
    closeButton_->setObjectName(QStringLiteral("no-camera-close"));

    logo_ = new LogoWidget(container, this);

    // Held while open: discovery polls, so a camera plugged in now is found.
    scanWatch_ = std::make_unique<WatchToken>(scan_->watch());
    // The listener ignores both states it is given, because onScan reads the current one from the
    // notifier.
    scan_->listen(this, [this](const QuorbelDeviceScanState&, const QuorbelDeviceScanState&) { onScan(); });
}

NoCameraDialog::~NoCameraDialog() = default;

// Completes when the route closes, or at once if the context has no navigator, in which case no
// dialog is built. The container must not be null and must outlive the dialog.
QCoro::Task<void> NoCameraDialog::show(ProviderContainer* container, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) co_return;
    auto* dialog = new NoCameraDialog(*container);
    RouteOptions options;
    options.dismissOnPressOutside = true;
    auto closed = navigator->push(dialog, options);
    co_await std::move(closed);
}

// A widget can be shown more than once, for example after being hidden; the flag keeps later
// showings from starting another discovery.
void NoCameraDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (refreshed_) return;
    refreshed_ = true;
    // After the first frame: a fresh discovery.
    QTimer::singleShot(0, this, [this] {
        // The task is dropped on purpose: it runs on by itself, and a found camera is noticed
        // through the scan listener, not through this result.
        auto refreshing = container_.read(localCameraSelectionDialogProvider).refresh();
        Q_UNUSED(refreshing);
    });
}

void NoCameraDialog::onScan() {
    // A reload still holds the last list; only a finished scan with cameras counts.
    const QuorbelDeviceScanState& scan = scan_->state();
    // The null test has to come before isEmpty, since a scan may have no list at all yet. A list
    // of one device with loading still set is passed over; the same list with loading cleared and
    // no error hands over.
    if (handedOver_ || scan.isLoading || scan.hasError() || !scan.devices || scan.devices->isEmpty()) return;
    // A dialog already closed hands over nothing.
    if (const NavigatorRoute* route = NavigatorRoute::of(this); route && !route->isOpen()) return;
    // Set before the timer is queued, so a second scan result arriving before it fires does not
    // open two selection dialogs.
    handedOver_ = true;
    QTimer::singleShot(0, this, [this] {
        // Looked up again because the user may close the dialog between the scan result and this
        // call. Unlike the check above, a dialog without a route stops here too.
        NavigatorRoute* route = NavigatorRoute::of(this);
        if (!route || !route->isOpen()) return;
        // Fetched before the pop and passed on as the context, so the new dialog does not depend
        // on this one, which is closing.
        RootNavigator* navigator = route->navigator();
        navigator->pop(route);
        auto shown = CameraSelectionDialog::show(&container_, navigator);
        Q_UNUSED(shown);
    });
}

// Failure can arrive in two ways, and both end in the log: a false result is noted as information,
// an exception as an error. Catching everything matters because this runs from a mouse event
// handler, and Qt does not support exceptions passing through its event delivery.
void NoCameraDialog::openHelpPage() {
    const QString address = container_.read(localCameraHelpPageUrlProvider);
    try {
        if (!container_.read(urlLauncherProvider).launch(QUrl(address))) {
            devLogInfo(QStringLiteral("Could not launch ") + address, kNoCameraTag);
        }
    } catch (...) {
        devLogError(QStringLiteral("Error launching help URL"), kNoCameraTag,
                    errorText(std::current_exception()));
    }
}

void NoCameraDialog::placeOverlays() {
    closeButton_->setGeometry(width() - 48, 8, 40, 40);
    closeButton_->raise();
    // Takes the larger of hint and present size in each direction: a hint of 120 by 40 and a size
    // of 100 by 50 give 120 by 50. In a panel of 800 by 500 that puts the logo at 668, 438, which
    // is 12 pixels from the right and bottom edges.
    const QSize s = logo_->sizeHint().expandedTo(logo_->size());
    logo_->setGeometry(width() - 12 - s.width(), height() - 12 - s.height(), s.width(), s.height());
    logo_->raise();
}

// The overlays follow no layout, so they have to be placed again whenever the size changes. The
// first event comes only when the dialog is about to be shown, after the constructor has made both
// of them.
void NoCameraDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

}  // namespace zv
