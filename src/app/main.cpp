#include <QApplication>
#include <QTimer>

#include "app/presentation/app_startup.h"
#include "app/services/termination_signal_listener.h"
#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/di/providers/windowing_providers.h"
#include "app/windowing/data/services/app_main_window.h"
#include "app/workspace/workspace_composition.h"
#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZantriViewer"));
    // The window controller ends the run itself, after the clean-up.
    QApplication::setQuitOnLastWindowClosed(false);

    zv::AppLogger::instance().initialize();

    // One container for the whole run; it is never disposed.
    auto* container = new zv::ProviderContainer();
    zv::composeWorkspace(*container);

    zv::AppMainWindow window;
    auto startup = zv::startApplication(*container, window);

    // A stop from the service manager or Ctrl+C closes the program as the close button does; a
    // second one while the clean-up runs ends the event loop at once.
    zv::TerminationSignalListener terminationSignals([container](int signalNumber) {
        auto& notifier = container->read(zv::windowStateNotifierProvider);
        const QString name = zv::TerminationSignalListener::signalName(signalNumber);
        if (notifier.state().isClosing) {
            zv::devLogWarning(name + QStringLiteral(" received while closing; ending now"), QStringLiteral("Main"));
            QCoreApplication::exit(0);
            return;
        }
        zv::devLogInfo(name + QStringLiteral(" received; closing"), QStringLiteral("Main"));
        zv::runReportingFailures(notifier.close(), QStringLiteral("Main"));
    });

    // Debug aid: ZV_SCREENSHOT=<png> saves a picture of the window after ZV_SCREENSHOT_DELAY_MS.
    const QString screenshot = qEnvironmentVariable("ZV_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        bool ok = false;
        const int delayMs = qEnvironmentVariableIntValue("ZV_SCREENSHOT_DELAY_MS", &ok);
        QTimer::singleShot(ok ? delayMs : 1500, &window,
                           [&window, screenshot] { window.grab().save(screenshot); });
    }

    const int status = app.exec();
    zv::AppLogger::instance().flushNow();
    return status;
}
