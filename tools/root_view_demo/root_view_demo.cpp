// The program's start-up and main window with something open over the home screen.
//   ZV_DEMO_ROUTE=file_picker   opens the folder picker as a route (over a small sample folder)
//   ZV_DEMO_ROUTE=stacked       the picker with a second, small route above it
//   ZV_DEMO_PIP=1               shows a sample view in the picture-in-picture window
//   ZV_DEMO_MENU=widget_setup   on the Tools tab, opens the title bar's settings menu and its
//                               "Widget Setup" list, both drawn inside the window
//   ZV_SCREENSHOT=<png>         saves the window ZV_SCREENSHOT_DELAY_MS (default 1500) after the
//                               home screen shows, then quits
//   ZV_DEMO_MARK_HANDLES=1      the screenshot outlines the (invisible) resize handles of the
//                               embedded frame in orange and prints whether each one is the
//                               topmost widget at its centre
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/presentation/app_startup.h"
#include "app/presentation/my_app.h"
#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/data/services/app_main_window.h"
#include "app/workspace/workspace_composition.h"
#include "core/di/provider_container.h"
#include "core/platform/display_check.h"
#include "core/utils/app_logger.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "features/settings/presentation/widgets/app_settings_menu.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/navigation/current_tab_provider.h"
#include "presentation/navigation/picture_in_picture_host.h"
#include "presentation/navigation/root_navigator.h"

using namespace zv;

namespace {

// Fills the folder the picker opens on. Each file gets the two bytes "{}", the .txt one included.
// A file that cannot be opened is skipped, so the picker would then just list fewer entries.
void makeSampleTree(const QString& root) {
    for (const char* d : {"Firmware", "Profiles", "Recordings", "Screenshots"}) QDir().mkpath(root + "/" + d);
    for (const char* f : {"camera_profile.json", "lab_setup.json", "notes.txt"}) {
        QFile file(root + "/" + f);
        if (file.open(QIODevice::WriteOnly)) file.write("{}");
    }
}

// Builds a view from one heading and a label per line. The view is returned without a parent, so
// the caller must hand it on; the labels belong to the view and go with it. It paints no
// background, and the text is white and light blue, so it needs something dark behind it.
QWidget* sampleView(const QString& title, const QStringList& lines) {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("demo-sample-view"));
    auto* column = new QVBoxLayout(view);
    auto* heading = new QLabel(title, view);
    heading->setStyleSheet(
        QStringLiteral("color: white; font-family: Inter; font-size: 15px; font-weight: 700;"));
    column->addWidget(heading);
    for (const QString& line : lines) {
        auto* label = new QLabel(line, view);
        label->setStyleSheet(QStringLiteral("color: #B5CCD8; font-family: monospace; font-size: 12px;"));
        column->addWidget(label);
    }
    // Takes up the spare height, so that the labels stay together at the top when the view is made
    // larger.
    column->addStretch(1);
    return view;
}

// The root is passed by value, so the coroutine keeps its own copy while the picker is open. The
// container and the context are not copied and must outlive the wait. Closing the picker without a
// choice gives an empty optional, printed as "no result".
QCoro::Task<> pickFolder(ProviderContainer& container, QWidget* context, QString root) {
    auto pick = FilePickerDialogFactory::showDirectoryPicker(container, context, root);
    const std::optional<QString> chosen = co_await std::move(pick);
    qInfo("picker closed: %s", chosen ? qPrintable(*chosen) : "no result");
}

// Paints on the picture after it was taken, so the window itself is unchanged. A grabbed pixmap
// carries the screen's pixel ratio, so window coordinates fit it on high-density screens too.
void markHandles(QWidget& window, QPixmap& picture) {
    QPainter p(&picture);
    const auto handles = window.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^window-resize-")));
    for (QWidget* h : handles) {
        // A handle counts as hidden when a parent of it is hidden too; childAt() would not find it
        // either.
        if (!h->isVisible()) continue;
        // Handles may sit deep in the widget tree, so their corner is mapped to the window first.
        // An 8x100 handle at 0,20 has its centre at 3,69, the point tested below.
        const QRect r(h->mapTo(&window, QPoint(0, 0)), h->size());
        p.fillRect(r, QColor(245, 99, 35, 200));
        // childAt() gives the innermost visible child at that point. If another widget lies over
        // the handle's centre, that one is returned and the handle is reported as not topmost.
        QWidget* top = window.childAt(r.center());
        qInfo("%s %d,%d %dx%d topmost=%s", qPrintable(h->objectName()), r.x(), r.y(), r.width(), r.height(),
              top == h ? "yes" : "no");
    }
}

// Awaits the route and drops the QVariant it closes with. Only the value is dropped: an exception
// from the route still passes on to the caller.
QCoro::Task<> closeQuietly(QCoro::Task<QVariant> route) { co_await std::move(route); }

}  // namespace

// Only --help is read from the arguments; the demo's choices come from the environment. The
// start-up runs as a task while a timer watches for the home screen, and everything asked for is
// opened from that timer's handler.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(
                "usage: root_view_demo [Qt options]\n"
                "The program's start-up and main window with something open over the home screen.\n"
                "Set through the environment:\n"
                "  ZV_DEMO_ROUTE=file_picker   the folder picker as a route (over a small sample folder)\n"
                "  ZV_DEMO_ROUTE=stacked       the picker with a second, small route above it\n"
                "  ZV_DEMO_PIP=1               a sample view in the picture-in-picture window\n"
                "  ZV_DEMO_MENU=widget_setup   on the Tools tab, the settings menu and its Widget Setup "
                "list\n"
                "  ZV_SCREENSHOT=<png>         saves the window ZV_SCREENSHOT_DELAY_MS (1500) after the "
                "home\n"
                "                              screen shows, then quits\n"
                "  ZV_DEMO_MARK_HANDLES=1      the picture outlines the embedded frame's resize handles\n"
                "Copied with lib/ and data/ under a path containing \"elinux\" it runs as the embedded "
                "build.\n",
                stdout);
            return 0;
        }
    }
    // Asked before QApplication is created, because Qt ends the process by itself when it cannot
    // reach a display. An empty reason means that the start can go on.
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "root_view_demo: %s\n", qPrintable(noDisplay));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZantriViewer"));
    // Closing the last window does not end the event loop, so the program has to be told to quit,
    // as the screenshot branch does.
    QApplication::setQuitOnLastWindowClosed(false);
    AppLogger::instance().initialize();

    auto* container = new ProviderContainer();
    composeWorkspace(*container);
    AppMainWindow window;
    // The task is kept but not awaited here; the timer below finds out when the start-up is done.
    auto startup = startApplication(*container, window);

    // The folder is deleted when this object goes, so it has to live until the event loop has
    // ended.
    QTemporaryDir sample;
    makeSampleTree(sample.path());
    const QString route = qEnvironmentVariable("ZV_DEMO_ROUTE");
    const bool pip = qEnvironmentVariable("ZV_DEMO_PIP") == QLatin1String("1");
    const QString screenshot = qEnvironmentVariable("ZV_SCREENSHOT");
    // Stays false when the delay is unset or not a number, and 1500 ms is used. A delay of "0" is
    // a number and is kept.
    bool ok = false;
    const int delayMs = qEnvironmentVariableIntValue("ZV_SCREENSHOT_DELAY_MS", &ok);

    // Waits for the root view and its home screen, then opens what was asked for.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
        auto* root = qobject_cast<MyApp*>(window.content());
        if (!root || !root->initializer()->isInitialized()) return;
        // Stopped before anything is opened; otherwise the next tick, 50 ms later, would open it
        // all again.
        poll->stop();
        if (pip) {
            root->pictureInPicture()->show(
                sampleView(QStringLiteral("Sample view (PiP)"),
                           {QStringLiteral("[10:42:07.120] x: 0.01  y: -0.02  z: 0.99  w: 0.10"),
                            QStringLiteral("[10:42:07.140] x: 0.01  y: -0.03  z: 0.99  w: 0.10"),
                            QStringLiteral("[10:42:07.160] x: 0.02  y: -0.03  z: 0.98  w: 0.11")}));
        }
        if (route == QLatin1String("file_picker") || route == QLatin1String("stacked")) {
            runReportingFailures(pickFolder(*container, root->initializer()->home(), sample.path()));
        }
        if (route == QLatin1String("stacked")) {
            // The delay lets the picker open first, so that this route is pushed above it.
            QTimer::singleShot(400, &window, [root] {
                auto* note =
                    sampleView(QStringLiteral("A second route"), {QStringLiteral("Press outside to close.")});
                // A bare widget has neither a size of its own choosing nor a background, and the
                // picker would show through the note.
                note->setFixedSize(320, 120);
                note->setAutoFillBackground(true);
                RouteOptions options;
                options.dismissOnPressOutside = true;
                runReportingFailures(closeQuietly(root->navigator()->push(note, options)));
            });
        }
        const bool menu = qEnvironmentVariable("ZV_DEMO_MENU") == QLatin1String("widget_setup");
        if (menu) {
            container->read(currentTabProvider).selectTab(TabType::tools);
            // The steps wait for each other: 300 ms after the tab change the menu opens, and 200
            // ms later its sub-menu. Together that is 500 ms, well before the default screenshot
            // at 1500 ms.
            QTimer::singleShot(300, &window, [root] {
                auto* settings = root->findChild<AppSettingsMenu*>();
                if (!settings) return;
                settings->openMenu();
                QTimer::singleShot(200, settings, [settings] {
                    QWidget* box = settings->menuBox();
                    if (auto* entry = box ? box->findChild<WorkspaceWidgetSetupMenu*>() : nullptr)
                        entry->openSubMenu();
                });
            });
        }
        if (!screenshot.isEmpty()) {
            // Counted from the tick that found the home screen, not from the start of the program.
            QTimer::singleShot(ok ? delayMs : 1500, &window, [&window, screenshot] {
                QPixmap picture = window.grab();
                if (qEnvironmentVariable("ZV_DEMO_MARK_HANDLES") == QLatin1String("1"))
                    markHandles(window, picture);
                picture.save(screenshot);
                qInfo("saved %s", qPrintable(screenshot));
                QCoreApplication::exit(0);
            });
        }
    });
    poll->start(50);

    const int status = app.exec();
    AppLogger::instance().flushNow();
    return status;
}
