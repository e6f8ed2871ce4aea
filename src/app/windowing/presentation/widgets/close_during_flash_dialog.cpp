#include "app/windowing/presentation/widgets/close_during_flash_dialog.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "app/windowing/data/services/app_main_window.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/primary_button_style.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

namespace {

const QString kCloseQuestionTag = QStringLiteral("WindowClose");

QString namedCameras(const QStringList& names) {
    if (names.size() == 1) return names.first();
    if (names.size() <= 3) {
        return QStringList(names.begin(), names.end() - 1).join(QStringLiteral(", ")) +
               QStringLiteral(" and ") + names.last();
    }
    return names.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(names.size() - 2);
}

ThemedTextButton* closeQuestionButton(const QString& name, const QString& label, std::function<void()> action,
                                      QWidget* parent) {
    auto* b =
        ButtonFactory::createThemedTextButton(std::move(action), label, {.height = 45, .width = 200}, parent);
    b->setObjectName(name);
    return b;
}

QCoro::Task<bool> closeQuestionNotShown() { co_return false; }

QCoro::Task<bool> closeQuestionAnswered(QCoro::Task<QVariant> route) {
    const QVariant answer = co_await std::move(route);
    co_return answer.isValid() && answer.toBool();
}

}  // namespace

CloseDuringFlashDialog::CloseDuringFlashDialog(const QStringList& cameraNames, QWidget* parent)
    : KitDialogFrame(parent) {
    setObjectName(QStringLiteral("closeDuringFlashDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop + 8, kMarginRight + 8, kMarginBottom);
    column->setSpacing(12);
    QLabel* title = kitDialogTitle(titleFor(cameraNames), this, 22);
    title->setObjectName(QStringLiteral("closeDuringFlashTitle"));
    title->setWordWrap(true);
    title->setFixedWidth(kContentWidth);
    column->addWidget(title);
    QLabel* message = kitDialogLabel(messageFor(cameraNames), KitDialogTextRole::text, 15, 400, this);
    message->setObjectName(QStringLiteral("closeDuringFlashMessage"));
    message->setWordWrap(true);
    message->setFixedWidth(kContentWidth);
    column->addWidget(message);

    QPointer<CloseDuringFlashDialog> self(this);
    keep_ = closeQuestionButton(
        QStringLiteral("closeDuringFlashKeepButton"), QStringLiteral("Keep updating"),
        [self] {
            if (self) emit self->answered(false);
        },
        this);
    close_ = closeQuestionButton(
        QStringLiteral("closeDuringFlashCloseButton"), QStringLiteral("Close anyway"),
        [self] {
            if (self) emit self->answered(true);
        },
        this);
    keep_->setFocusPolicy(Qt::StrongFocus);
    close_->setFocusPolicy(Qt::StrongFocus);
    // The navigator gives the dialog the focus when it opens: the default takes it.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(keep_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    actions->addWidget(close_);
    actions->addWidget(keep_);
    column->addSpacing(8);
    column->addLayout(actions);
    // The default stands out in the accent colour; the way out keeps the plain look.
    bindTheme(this, [this](const ThemeColors& colors) { applyPrimaryButtonStyle(*keep_, colors); });
}

void CloseDuringFlashDialog::keyPressEvent(QKeyEvent* event) {
    // Enter answers with the button that has the focus, the default unless the user moved it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit answered(close_->hasFocus());
        return;
    }
    KitDialogFrame::keyPressEvent(event);
}

QString CloseDuringFlashDialog::titleFor(const QStringList& cameraNames) {
    return cameraNames.size() > 1 ? QStringLiteral("Firmware updates in progress")
                                  : QStringLiteral("Firmware update in progress");
}

QString CloseDuringFlashDialog::messageFor(const QStringList& cameraNames) {
    if (cameraNames.size() <= 1) {
        const QString camera = cameraNames.isEmpty() ? QStringLiteral("the camera") : cameraNames.first();
        return QStringLiteral(
                   "A firmware update is writing to %1. Closing now can leave the camera unusable.")
            .arg(camera);
    }
    return QStringLiteral("Firmware updates are writing to %1. Closing now can leave the cameras unusable.")
        .arg(namedCameras(cameraNames));
}

QCoro::Task<bool> CloseDuringFlashDialog::ask(QWidget* context, const QStringList& cameraNames) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return closeQuestionNotShown();
    auto* dialog = new CloseDuringFlashDialog(cameraNames);
    RouteOptions options;
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    connect(dialog, &CloseDuringFlashDialog::answered, dialog, [dialog](bool closeAnyway) {
        if (auto* route = NavigatorRoute::of(dialog); route && route->isOpen())
            route->navigator()->pop(route, closeAnyway);
    });
    return closeQuestionAnswered(navigator->push(dialog, options));
}

FirmwareWriteCloseConfirmation::FirmwareWriteCloseConfirmation(const FirmwareWritesInProgress& writes,
                                                               std::function<QWidget*()> host)
    : writes_(writes),
      host_(host ? std::move(host) : std::function<QWidget*()>([] { return AppMainWindow::instance(); })) {}

QCoro::Task<bool> FirmwareWriteCloseConfirmation::mayClose() {
    if (writes_.isEmpty()) co_return true;
    const QStringList cameras = writes_.cameraNames();
    devLogInfo(QStringLiteral("Asking before the close: a firmware update is writing"), kCloseQuestionTag,
               LogData{{QStringLiteral("cameras"), cameras.join(QStringLiteral(", "))}});
    auto asking = CloseDuringFlashDialog::ask(host_(), cameras);
    const bool closeAnyway = co_await std::move(asking);
    devLogInfo(closeAnyway
                   ? QStringLiteral("Closing during a firmware update: the user chose to close anyway")
                   : QStringLiteral("Close cancelled: the firmware update goes on"),
               kCloseQuestionTag);
    co_return closeAnyway;
}

}  // namespace zv
