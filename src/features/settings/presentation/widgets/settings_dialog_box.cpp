#include "features/settings/presentation/widgets/settings_dialog_box.h"

#include <QPainter>

#include <qcoro/qcorotask.h>

#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

SettingsDialogBox::SettingsDialogBox(QWidget* parent) : QWidget(parent) {}

void SettingsDialogBox::setBorderColor(const QColor& color) {
    border_ = color;
    update();
}

void SettingsDialogBox::closeDialog() {
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

void SettingsDialogBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(border_, kBorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const qreal half = kBorderWidth / 2;
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

ActionButton* settingsDialogCloseButton(SettingsDialogBox* dialog) {
    ButtonIconActionOptions options;
    options.iconColor = QColor(0xB5, 0xCC, 0xD8);
    options.iconSize = 40;
    options.isBackgroundTransparent = true;
    options.useIconColorStates = true;
    options.width = 44;
    options.height = 44;
    return ButtonFactory::createIconActionButton(
        QStringLiteral("close"), [dialog] { dialog->closeDialog(); }, options, dialog);
}

QCoro::Task<void> showSettingsDialogRoute(QWidget* dialog, QWidget* context, bool dismissOnPressOutside) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) {
        delete dialog;
        co_return;
    }
    RouteOptions options;
    options.dismissOnPressOutside = dismissOnPressOutside;
    auto route = navigator->push(dialog, options);
    co_await std::move(route);
}

}  // namespace zv
