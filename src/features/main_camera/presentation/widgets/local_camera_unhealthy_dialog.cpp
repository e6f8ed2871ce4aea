/*
 * Shows a fixed-width notice that a named camera was released, with an OK button and a corner
 * cross that do the same thing. The static show builds the dialog inside the navigator found from
 * the context, pushes it as a route and waits for that route to close. Both buttons go through
 * close, which pops the route and so lets the waiting show finish. The colours are read once from
 * the parent's theme during construction.
 */
#include "features/main_camera/presentation/widgets/local_camera_unhealthy_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/kit_glyph_view.h"

namespace zv {

namespace {

// Falls back to a predefined theme when no provider is found for the widget, so the dialog can
// also be built without a parent.
const ThemeColors& unhealthyDialogTheme(const QWidget* w) {
    const ThemeProvider* provider = ThemeProvider::of(w);
    return provider ? provider->currentTheme() : PredefinedThemes::oceanBlue();
}

}  // namespace

QString LocalCameraUnhealthyDialog::messageFor(const QString& cameraName) {
    return cameraName + QStringLiteral(" stopped responding and was released.\n") +
           QStringLiteral("Please unplug and reconnect the camera, then select it again.");
}

LocalCameraUnhealthyDialog::LocalCameraUnhealthyDialog(const QString& cameraName, QWidget* parent)
    : KitDialogFrame(parent) {
    setObjectName(QStringLiteral("local-camera-unhealthy-dialog"));
    setFixedWidth(kPanelWidth);
    // Looked up through the parent, so the parent passed in decides the colours; a theme change
    // while the dialog is open does not recolour these labels.
    const ThemeColors& theme = unhealthyDialogTheme(parent);
    const QString ink = QStringLiteral("color: %1; background: transparent;").arg(theme.primaryColor.name());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(16);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(
        new KitGlyphView(QStringLiteral("warning_rounded"), KitColors::accentOrange, 28, this));
    auto* title = new QLabel(QStringLiteral("Camera Unhealthy"), this);
    title->setObjectName(QStringLiteral("local-camera-unhealthy-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(TextStyle{20, 700, theme.primaryColor}.font());
    title->setStyleSheet(ink);
    heading->addWidget(title);
    heading->addStretch(1);
    // Keeps the title clear of the cross, which lies outside the layout. At 520 wide the cross
    // covers 476 to 512 while the content ends at 492; this gap holds the title back to 460.
    heading->addSpacing(32);
    column->addLayout(heading);

    auto* message = new QLabel(messageFor(cameraName), this);
    message->setObjectName(QStringLiteral("local-camera-unhealthy-message"));
    // The camera's name is part of this text, so it is shown literally and never read as markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFont(TextStyle{15, 400, theme.primaryColor}.font());
    message->setStyleSheet(ink);
    column->addWidget(message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok =
        ButtonFactory::createSmallThemedTextButton([this] { close(); }, QStringLiteral("OK"), false, this);
    ok->setObjectName(QStringLiteral("local-camera-unhealthy-ok"));
    buttons->addWidget(ok);
    column->addLayout(buttons);

    ButtonIconActionOptions closeOptions;
    closeOptions.iconColor = theme.primaryColor;
    closeOptions.iconSize = 22;
    closeOptions.isBackgroundTransparent = true;
    closeOptions.width = 36;
    closeOptions.height = 36;
    closeButton_ = ButtonFactory::createIconActionButton(
        QStringLiteral("close"), [this] { close(); }, closeOptions, this);
    closeButton_->setObjectName(QStringLiteral("local-camera-unhealthy-close"));
}

// Hides QWidget::close: the dialog has to leave through its navigator, or the task waiting in show
// would not learn of it. Without an open route it does nothing, so a second press is harmless.
void LocalCameraUnhealthyDialog::close() {
    if (NavigatorRoute* route = NavigatorRoute::of(this); route && route->isOpen())
        route->navigator()->pop(route);
}

QCoro::Task<void> LocalCameraUnhealthyDialog::show(QWidget* context, QString cameraName) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) co_return;
    // Built inside the navigator so that it takes the window's theme; the route takes it over.
    auto* dialog = new LocalCameraUnhealthyDialog(cameraName, navigator);
    RouteOptions options;
    options.dismissOnPressOutside = true;
    auto closed = navigator->push(dialog, options);
    co_await std::move(closed);
}

void LocalCameraUnhealthyDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The offset of 44 is the button's width of 36 plus a gap of 8, the same gap as at the top.
    closeButton_->setGeometry(width() - 44, 8, 36, 36);
    closeButton_->raise();
}

}  // namespace zv
