/*
 * Asks whether to reboot, starts the reboot and reports how it went. The static functions look up
 * the navigator, create the prompt and push it as a route; the Reboot button then calls
 * startReboot, which publishes the request and launches a coroutine that ends in rebootEnded. The
 * state is held in rebooting_ and error_, and apply redraws the buttons and the error line from
 * them, so each change of the two that should be visible is followed by apply. While rebooting_ is
 * set, the buttons have no action and the route's mayClose answers false.
 */
#include "features/camera_driver/presentation/widgets/driver_reboot_prompt_dialog.h"

#include <exception>

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/camera_driver/domain/events/driver_installation_events.h"
#include "features/camera_driver/domain/services/system_reboot_service.h"
#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

namespace {

// Runs the reboot and hands its result to the prompt. The prompt is held weakly because it may be
// deleted while the reboot is awaited; the result is then dropped. The service is a plain pointer
// and must outlive the coroutine. An exception derived from std::exception becomes the failure
// text, and no text means success.
QCoro::Task<> runDriverReboot(QPointer<DriverRebootPromptDialog> prompt, SystemRebootService* service) {
    std::optional<QString> failure;
    try {
        auto rebooting = service->reboot();
        co_await std::move(rebooting);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (prompt) prompt->rebootEnded(std::move(failure));
}

RouteOptions driverRebootRouteOptions(DriverRebootPromptDialog* prompt) {
    QPointer<DriverRebootPromptDialog> guard(prompt);
    RouteOptions options;
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = false;
    // Refuses to close during a reboot, so that a failure still finds the prompt there to show it.
    // A prompt that is already deleted does not hold the route back.
    options.mayClose = [guard] { return !guard || !guard->isRebooting(); };
    return options;
}

// Waits for the route to end and drops its QVariant result, which has no meaning for this prompt.
QCoro::Task<void> driverRebootPromptClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }
QCoro::Task<void> driverRebootPromptNotShown() { co_return; }

}  // namespace

DriverRebootPromptDialog::DriverRebootPromptDialog(SystemRebootService& reboot, EventBus& bus,
                                                   QWidget* parent)
    : KitDialogFrame(parent), rebootService_(reboot), bus_(bus) {
    setObjectName(QStringLiteral("driverRebootPromptDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop + 4, kMarginRight + 8, kMarginBottom);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Reboot system?"), this);
    title->setObjectName(QStringLiteral("driverRebootPromptTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(driverDialogFont(24, 700));
    column->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral("The installer has finished. Reboot now to apply the camera driver changes."), this);
    text->setObjectName(QStringLiteral("driverRebootPromptMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(driverDialogFont(15, 400));
    text->setFixedWidth(kContentWidth);
    column->addWidget(text);
    // The reboot command's own words: plain text.
    errorLabel_ = driverDialogLabel(QString(), 15, 400, DriverDialogColors::failed, this);
    errorLabel_->setObjectName(QStringLiteral("driverRebootPromptError"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setFixedWidth(kContentWidth);
    column->addWidget(errorLabel_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    // Both buttons start without an action; apply, at the end of the constructor, gives them
    // theirs.
    later_ = driverDialogButton(QStringLiteral("Later"), QStringLiteral("driverRebootPromptLaterButton"), {},
                                this);
    reboot_ = driverDialogButton(QStringLiteral("Reboot"), QStringLiteral("driverRebootPromptRebootButton"),
                                 {}, this);
    actions->addWidget(later_);
    actions->addWidget(reboot_);
    column->addSpacing(8);
    column->addLayout(actions);
    bindTheme(this, [title, text](const ThemeColors& theme) {
        const QString sheet =
            QStringLiteral("color: %1; background: transparent;").arg(theme.primaryColor.name());
        title->setStyleSheet(sheet);
        text->setStyleSheet(sheet);
    });
    apply();
}

QCoro::Task<void> DriverRebootPromptDialog::show(QWidget* context, EventBus* bus,
                                                 SystemRebootService& reboot) {
    // Looked up before the prompt is created, so that without a navigator no ownerless widget is
    // left behind.
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return driverRebootPromptNotShown();
    auto* prompt = new DriverRebootPromptDialog(reboot, bus ? *bus : EventBus::instance());
    return driverRebootPromptClosed(navigator->push(prompt, driverRebootRouteOptions(prompt)));
}

DriverRebootPromptDialog* DriverRebootPromptDialog::open(QWidget* context, EventBus* bus,
                                                         SystemRebootService& reboot) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return nullptr;
    auto* prompt = new DriverRebootPromptDialog(reboot, bus ? *bus : EventBus::instance());
    QPointer<DriverRebootPromptDialog> guard(prompt);
    (void)navigator->push(prompt, driverRebootRouteOptions(prompt));
    // Answers through the guard, so the caller gets null rather than a dangling pointer if the
    // prompt was deleted during the push.
    return guard;
}

// Pops only a route that is still open, so a second call, or one after the route has closed, does
// nothing.
void DriverRebootPromptDialog::closePrompt() {
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

// The order matters: rebooting_ is set before apply, so the buttons lose their actions and an old
// error disappears before the reboot begins. The request event goes out before the service is
// called. The coroutine may finish without suspending and call rebootEnded from inside this
// method, so nothing here touches the state after launching it.
void DriverRebootPromptDialog::startReboot() {
    if (rebooting_) return;
    rebooting_ = true;
    error_.reset();
    apply();
    bus_.publish(std::make_shared<DriverRebootRequestedEvent>());
    runDriverReboot(QPointer<DriverRebootPromptDialog>(this), &rebootService_);
}

void DriverRebootPromptDialog::rebootEnded(std::optional<QString> failure) {
    auto* route = NavigatorRoute::of(this);
    const bool shown = route && route->isOpen();
    if (!failure) {
        // Must be cleared before closePrompt, because mayClose answers false as long as rebooting_
        // is set.
        rebooting_ = false;
        if (shown) closePrompt();
        return;
    }
    // Once the route has closed there is nowhere to show a failure: no text is set and no event is
    // published.
    if (!shown) return;
    rebooting_ = false;
    // The prompt shows the reason with a prefix, while the event carries it bare: "access denied"
    // reads "Failed to reboot: access denied" here and "access denied" on the bus.
    error_ = QStringLiteral("Failed to reboot: ") + *failure;
    apply();
    bus_.publish(std::make_shared<DriverRebootFailedEvent>(*failure));
}

// Redraws the buttons and error line from rebooting_ and error_. An empty function disables a
// button, so a running reboot leaves both without effect; after a failure they get their actions
// back, which makes a retry possible. The actions hold the prompt weakly, so a late press on a
// deleted prompt does nothing.
void DriverRebootPromptDialog::apply() {
    QPointer<DriverRebootPromptDialog> self(this);
    setDriverDialogButton(later_, QStringLiteral("Later"),
                          rebooting_ ? std::function<void()>{} : std::function<void()>([self] {
                              if (self) self->closePrompt();
                          }));
    setDriverDialogButton(reboot_, rebooting_ ? QStringLiteral("Rebooting") : QStringLiteral("Reboot"),
                          rebooting_ ? std::function<void()>{} : std::function<void()>([self] {
                              if (self) self->startReboot();
                          }));
    errorLabel_->setText(error_.value_or(QString()));
    // A hidden label takes no room in the column, so there is no gap while there is no error.
    errorLabel_->setVisible(error_.has_value());
}

}  // namespace zv
