#include "app/run_application.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "app/presentation/app_startup.h"
#include "app/services/startup_version_log.h"
#include "app/services/storage_warning_notice.h"
#include "app/services/termination_signal_listener.h"
#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/data/services/app_main_window.h"
#include "app/windowing/di/providers/windowing_providers.h"
#include "app/workspace/workspace_composition.h"
#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"
#include "embedder/plugin_host_provider.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme.h"

namespace zv {

namespace {

// Fires once, after the first paint of anything in the window. Opaque content covers the window
// itself, so the paint is watched for the whole application.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> onPainted)
        : QObject(&window), window_(&window), onPainted_(std::move(onPainted)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !fired_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            fired_ = true;
            qApp->removeEventFilter(this);
            // Queued: the paint is finished and on screen before the hook runs.
            QTimer::singleShot(0, this, [this] { onPainted_(); });
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> onPainted_;
    bool fired_ = false;
};

// A resumed wait may post the next resumption; a few passes let the chains unwind.
void sendPostedEventsAFewTimes() {
    for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents();
}

// How long the end of the run lets the plug-ins' answers on their way arrive.
constexpr int kAnswersOnTheirWayMs = 2000;

// What still waits when the loop ended, so that no coroutine is left suspended (and leaked) at exit:
// - dialogs still open (a termination signal while the start-up camera dialog shows): their routes
//   close while the window and everything their waiting code reaches still exist;
// - calls the plug-ins have not answered. The window's content goes first, as it would with the
//   window: its views end what they started themselves (a picture still opening on a silent camera
//   is stopped, not failed, and its stop is sent). Then the event loop turns again, for at most
//   kAnswersOnTheirWayMs, until no call waits any more: the stops sent at the close (a view's stream,
//   a recording whose file is being finished) get their answers, and what their callers send next
//   reaches its plug-in too. What still waits after that (a device scan in flight, a plug-in that no
//   longer answers) is ended as a call the program's end left unanswered, which the callers of a stop
//   log as such, not as a failure. The plug-ins themselves are left as they are.
void endWhatStillWaits(AppMainWindow& window, ProviderContainer& container) {
    if (RootNavigator::closeAllRoutes(&window) > 0) sendPostedEventsAFewTimes();
    delete window.content();
    if (!container.exists(pluginHostProvider)) return;
    PluginHost& host = container.read(pluginHostProvider);
    if (host.awaitPendingReplies(kAnswersOnTheirWayMs)) return;
    // A resumed caller may call a plug-in again (a start that failed sends its stop): that call
    // reaches its plug-in, and is ended in the next round if it is not answered by then.
    for (int round = 0; round < 4 && host.hasPendingReplies(); ++round) {
        const int ended = host.endPendingReplies();
        devLogInfo(QStringLiteral("Plug-in calls the program's end left unanswered: %1").arg(ended),
                   QStringLiteral("Main"));
        sendPostedEventsAFewTimes();
    }
}

}  // namespace

int runApplication(int argc, char** argv, const AppRunHooks& hooks) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZantriViewer"));
    // Every text in the theme's family, also where a widget only picks a size or weight.
    QFont font = QApplication::font();
    font.setFamily(QString::fromLatin1(AppTheme::fontFamily));
    QApplication::setFont(font);
    // The window controller ends the run itself, after the clean-up.
    QApplication::setQuitOnLastWindowClosed(false);

    // One container for the whole run; it is never disposed.
    auto* container = new ProviderContainer();

    // A stop from the service manager or Ctrl+C closes the program as the close button does, also one
    // that comes while the program starts, once anything is logged (it is read once the event loop
    // runs); one that comes while the close button's clean-up runs ends the event loop at once. A
    // second signal ends the program in the listener itself, even when the event loop no longer
    // answers: what was logged until the first one is in app.log by then.
    TerminationSignalListener terminationSignals([container](int signalNumber) {
        auto& notifier = container->read(windowStateNotifierProvider);
        const QString name = TerminationSignalListener::signalName(signalNumber);
        if (notifier.state().isClosing) {
            devLogWarning(name + QStringLiteral(" received while closing; ending now"),
                          QStringLiteral("Main"));
            AppLogger::instance().flushNow();
            QCoreApplication::exit(0);
            return;
        }
        devLogInfo(name + QStringLiteral(" received; closing"), QStringLiteral("Main"));
        AppLogger::instance().flushNow();
        runReportingFailures(notifier.close(), QStringLiteral("Main"));
    });

    AppLogger::instance().initialize();
    // The start-up's lines reach app.log as they are logged, however early the program is ended.
    AppLogger::instance().writeAtOnceUntilTheEventLoopRuns();

    composeWorkspace(*container);
    if (hooks.composed) hooks.composed(*container);
    logStartupVersions(*container, app);

    AppMainWindow window;
    auto* storageWarning = new StorageWarningNotice(window);
    new FirstPaintWatch(window, [storageWarning] { storageWarning->windowShown(); });
    if (hooks.windowShown) {
        auto hook = hooks.windowShown;
        QPointer<AppMainWindow> target(&window);
        new FirstPaintWatch(window, [hook, target, container] {
            if (target) hook(*target, *container);
        });
    }
    auto startup = startApplication(*container, window);

    // Debug aid for the demos: ZV_SCREENSHOT=<png> saves a picture of the window after
    // ZV_SCREENSHOT_DELAY_MS.
    const QString screenshot = qEnvironmentVariable("ZV_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        bool ok = false;
        const int delayMs = qEnvironmentVariableIntValue("ZV_SCREENSHOT_DELAY_MS", &ok);
        QTimer::singleShot(ok ? delayMs : 1500, &window,
                           [&window, screenshot] { window.grab().save(screenshot); });
    }

    if (hooks.beforeLoop) hooks.beforeLoop(window, *container);
    const int status = app.exec();
    endWhatStillWaits(window, *container);
    AppLogger::instance().flushNow();
    return status;
}

}  // namespace zv
