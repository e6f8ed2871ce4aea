/*
 * Runs the online driver installation through two dialogs that share one view model: one to choose
 * a driver and one to follow its installer log. User actions go to the view model's controller,
 * and each state it publishes comes back through the dialog's apply, which redraws the widgets.
 * The first dialog also compares the new state with the previous one, to open the log dialog once
 * per install request and the reboot prompt once per success. The shared view model keeps both
 * dialogs on the same attempt. Widget callbacks hold their dialog weakly because they may run
 * after it has closed.
 */
#include "features/camera_driver/presentation/widgets/online_camera_driver_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/services/driver_installer_log_format.h"
#include "features/camera_driver/presentation/providers/online_driver_dialog_notifier.h"
#include "features/camera_driver/presentation/services/driver_installer_log_exporter.h"
#include "features/camera_driver/presentation/widgets/driver_installation_log_view.h"
#include "features/camera_driver/presentation/widgets/driver_reboot_prompt_dialog.h"
#include "features/camera_driver/presentation/widgets/online_driver_dialog_body.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

namespace {

const DriverInstallationLogStoppedLook kInstallSucceededLook{
    QStringLiteral("Installation succeeded"),
    QStringLiteral("Export the log if needed, then reboot the system."), QStringLiteral("check_circle"),
    DriverDialogColors::passed};
const DriverInstallationLogStoppedLook kInstallFailedLook{
    QStringLiteral("Installation failed"), QStringLiteral("Review or export the log below."),
    QStringLiteral("error_outline"), DriverDialogColors::failed};
// The user's own choice: neither a success nor a failure, so in the plain colour.
const DriverInstallationLogStoppedLook kInstallCancelledLook{
    QStringLiteral("Installation cancelled"),
    QStringLiteral("Nothing was installed. Confirm again to start a new attempt."),
    QStringLiteral("info_outline"), DriverDialogColors::plainValue};
const DriverInstallationLogStoppedLook kDemonstrationFinishedLook{
    QStringLiteral("Demonstration finished"),
    QStringLiteral("Developer-mode demonstration: no driver was installed, so there is nothing to reboot."),
    QStringLiteral("check_circle"), DriverDialogColors::passed};
const DriverInstallationLogStoppedLook kDemonstrationFailedLook{
    QStringLiteral("Demonstration failed"),
    QStringLiteral("Developer-mode demonstration: nothing was installed. Review or export the log below."),
    QStringLiteral("error_outline"), DriverDialogColors::failed};

// Cancelled is tested first, so a cancelled demonstration also reads as cancelled. Demonstration
// comes next, so a simulated success never claims that a driver was installed. During a run that
// is not cancelled and has not succeeded, a failed look is returned; the log view stores it but
// does not show it while running is true.
const DriverInstallationLogStoppedLook& stoppedLookOf(const OnlineDriverInstallLogViewModel& log) {
    if (log.cancelled) return kInstallCancelledLook;
    if (log.demonstration) return log.succeeded ? kDemonstrationFinishedLook : kDemonstrationFailedLook;
    return log.succeeded ? kInstallSucceededLook : kInstallFailedLook;
}

QString installingTitleOf(const OnlineDriverInstallLogViewModel& log) {
    if (log.demonstration)
        return log.running ? QStringLiteral("Installing (demonstration)")
                           : QStringLiteral("Demonstration Log");
    return log.running ? QStringLiteral("Installing") : QStringLiteral("Installation Log");
}

const QString kDemonstrationNotice = QStringLiteral(
    "Developer-mode demonstration: this board is simulated, and Confirm runs a demonstration script that "
    "downloads and installs nothing.");

// Reduces the route's result to mere completion, which is all that callers of show wait for.
QCoro::Task<void> onlineDialogClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }
QCoro::Task<void> onlineDialogNotShown() { co_return; }

// Starts without a close action: the title is created while the dialog's base class is still being
// constructed, so the dialog sets its own action afterwards in its constructor body.
DriverInstallationDialogTitle* onlineTitle(const QString& title, const QString& iconName,
                                           const QString& closeName) {
    return new DriverInstallationDialogTitle(title, iconName, false, {}, closeName);
}

}  // namespace

// Connects the frame, the body and the view model. The provider is watched with args_, so args_
// has to be initialised before vm_. The widgets are all created before the first apply, which
// writes to each of them.
OnlineCameraDriverDialogContent::OnlineCameraDriverDialogContent(ProviderContainer& container,
                                                                 OnlineDriverFamily family,
                                                                 const QString& title,
                                                                 const QString& iconName, QWidget* parent)
    : DriverInstallationDialogFrame(
          onlineTitle(title, iconName, QStringLiteral("onlineDriverDialogCloseButton")), new QWidget,
          DriverDialogContentSize(kContentWidth, kMaxHeightShare), {}, parent),
      container_(container),
      args_{family, title, iconName},
      vm_(onlineDriverDialogViewModelProvider.watch(container, args_)) {
    setObjectName(QStringLiteral("onlineCameraDriverDialog"));
    QPointer<OnlineCameraDriverDialogContent> self(this);
    this->title()->setOnClose([self] {
        if (self) self->closeDialog();
    });
    // Gives the controller, or null once the dialog is gone, so each body action below turns into
    // a no-op instead of reaching through a dead dialog.
    auto controller = [self]() -> OnlineDriverDialogNotifier* {
        return self ? &self->vm_->controller() : nullptr;
    };
    OnlineDriverDialogBodyActions actions;
    actions.selectCategory = [controller](int i) {
        if (auto* c = controller()) (void)c->selectCategory(i);
    };
    actions.selectModel = [controller](int i) {
        if (auto* c = controller()) (void)c->selectModel(i);
    };
    actions.selectDriverOption = [controller](int i) {
        if (auto* c = controller()) (void)c->selectDriverOption(i);
    };
    actions.setRaspberryPiTwoLaneProfile = [controller](bool v) {
        if (auto* c = controller()) (void)c->setRaspberryPiTwoLaneProfile(v);
    };
    actions.toggleRaspberryPiAdvancedOptions = [controller] {
        if (auto* c = controller()) c->toggleRaspberryPiAdvancedOptions();
    };
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    demoNotice_ = driverDialogLabel(kDemonstrationNotice, 15, 600, DriverDialogColors::warning, content());
    demoNotice_->setObjectName(QStringLiteral("onlineDriverDemonstrationNotice"));
    demoNotice_->setWordWrap(true);
    demoNotice_->setVisible(false);
    demoNotice_->setContentsMargins(0, 0, 0, 8);
    column->addWidget(demoNotice_);
    body_ = new OnlineDriverDialogBody(std::move(actions), content());
    column->addWidget(body_);

    // The buttons are created once without actions. apply later swaps label and action on these
    // same objects, so the row itself is never rebuilt here.
    retry_ = driverDialogButton(QStringLiteral("Retry"), QStringLiteral("onlineDriverRetryButton"), {});
    confirm_ = driverDialogButton(QStringLiteral("Confirm"), QStringLiteral("onlineDriverConfirmButton"), {});
    confirm_->setMinimumWidth(120);
    setActions({retry_, confirm_});

    viewModel_ = vm_->state();
    vm_->listen(this, [this](const OnlineDriverDialogViewModel&, const OnlineDriverDialogViewModel& next) {
        // A copy, not a reference: apply overwrites viewModel_ in its first statement. With a
        // reference, previous and next would then be equal, and neither a new install request nor
        // a fresh success would be noticed.
        const OnlineDriverDialogViewModel previous = viewModel_;
        apply(previous, next);
    });
    // There is no previous state yet, so request ids are compared with 0 and a success counts as
    // new. A view model that already carries either one opens the matching dialog right after
    // construction.
    apply(std::nullopt, viewModel_);
}

OnlineCameraDriverDialogContent::~OnlineCameraDriverDialogContent() = default;

QCoro::Task<void> OnlineCameraDriverDialogContent::show(ProviderContainer& container, QWidget* context,
                                                        OnlineDriverFamily family, const QString& title,
                                                        const QString& iconName) {
    RootNavigator* navigator = RootNavigator::of(context);
    // Checked before the dialog is created, so that without a navigator nothing is built and the
    // returned task is already complete.
    if (!navigator) return onlineDialogNotShown();
    auto* dialog = new OnlineCameraDriverDialogContent(container, family, title, iconName);
    return onlineDialogClosed(navigator->push(dialog, routeOptions(dialog)));
}

OnlineCameraDriverDialogContent* OnlineCameraDriverDialogContent::open(ProviderContainer& container,
                                                                       QWidget* context,
                                                                       OnlineDriverFamily family,
                                                                       const QString& title,
                                                                       const QString& iconName) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) return nullptr;
    auto* dialog = new OnlineCameraDriverDialogContent(container, family, title, iconName);
    QPointer<OnlineCameraDriverDialogContent> guard(dialog);
    (void)navigator->push(dialog, routeOptions(dialog));
    // Null if the dialog was deleted during the push, rather than a dangling pointer.
    return guard;
}

// Draws next, then acts on what changed since previous. Drawing can be repeated without harm, but
// the follow-up dialogs must open once, so each of them depends on a transition and not on the
// state alone.
void OnlineCameraDriverDialogContent::apply(const std::optional<OnlineDriverDialogViewModel>& previous,
                                            const OnlineDriverDialogViewModel& next) {
    viewModel_ = next;
    title()->setTitle(next.title);
    demoNotice_->setVisible(next.demonstration);
    title()->setBusy(next.busy);
    body_->setViewModel(next.body);

    QPointer<OnlineCameraDriverDialogContent> self(this);
    retry_->setVisible(next.hasError);
    // While busy, Retry may still be visible because of an error, but it has no action, so a
    // second load cannot be started from it.
    setDriverDialogButton(retry_, QStringLiteral("Retry"),
                          next.busy ? std::function<void()>{} : std::function<void()>([self] {
                              if (self) (void)self->vm_->controller().load();
                          }));
    // Confirm is shown in each state; canConfirm alone decides whether it has an action, and the
    // label comes from the view model.
    setDriverDialogButton(confirm_, next.confirmLabel,
                          !next.canConfirm ? std::function<void()>{} : std::function<void()>([self] {
                              if (self) (void)self->vm_->controller().confirmInstall();
                          }));

    // After this change has been drawn: a new install opens its log, a success the reboot prompt.
    const int previousRequest = previous ? previous->installDialogRequestId : 0;
    // Each higher id opens one log dialog. Going from 1 to 2 opens it; the updates that follow
    // still carry 2, so 2 < 2 fails and no further dialog appears.
    if (previousRequest < next.installDialogRequestId) {
        QTimer::singleShot(0, this, [self] {
            if (self) self->openInstallingDialog();
        });
    }
    // A demonstration installs nothing: there is nothing to reboot for.
    if (next.installLog.succeeded && !next.installLog.demonstration &&
        !(previous && previous->installLog.succeeded)) {
        QTimer::singleShot(0, this, [self] {
            if (self) self->openRebootPrompt();
        });
    }
}

// Passes on the same view model, so the log dialog follows the attempt this dialog started and its
// Cancel reaches the same controller.
void OnlineCameraDriverDialogContent::openInstallingDialog() {
    RootNavigator* navigator = RootNavigator::of(this);
    if (!navigator) return;
    auto* dialog = new OnlineDriverInstallingDialog(container_, vm_);
    (void)navigator->push(dialog, routeOptions(dialog));
}

// The prompt's task is not awaited: nothing here depends on the user's answer, and the prompt
// manages its own route.
void OnlineCameraDriverDialogContent::openRebootPrompt() {
    (void)DriverRebootPromptDialog::show(this, &container_.read(eventBusProvider),
                                         container_.read(systemRebootServiceProvider));
}

// The base initialiser reads viewModel->state() while the parameter is still filled, because bases
// are initialised before members; only after that is the pointer moved into vm_. The body must
// therefore use vm_, as viewModel is empty by then.
OnlineDriverInstallingDialog::OnlineDriverInstallingDialog(
    ProviderContainer& container, std::shared_ptr<OnlineDriverDialogViewModelNotifier> viewModel,
    QWidget* parent)
    : DriverInstallationDialogFrame(onlineTitle(QStringLiteral("Installing"), viewModel->state().iconName,
                                                QStringLiteral("driverInstallingTitleCloseButton")),
                                    new QWidget, DriverDialogContentSize(kContentWidth), {}, parent),
      container_(container),
      vm_(std::move(viewModel)) {
    setObjectName(QStringLiteral("driverInstallingDialog"));
    title()->titleLabel()->setObjectName(QStringLiteral("driverInstallingTitle"));
    QPointer<OnlineDriverInstallingDialog> self(this);
    // While the package is downloading, the title's close and Escape leave the attempt as Cancel does.
    title()->setOnClose([self] {
        if (!self) return;
        // Cancelling only tells the controller. The dialog is not closed here, and apply redraws
        // it when the state changes; a further press, once the attempt can no longer be cancelled,
        // closes it.
        if (self->vm_->state().installLog.cancellable) {
            self->vm_->controller().cancelInstall();
            return;
        }
        self->closeDialog();
    });
    // The frame's route ignores Escape, so the key needs a shortcut of its own. The window-wide
    // context lets it work with the focus in the log text. Outside the cancellable phase it does
    // nothing, not even close the dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [self] {
        if (self && self->isVisible() && self->vm_->state().installLog.cancellable)
            self->vm_->controller().cancelInstall();
    });
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    const OnlineDriverDialogViewModel& vm = vm_->state();
    log_ = new DriverInstallationLogView(vm.installLog.running, vm.installLog.entries,
                                         stoppedLookOf(vm.installLog), content());
    column->addWidget(log_);
    // Using this dialog as the context ends the connection when it is destroyed, although the view
    // model may live on in the first dialog.
    connect(vm_.get(), &NotifierBase::changed, this, [this] { apply(vm_->state()); });
    apply(vm);
}

OnlineDriverInstallingDialog::~OnlineDriverInstallingDialog() = default;

// Runs on each view model change, which during an installation can mean each new log line. Title,
// status and log are therefore updated in place, and the action row is replaced only when its look
// changes.
void OnlineDriverInstallingDialog::apply(const OnlineDriverDialogViewModel& vm) {
    const OnlineDriverInstallLogViewModel& log = vm.installLog;
    title()->setTitle(installingTitleOf(log));
    // The close button is blocked only in the part of a run that can no longer be cancelled. With
    // running and cancellable both true it stays usable and cancels.
    title()->setBusy(log.running && !log.cancellable);
    // Demonstration is tested before cancellable, so a demonstration in its cancellable phase does
    // not say that a package is being downloaded.
    if (log.demonstration) {
        log_->setRunningLook(
            QStringLiteral("Running the demonstration"),
            QStringLiteral("Developer-mode demonstration: nothing is downloaded or installed."));
    } else if (log.cancellable) {
        log_->setRunningLook(QStringLiteral("Downloading the driver package"),
                             QStringLiteral("Nothing has been installed yet: Cancel leaves the attempt."));
    } else {
        // Empty texts bring back the log view's own running title and message, replacing the
        // download texts of the earlier phase.
        log_->setRunningLook({}, {});
    }
    log_->setLog(log.running, log.entries, stoppedLookOf(log));
    const ActionsLook look{log.running, log.succeeded, log.cancellable, log.demonstration};
    // setActions deletes the old buttons. Without this return each log line would replace Cancel,
    // possibly in the middle of a press, and take the keyboard focus from it.
    if (actionsFor_ == look) return;
    actionsFor_ = look;
    // Cleared before the old row is deleted, so a button that the new row lacks is not left behind
    // as a dangling pointer.
    reboot_ = export_ = close_ = cancel_ = nullptr;
    QPointer<OnlineDriverInstallingDialog> self(this);
    if (log.running) {
        // Before root runs anything the attempt may be left; afterwards it runs to its end.
        if (log.cancellable) {
            cancel_ = driverDialogButton(QStringLiteral("Cancel"),
                                         QStringLiteral("driverInstallingCancelButton"), [self] {
                                             if (self) self->vm_->controller().cancelInstall();
                                         });
            setActions({cancel_});
        } else {
            setActions({});
        }
        return;
    }
    QList<QWidget*> actions;
    // Only a real success offers Reboot. A success gives Reboot, Export, Close; a failure, a
    // cancelled attempt or a finished demonstration gives Export, Close.
    if (log.succeeded && !log.demonstration) {
        reboot_ = driverDialogButton(
            QStringLiteral("Reboot"), QStringLiteral("driverInstallingRebootButton"), [self] {
                if (!self) return;
                (void)DriverRebootPromptDialog::show(self, &self->container_.read(eventBusProvider),
                                                     self->container_.read(systemRebootServiceProvider));
            });
        actions << reboot_;
    }
    export_ =
        driverDialogButton(QStringLiteral("Export"), QStringLiteral("driverInstallingExportButton"), [self] {
            if (self) self->exportLog();
        });
    close_ =
        driverDialogButton(QStringLiteral("Close"), QStringLiteral("driverInstallingCloseButton"), [self] {
            if (self) self->closeDialog();
        });
    actions << export_ << close_;
    setActions(actions);
}

// Exports the view model's entries, not the panel's text, together with the count of dropped lines
// and the support facts, neither of which the panel shows. The file name prefix depends on the
// driver family, and the title is built from the dialog's: "X" becomes "X Installer Log".
void OnlineDriverInstallingDialog::exportLog() {
    const OnlineDriverDialogViewModel& vm = vm_->state();
    const OnlineDriverFamily family = vm_->controller().args().family;
    (void)container_.read(driverInstallerLogExporterProvider)
        .exportLog(this, &container_.read(eventBusProvider), driverInstallerLogFilePrefix(family),
                   vm.installLog.entries, vm.title + QStringLiteral(" Installer Log"),
                   vm.installLog.droppedLines, vm.installLog.supportFacts);
}

// The NVIDIA and Raspberry Pi entry points differ only in family, title and icon. The family is
// part of the arguments the view model is watched with, so it decides which driver state the
// shared dialog shows.
QCoro::Task<void> OnlineNvidiaDriverDialog::show(ProviderContainer& container, QWidget* context) {
    return OnlineCameraDriverDialogContent::show(container, context, OnlineDriverFamily::nvidia,
                                                 QStringLiteral("Online NVIDIA Camera Driver"),
                                                 QStringLiteral("nvidia-icon"));
}

QCoro::Task<void> OnlineRaspberryPiDriverDialog::show(ProviderContainer& container, QWidget* context) {
    return OnlineCameraDriverDialogContent::show(container, context, OnlineDriverFamily::raspberryPi,
                                                 QStringLiteral("Online Raspberry Pi Camera Driver"),
                                                 QStringLiteral("raspberry-pi-icon2"));
}

}  // namespace zv
