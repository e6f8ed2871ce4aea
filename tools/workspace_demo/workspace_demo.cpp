/*
 * Shows the workspace surfaces in one window, under a tab strip and a button that opens the widget
 * setup menu, with environment variables choosing size, theme and mode. The pages, the menu and
 * the dialog are all built on one provider container, so state set through it before they are
 * created is there when they read it. A tab change moves the page stack and the current tab
 * provider together, and the menu button later reads the current surface from the container. When
 * a screenshot folder is given, a timer callback drives the same widgets, saves pictures and
 * quits.
 */
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/providers/developer_mode_provider.h"
#include "app/workspace/workspace_composition.h"
#include "core/platform/display_check.h"
#include "features/local_camera/presentation/widgets/route_config_dialog.h"
#include "features/workspace_layout/presentation/pages/workspace_surface_page.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "features/workspace_layout/presentation/widgets/workspace_panel_header.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/navigation/current_tab_provider.h"
#include "presentation/navigation/picture_in_picture_host.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme_provider.h"

namespace {

// Developer mode switched from the demo's own check box rather than the key sequence.
class DemoDeveloperMode : public zv::DeveloperModeNotifier {
public:
    // The whole state is replaced, so its second member goes back to an empty value on each call.
    void setEnabled(bool on) { setState(zv::DeveloperModeState{on, {}}); }
};

}  // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The three workspace surfaces (Settings, Tools, Labs) with a stand-in tab strip and settings menu.\n"
        "Set through the environment:\n"
        "  ZV_DEMO_SIZE=WxH        window size (default 1560x940)\n"
        "  ZV_DEMO_THEME=name      \"Ocean Blue\" (default), \"Dream Purple\" or \"Mountain Green\"\n"
        "  ZV_DEMO_DEVELOPER=1     developer mode: adds the Developer Tool panel\n"
        "  ZV_DEMO_I2C=commands    commands typed into the Developer Tool and run (\\n between lines)\n"
        "  ZV_DEMO_BRALIX=1        the main camera is a Bralix network camera\n"
        "  ZV_DEMO_PIP=1           a sample view in the picture-in-picture window\n"
        "  ZV_DEMO_ROUTE_CONFIG=1  opens the route configuration dialog (on any machine); with\n"
        "                          ZV_SCREENSHOT it activates the first example and saves each view\n"
        "  ZV_SCREENSHOT=folder    save pictures of the surfaces into the folder and quit"));
    parser.addHelpOption();
    // --help is answered before the window system starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        // The comparison is exact and done by hand because the parser needs an application object
        // before it can process anything.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--help-all") == 0 ||
            std::strcmp(argv[i], "-h") == 0) {
            // QCoreApplication starts without a display, which QApplication cannot do. Qt allows
            // one application object at a time, and process() ends the program here before the
            // QApplication below is constructed.
            QCoreApplication help(argc, argv);
            parser.process(help);  // prints the switches and ends the program
        }
    }
    // This has to come before QApplication, whose constructor aborts the process when it cannot
    // reach a display. Here the user gets a message and exit code 1 instead.
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "workspace_demo: %s\n", qPrintable(noDisplay));
        return 1;
    }
    QApplication app(argc, argv);
    parser.process(app);
    // Declared after the application and before the window: locals are destroyed in reverse order,
    // so the window and its pages go while the container they refer to still exists.
    zv::ProviderContainer container;
    zv::composeWorkspace(container);
    auto developer = std::make_shared<DemoDeveloperMode>();
    // The override goes in before the pages are built. The demo keeps its own pointer to the same
    // notifier, which is how the next line can switch it. Just the exact value 1 counts; "true"
    // leaves the mode as it was.
    container.overrideWith<zv::DeveloperModeNotifier>(zv::developerModeProvider, developer);
    if (qEnvironmentVariable("ZV_DEMO_DEVELOPER") == QLatin1String("1")) developer->setEnabled(true);
    if (qEnvironmentVariable("ZV_DEMO_BRALIX") == QLatin1String("1")) {
        container.read(zv::workspaceMainCameraKindProvider).setIsBralixCamera(true);
    }

    // The window is given the address of this object, so it is declared first and outlives the
    // window.
    zv::ThemeProvider theme;
    // ZV_DEMO_THEME: "Ocean Blue" (default), "Dream Purple" or "Mountain Green".
    if (qEnvironmentVariableIsSet("ZV_DEMO_THEME")) {
        auto change = theme.changeTheme(zv::PredefinedThemes::byName(qEnvironmentVariable("ZV_DEMO_THEME")));
    }
    QWidget window;
    window.setObjectName(QStringLiteral("workspace-demo"));
    zv::ThemeProvider::attach(&window, &theme);
    theme.themeData().applyTo(&window);

    auto* root = new QVBoxLayout(&window);
    root->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    auto* tabs = new QTabBar(&window);
    // The order is a contract: index 0 to 3 must match both the pages added to the stack and the
    // entries of allTabTypes.
    for (const char* t : {"Settings", "Tools", "Simulation", "Labs (beta)"})
        tabs->addTab(QString::fromUtf8(t));
    tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { color: white; padding: 10px 22px; background: transparent; }"
                       "QTabBar::tab:selected { color: #F56323; border-bottom: 2px solid #F56323; }"));
    strip->addWidget(tabs);
    strip->addStretch(1);
    auto* menuButton = new QPushButton(QStringLiteral("Settings menu"), &window);
    strip->addWidget(menuButton);
    root->addLayout(strip);

    auto* stack = new QStackedWidget(&window);
    stack->addWidget(new zv::WorkspaceSurfacePage(container, zv::WorkspaceSurfaceId::settings));
    stack->addWidget(new zv::WorkspaceSurfacePage(container, zv::WorkspaceSurfaceId::tools));
    // The label holds index 2 in the stack. Without it Labs would move to 2 and tab 3 would have
    // no page.
    auto* simulation = new QLabel(QStringLiteral("Simulation tab (not a workspace)"));
    simulation->setAlignment(Qt::AlignCenter);
    stack->addWidget(simulation);
    stack->addWidget(new zv::WorkspaceSurfacePage(container, zv::WorkspaceSurfaceId::labs));
    root->addWidget(stack, 1);

    auto& currentTab = container.read(zv::currentTabProvider);
    // Connected after the tabs were added, so making the first tab current does not reach this
    // handler. The stack shows page 0 at the start without it.
    QObject::connect(tabs, &QTabBar::currentChanged, &window, [&](int i) {
        stack->setCurrentIndex(i);
        currentTab.selectTab(zv::allTabTypes[static_cast<std::size_t>(i)]);
    });

    // A stand-in for the title bar's settings menu: only the "Widget Setup" entry, shown only for a surface.
    QWidget* menuPopup = nullptr;
    QObject::connect(menuButton, &QPushButton::clicked, &window, [&] {
        // The popup from the last click is thrown away and a new one is built for the current
        // surface; on the first click the pointer is null and delete does nothing. The pointer is
        // cleared because the early return below would otherwise leave it dangling for the next
        // click to delete again.
        delete menuPopup;
        menuPopup = nullptr;
        const auto surface = container.read(zv::currentWorkspaceSurfaceProvider).state();
        // Without a current surface, a click just removes the old popup.
        if (!surface) return;
        // Inside the window, as the application draws its menus.
        menuPopup = new QWidget(&window);
        auto* l = new QVBoxLayout(menuPopup);
        l->setContentsMargins(0, 0, 0, 0);
        auto* entry = new zv::WorkspaceWidgetSetupMenu(container, *surface, menuPopup);
        l->addWidget(entry);
        // No layout manages the popup, so it must be sized and placed by hand.
        menuPopup->adjustSize();
        // The left edge lands 460 pixels left of the button's right edge, just under the button.
        // For a button 120 wide, x is 120 - 460 = -340 in button coordinates, which mapTo turns
        // into window coordinates.
        menuPopup->move(menuButton->mapTo(&window, QPoint(menuButton->width() - 460, menuButton->height())));
        menuPopup->show();
        entry->openSubMenu();
    });

    // "1560x940" splits into 1560 and 940. A missing or unreadable part becomes 0, since value()
    // gives an empty string past the end and toInt() gives 0 on failure: "1200" asks for 1200 by
    // 0. The default applies when the variable is unset, not when it is set but empty.
    const QStringList size =
        qEnvironmentVariable("ZV_DEMO_SIZE", QStringLiteral("1560x940")).split(QLatin1Char('x'));
    window.resize(size.value(0).toInt(), size.value(1).toInt());
    window.show();

    // ZV_DEMO_PIP=1: a floating sample view, dragged and resized inside the window.
    auto* pictureInPicture = new zv::PictureInPictureHost(&window);
    if (qEnvironmentVariable("ZV_DEMO_PIP") == QLatin1String("1")) {
        auto* view = new QWidget;
        auto* lines = new QVBoxLayout(view);
        auto* title = new QLabel(QStringLiteral("Sample view (PiP)"), view);
        title->setStyleSheet(
            QStringLiteral("color: white; font-family: Inter; font-size: 15px; font-weight: 700;"));
        lines->addWidget(title);
        for (int i = 0; i < 4; ++i) {
            // Each arg() fills the lowest marker left, so row 0 reads 120 and x: 0.01, and row 3
            // reads 180 and x: 0.04.
            auto* row = new QLabel(QStringLiteral("[10:42:07.%1]  x: 0.0%2  y: -0.03  z: 0.99  w: 0.10")
                                       .arg(120 + 20 * i)
                                       .arg(i + 1),
                                   view);
            row->setStyleSheet(QStringLiteral("color: #B5CCD8; font-family: monospace; font-size: 12px;"));
            lines->addWidget(row);
        }
        lines->addStretch(1);
        pictureInPicture->show(view, [] { qInfo("picture-in-picture window closed"); });
    }

    // Empty means interactive use: no pictures are taken and the program runs until the user ends
    // it.
    const QString shots = qEnvironmentVariable("ZV_SCREENSHOT");
    // ZV_DEMO_ROUTE_CONFIG=1: the route configuration dialog, also where the build hides its button.
    if (qEnvironmentVariable("ZV_DEMO_ROUTE_CONFIG") == QLatin1String("1")) {
        // A QPointer turns null when the dialog is deleted, which can happen between the steps
        // below while events are processed.
        QPointer<zv::RouteConfigDialog> dialog = zv::RouteConfigDialog::open(container, &window);
        if (dialog && !shots.isEmpty()) {
            QDir().mkpath(shots);
            auto settle = [&] {
                for (int r = 0; r < 10; ++r) app.processEvents();
            };
            QTimer::singleShot(300, &window, [&, dialog] {
                // The dialog may have been closed during the delay, and then there is nothing to
                // picture.
                if (!dialog) return app.quit();
                dialog->onYamlFileChanged(0);
                settle();
                window.grab().save(shots + QStringLiteral("/route_config_main.png"));
                dialog->handleActivatePressed();
                settle();
                window.grab().save(shots + QStringLiteral("/route_config_confirm.png"));
                (void)dialog->performActivation();
                // The activation is followed by polling its status every 50 ms, which leaves the
                // event loop free to run between checks.
                auto* poll = new QTimer(&window);
                QObject::connect(poll, &QTimer::timeout, &window, [&, dialog, poll] {
                    // Any status other than activating ends the wait, failure included, and so
                    // does a dialog that has gone away.
                    if (dialog && dialog->progress().status == zv::RouteConfigProgressStatus::activating)
                        return;
                    // Stopped before events are processed again, or another timeout could enter
                    // this handler while it is still running.
                    poll->stop();
                    settle();
                    window.grab().save(shots + QStringLiteral("/route_config_outcome.png"));
                    app.quit();
                });
                poll->start(50);
            });
        }
    } else if (!shots.isEmpty()) {
        // Saving an image does not create folders, so the path is made first; one that already
        // exists is fine.
        QDir().mkpath(shots);
        QTimer::singleShot(300, &window, [&] {
            // Index 2 is skipped because it is not a workspace. The two arrays run in parallel: k
            // = 2 selects tab 3 and writes workspace_labs.png.
            const int indexes[] = {0, 1, 3};
            const char* names[] = {"settings", "tools", "labs"};
            for (int k = 0; k < 3; ++k) {
                // This emits currentChanged just as a click does, so the stack and the provider
                // follow. For k = 0 at the start the index does not change and no signal is sent.
                tabs->setCurrentIndex(indexes[k]);
                // One pass can post further layout and paint events, so several passes are run
                // before the picture.
                for (int r = 0; r < 10; ++r) app.processEvents();
                window.grab().save(shots +
                                   QStringLiteral("/workspace_%1.png").arg(QString::fromUtf8(names[k])));
            }
            // The Developer Tool panel on its own (developer mode only), scrolled out of view or not.
            tabs->setCurrentIndex(1);
            for (int r = 0; r < 10; ++r) app.processEvents();
            if (auto* tool = window.findChild<QWidget*>(QStringLiteral("developerToolContent"))) {
                // Scroll areas may be nested, so each one on the way up to the window is scrolled,
                // the innermost first.
                for (QWidget* w = tool->parentWidget(); w; w = w->parentWidget()) {
                    if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(tool, 0, 0);
                }
                // ZV_DEMO_I2C: commands typed and run first (without a camera they end in the Error card).
                if (qEnvironmentVariableIsSet("ZV_DEMO_I2C")) {
                    if (auto* field =
                            tool->findChild<QPlainTextEdit*>(QStringLiteral("developerToolCommandField"))) {
                        // An environment value carries a line break as the two characters
                        // backslash and n, so one\ntwo becomes two lines.
                        field->setPlainText(qEnvironmentVariable("ZV_DEMO_I2C")
                                                .replace(QStringLiteral("\\n"), QStringLiteral("\n")));
                    }
                    // Looked up by the base class, so the concrete button type does not matter.
                    // The text has to be in the field before the click.
                    if (auto* run =
                            tool->findChild<QAbstractButton*>(QStringLiteral("developerToolRunButton")))
                        run->click();
                }
                for (int r = 0; r < 10; ++r) app.processEvents();
                // The picture is cut from the window with 12 pixels of surroundings on each side:
                // a panel of 400x300 at (100, 200) gives 424x324 at (88, 188).
                window
                    .grab(QRect(tool->mapTo(&window, QPoint(0, 0)), tool->size()).adjusted(-12, -12, 12, 12))
                    .save(shots + QStringLiteral("/developer_tool.png"));
            }
            // A drag of "OSP Profile Settings" held over the end of the secondary column.
            tabs->setCurrentIndex(0);
            for (int r = 0; r < 10; ++r) app.processEvents();
            // Delivers a mouse event directly to a widget. A move reports no button as its cause
            // but the left one as held, which is how Qt describes a drag.
            auto send = [&](QWidget* to, QEvent::Type type, QPoint local) {
                QMouseEvent e(type, QPointF(local), QPointF(to->mapToGlobal(local)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
                QApplication::sendEvent(to, &e);
                for (int r = 0; r < 5; ++r) app.processEvents();
            };
            auto* header = window.findChild<zv::WorkspacePanelHeader*>(
                zv::WorkspaceLayoutKeys::panelHeader(zv::WorkspacePanelId::ospProfile));
            auto* end = window.findChild<QWidget*>(
                zv::WorkspaceLayoutKeys::dropEnd(zv::WorkspaceColumnId::secondary));
            // If either widget is absent from the surface, the drag picture is skipped.
            if (header && end) {
                send(header->titleBar(), QEvent::MouseButtonPress, QPoint(60, 27));
                send(header->titleBar(), QEvent::MouseMove, QPoint(90, 40));
                // Halfway across the drop area and 20 pixels below its top, in window coordinates
                // because the next moves are sent to the window, not the title bar.
                const QPoint over = end->mapTo(&window, QPoint(end->width() / 2, 20));
                send(&window, QEvent::MouseMove, over);
                send(&window, QEvent::MouseMove, over + QPoint(2, 2));
                window.grab().save(shots + QStringLiteral("/workspace_drag.png"));
                // No button release is sent, so the panel is not dropped; Escape is sent instead,
                // before the tab changes.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&window, &esc);
                for (int r = 0; r < 5; ++r) app.processEvents();
            }

            // The menu button needs a current surface, and Tools provides one.
            tabs->setCurrentIndex(1);
            for (int r = 0; r < 10; ++r) app.processEvents();
            menuButton->click();
            for (int r = 0; r < 10; ++r) app.processEvents();
            // Searched by type, since the click handler keeps no pointer to the popup that the
            // entry opens.
            if (auto* sub = window.findChild<zv::WorkspaceWidgetSetupPopup*>()) {
                sub->grab().save(shots + QStringLiteral("/widget_setup_tools.png"));
            }
            app.quit();
        });
    }
    return app.exec();
}
