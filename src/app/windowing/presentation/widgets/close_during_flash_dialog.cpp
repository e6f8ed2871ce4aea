/*
 * Asks the user whether the application may close while firmware is being written, and delivers
 * the answer as a bool task. mayClose() agrees at once when no write is running; otherwise ask()
 * pushes the dialog onto the root navigator and waits for its route to end. The buttons, the Enter
 * key and the end of the last write all emit answered, whose handler pops the route with that
 * value. The dialog reads the list of writes again on each change, so the list must outlive it.
 */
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

// Lists up to three names in full and shortens longer lists: A, B, C becomes "A, B and C", while
// A, B, C, D becomes "A, B and 2 more". The list must not be empty, because last() needs an
// element.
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

// A separate coroutine, because ask() is a plain function that returns tasks; a co_return there
// would turn ask() itself into a coroutine.
QCoro::Task<bool> closeQuestionNotShown() { co_return false; }

// Reduces the route's result to a bool. An invalid QVariant, as from a route that ends without a
// value, counts as no and keeps the window open. The task is taken by value so that it lives in
// this coroutine for the whole wait.
QCoro::Task<bool> closeQuestionAnswered(QCoro::Task<QVariant> route) {
    const QVariant answer = co_await std::move(route);
    co_return answer.isValid() && answer.toBool();
}

}  // namespace

// Builds the question but does not close itself: the buttons only emit answered, and the handler
// connected in ask() ends the route.
CloseDuringFlashDialog::CloseDuringFlashDialog(const QStringList& cameraNames, QWidget* parent)
    : KitDialogFrame(parent) {
    setObjectName(QStringLiteral("closeDuringFlashDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop + 8, kMarginRight + 8, kMarginBottom);
    column->setSpacing(12);
    title_ = kitDialogTitle(titleFor(cameraNames), this, 22);
    title_->setObjectName(QStringLiteral("closeDuringFlashTitle"));
    title_->setWordWrap(true);
    title_->setFixedWidth(kContentWidth);
    column->addWidget(title_);
    message_ = kitDialogLabel(messageFor(cameraNames), KitDialogTextRole::text, 15, 400, this);
    message_->setObjectName(QStringLiteral("closeDuringFlashMessage"));
    message_->setWordWrap(true);
    message_->setFixedWidth(kContentWidth);
    column->addWidget(message_);

    // The button actions hold this guarded pointer, so an action that runs after the dialog is
    // gone does nothing.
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
    // Both buttons accept focus by Tab and by click, which keyPressEvent() relies on to tell which
    // one Enter means.
    keep_->setFocusPolicy(Qt::StrongFocus);
    close_->setFocusPolicy(Qt::StrongFocus);
    // The navigator gives the dialog the focus when it opens: the default takes it.
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the dialog lands on the keep button, so pressing Enter straight away answers
    // false and the update goes on.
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

// The answer is true only while the close button has the focus, so it is false when neither button
// has it. Enter is not passed on to the frame; the other keys are.
void CloseDuringFlashDialog::keyPressEvent(QKeyEvent* event) {
    // Enter answers with the button that has the focus, the default unless the user moved it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit answered(close_->hasFocus());
        return;
    }
    KitDialogFrame::keyPressEvent(event);
}

// Replaces only the texts, so the buttons and the focus the user has chosen stay as they are while
// the list changes.
void CloseDuringFlashDialog::showCameras(const QStringList& cameraNames) {
    title_->setText(titleFor(cameraNames));
    message_->setText(messageFor(cameraNames));
}

QString CloseDuringFlashDialog::titleFor(const QStringList& cameraNames) {
    return cameraNames.size() > 1 ? QStringLiteral("Firmware updates in progress")
                                  : QStringLiteral("Firmware update in progress");
}

// Zero or one name uses the singular, with "the camera" standing in for a missing name.
// namedCameras() is therefore called with at least two names.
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

// Without a root navigator nothing can be shown and the answer is false, so the close does not go
// on. Otherwise the task completes when the pushed route ends.
QCoro::Task<bool> CloseDuringFlashDialog::ask(QWidget* context, const FirmwareWritesInProgress& writes) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return closeQuestionNotShown();
    auto* dialog = new CloseDuringFlashDialog(writes.cameraNames());
    RouteOptions options;
    // A press beside the dialog is no answer and leaves it open, while Escape may dismiss it.
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    // The route is looked up at the moment of the answer and must still be open. A second answer,
    // such as a click just after the last write ended, therefore pops nothing.
    connect(dialog, &CloseDuringFlashDialog::answered, dialog, [dialog](bool closeAnyway) {
        if (auto* route = NavigatorRoute::of(dialog); route && route->isOpen())
            route->navigator()->pop(route, closeAnyway);
    });
    // The question must never state a write that has ended. Queued: the writers change the list from
    // inside their own steps, which the close that may follow must not run within.
    connect(
        &writes, &FirmwareWritesInProgress::changed, dialog,
        [dialog, &writes] {
            // Queued delivery means the list is read as it is now, not as it was when the signal
            // was sent. The empty case returns before showCameras(), so the closing dialog never
            // switches to the wording without a name.
            if (writes.isEmpty()) {
                // Nothing left to keep the window for: the close the user asked for goes on.
                emit dialog->answered(true);
                return;
            }
            dialog->showCameras(writes.cameraNames());
        },
        Qt::QueuedConnection);
    // Pushed after both connections are made, so an answer or a change finds its handler from the
    // moment the dialog opens.
    return closeQuestionAnswered(navigator->push(dialog, options));
}

// The host is a function called for each question, so the widget need not exist when the
// confirmation is built. An empty function falls back to the main window.
FirmwareWriteCloseConfirmation::FirmwareWriteCloseConfirmation(const FirmwareWritesInProgress& writes,
                                                               std::function<QWidget*()> host)
    : writes_(writes),
      host_(host ? std::move(host) : std::function<QWidget*()>([] { return AppMainWindow::instance(); })) {}

QCoro::Task<bool> FirmwareWriteCloseConfirmation::mayClose() {
    if (writes_.isEmpty()) co_return true;
    devLogInfo(QStringLiteral("Asking before the close: a firmware update is writing"), kCloseQuestionTag,
               LogData{{QStringLiteral("cameras"), writes_.cameraNames().join(QStringLiteral(", "))}});
    auto asking = CloseDuringFlashDialog::ask(host_(), writes_);
    const bool closes = co_await std::move(asking);
    // The list is read again because it may have emptied during the wait. Only the log text
    // depends on that; the returned answer is the same.
    if (!closes) {
        devLogInfo(QStringLiteral("Close cancelled: the firmware update goes on"), kCloseQuestionTag);
    } else if (writes_.isEmpty()) {
        devLogInfo(QStringLiteral("Closing: the firmware writes ended while the close asked"),
                   kCloseQuestionTag);
    } else {
        devLogInfo(QStringLiteral("Closing during a firmware update: the user chose to close anyway"),
                   kCloseQuestionTag);
    }
    co_return closes;
}

}  // namespace zv
