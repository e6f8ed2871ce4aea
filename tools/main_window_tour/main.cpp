// Plays steps through the real main window, started by the program's own start-up code, and saves
// pictures of it. Exit status: 0 every step ran and the closed window left no camera open or
// streaming, no RTSP worker and no private firmware download folder behind, 1 a step failed or something was
// left, 2 wrong arguments.
#include <cstdio>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "app/run_application.h"
#include "app/windowing/data/services/app_main_window.h"
#include "core/di/provider_container.h"
#include "core/platform/display_check.h"
#include "core/preferences/preference_providers.h"
#include "core/services/http_proxy_environment.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/entities/driver_system_programs.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"
#include "features/property_controls/data/services/sdk_result_handler.h"
#include "features/property_controls/di/property_data_providers.h"
#include "support/time_scale.h"
#include "support/without_permission_override.h"
#include "tour_exit_checks.h"
#include "tour_peers.h"
#include "tour_player.h"
#include "tour_step.h"
#include "tour_stub_step.h"

namespace {

// Milliseconds the main window has to appear, before scaling for a slow machine. The timer and the
// error message both pass it through scaledMs, so the limit reported is the one applied.
constexpr int kShowLimitMs = 60000;

// Goes to standard output for --help and to standard error after a wrong argument. It is printed
// with fputs, not as a format string, so a percent sign in it would need no doubling. The step
// names listed are the ones parseSteps has to understand, so a change to a step belongs here too.
const char kUsage[] =
    "usage: main_window_tour (--steps 'step;step;...' | --scene NAME) [--shots FOLDER]\n"
    "                        [--startup-camera-dialog] [Qt options]\n"
    "       main_window_tour --list-scenes\n"
    "Starts the real main window (simulated cameras, the simulated Bralix cameras and firmware\n"
    "catalogue beside it, all on loopback) with the HOME it is given and plays the steps through its\n"
    "widgets as a user would. Run it under xvfb-run -a (or with QT_QPA_PLATFORM=offscreen).\n"
    "Exit status: 0 every step ran, 1 a step failed (named with why) or something was left open\n"
    "after the close, 2 wrong arguments.\n"
    "\n"
    "Steps, separated by ';' (a literal ';' is '\\;'):\n"
    "  tab:<label>                    a tab of the title bar (Settings, Tools, Simulation, Labs (beta))\n"
    "  developer:on|off               developer mode through its Ctrl key sequence\n"
    "  click:<objectName>             waits up to 5 s for a visible, enabled widget, then clicks it;\n"
    "                                 fails when it stays disabled, hidden, out of view or covered\n"
    "  click:<objectName>=<dx>,<dy>   the same, that far from its middle (on whatever is on top\n"
    "                                 there: click:navigator-route=0,-330 is on a dialog's scrim)\n"
    "  type:<objectName>=<text>       clicks the field, selects all, types the text\n"
    "  key:<sequence>                 a key or key sequence, e.g. Escape, Return, Ctrl+Shift+S\n"
    "  wait:<ms>                      lets the window run for that long\n"
    "  until:<objectName>[=<text>]    waits up to 10 s for the widget to show (that text)\n"
    "  usable:<objectName>            waits up to 10 s for the widget to show and be enabled (a\n"
    "                                 button that waits for a long preparation)\n"
    "  gone:<objectName>              waits up to 10 s until no widget of that name shows\n"
    "  shot:<name>                    saves <shots folder>/<name>.png of the window\n"
    "  quit                           closes the dialogs still open, then the title bar's close\n"
    "                                 button (the tour ends so anyway)\n"
    "  select:<device path or camera address>\n"
    "                                 makes that camera the main camera once it is listed\n"
    "  pick:<list objectName>=<row text>\n"
    "                                 clicks the list row that shows exactly that text\n"
    "  scroll:<objectName>            wheels each scrolling area holding the widget until its top\n"
    "                                 is at the top of the area\n"
    "  capture:snapshot               a snapshot of the streaming main preview; prints the path\n"
    "  grid:<count>                   puts the first <count> local cameras of the camera list into the\n"
    "                                 simulation grid's first slots and streams them (Stream All)\n"
    "  format:<index>                 switches the main local camera to that entry of its format\n"
    "                                 list, the preview stopped before and restarted after\n"
    "  hover:<objectName>[=<text>]    moves the pointer over the widget (until it shows the text)\n"
    "  wheel:<objectName>=<notches>   mouse-wheel notches over it, positive away from the user\n"
    "  drag:<objectName>=<dx>,<dy>    a left-button drag from its middle\n"
    "  saved:snapshot|recording       the last saved snapshot or recording is there and opens\n"
    "  saved:settings                 the user's settings file is a regular file; its lines go to\n"
    "                                 standard output\n"
    "  saved:logs                     the newest log archive in the documents folder is a ZIP\n"
    "                                 holding app.log\n"
    "  signal:TERM|INT                sends the signal to the program, which closes as a service\n"
    "                                 manager stops it; the run ends there\n"
    "  show:camera-selection          shows the start-up camera selection again, as at start\n"
    "                                 (needs --startup-camera-dialog or a scene that keeps it)\n"
    "  refresh:version-check          runs the version check About started again\n"
    "  answered:version-check         waits for the version check's answer and finds its line in\n"
    "                                 app.log\n"
    "  recording:slow-encoder=<ms>    the simulated recording plug-in's encoder takes that much\n"
    "                                 longer for each picture of the recordings started after it\n"
    "  recording:delete-folder        deletes the folder of the running recording, as a user would\n"
    "  snapshot:delete-folder         deletes the next snapshot's folder once its file is written,\n"
    "                                 before the window hears of it\n"
    "  snapshot:delete-file           the same with the snapshot's file alone\n"
    "  fixture:<name>                 copies the sample file of that name kept with the tour into\n"
    "                                 the tour's home folder\n"
    "  swap:fifo|folder|loop|file=<path>\n"
    "                                 puts a named pipe, an empty folder, a symbolic link to itself\n"
    "                                 or an empty file in place of whatever is at that path in the\n"
    "                                 home folder\n"
    "  swap:oversized=<path>          the same with a file one byte over the log's rotation size\n"
    "                                 (10 MiB), all holes, taking no room on the disk\n"
    "  swap:stale-lock=<path>         the same with the lock file an earlier version left when its\n"
    "                                 program died (a process id long gone, program, host)\n"
    "  firmware:swap-before-flash=<path>\n"
    "                                 a named pipe takes that home-folder path's place when the next\n"
    "                                 firmware update stops the camera's stream, after it checked its\n"
    "                                 image and before the flash\n"
    "  stub:<KNOB>=<value>            sets ZV_STUB_<KNOB> for the driver board stand-ins\n"
    "  stub:hide|show=<program>       takes pkexec, sync, sudo or systemctl away from the driver\n"
    "                                 installer, or gives it back\n"
    "  peers:stop                     stops the simulated Bralix cameras: their addresses refuse\n"
    "                                 connections from then on, as a camera switched off\n"
    "  peers:start                    starts them again after peers:stop, as cameras switched on\n"
    "                                 again (same addresses, ports and names)\n"
    "An objectName may be written scope[text]>name: the widget named name inside the first visible\n"
    "widget named scope that shows text, e.g. click:propertyControl[Brightness]>plusButton.\n";

// The text is passed as an argument to a fixed format, so a percent sign in a path or step does no
// harm.
void printErr(const QString& text) { std::fprintf(stderr, "main_window_tour: %s\n", qPrintable(text)); }

// The user's settings file, holding a theme other than the default, that no one may read: what
// went wrong, or nothing.
QString makeUnreadableSettingsFile() {
    // The generic configuration folder does not depend on an application name, so the path can be
    // worked out here, before the application object exists.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/ZantriViewer/ZantriViewer.ini");
    // The conditions run left to right and stop at the first failure. The folder comes before the
    // file, and flush pushes the buffered text out, so a write error shows up here. The
    // permissions go last: an empty set clears every bit, after which an ordinary user could not
    // open the file for writing any more.
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write("[General]\nselected_theme=Dream Purple\n") < 0 || !file.flush() ||
        !file.setPermissions({})) {
        return QStringLiteral("cannot make the settings file %1: %2").arg(path, file.errorString());
    }
    // An empty string means success, a convention shared by the other helpers whose result main
    // keeps in a variable named problem.
    return {};
}

// Wrong arguments: why, then the usage, on standard error.
int usage(const QString& why) {
    // Returns the exit status instead of ending the program, so main can write "return usage(...)"
    // wherever an argument turns out wrong.
    printErr(why);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A tour is a demo run: camera discovery probes stay on loopback unless told otherwise.
    if (!qEnvironmentVariableIsSet("ZV_BRALIX_DISCOVERY_TARGETS"))
        qputenv("ZV_BRALIX_DISCOVERY_TARGETS", "127.0.0.1");
    // Its peers answer on loopback (the cameras at 127.0.0.2 and 127.0.0.3): a proxy of the
    // machine's environment must not carry their requests.
    zv::sendLoopbackDirect();
    // These hold the choices of the command line. A scene, when one is named, later fills in the
    // steps and the settings that have no option of their own.
    QString stepsText;
    QString sceneName;
    QString shotsDir;
    bool listScenes = false;
    bool startupCameraDialog = false;
    bool unreadableSettingsFile = false;
    // Set only by a scene: steps to carry out on the home folder before the application starts.
    QString beforeStart;
    std::string catalogueFaults;
    std::string bralixScenario;
    // Options the tour does not know are left for the application object (-platform ...).
    std::vector<char*> appArgs{argv[0]};
    // An option that needs a value but stands last does not match its branch and falls through to
    // the "--" test, so a lone "--steps" is reported as an unknown option. Arguments without a
    // double dash are collected together with their values: "-platform offscreen" adds two entries
    // to appArgs.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const bool hasNext = i + 1 < argc;
        if (arg == "--steps" && hasNext) {
            stepsText = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--scene" && hasNext) {
            sceneName = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--shots" && hasNext) {
            shotsDir = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--startup-camera-dialog") {
            startupCameraDialog = true;
        } else if (arg == "--list-scenes") {
            listScenes = true;
        } else if (arg == "--help" || arg == "-h") {
            // Help ends the program at once, so arguments after it are not looked at, while an
            // unknown option before it is reported first.
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.startsWith("--")) {
            return usage(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(arg)));
        } else {
            appArgs.push_back(argv[i]);
        }
    }

    // Checked ahead of everything that calls scaledMs, since the window limit and the step
    // timeouts are all derived from this scale.
    if (const QString problem = zv::test::timeScaleProblem(); !problem.isEmpty()) return usage(problem);
    // Listing comes before the display check and the peers, so it works on a machine without a
    // display. Each line is the name, a tab and the description.
    if (listScenes) {
        for (const auto& scene : zv::tour::scenes()) {
            std::printf("%s\t%s\n", qPrintable(scene.name), qPrintable(scene.description));
        }
        return 0;
    }
    // The two emptiness tests are equal in exactly the two wrong cases: neither option given (true
    // and true) or both given (false and false). One of each passes.
    if (stepsText.isEmpty() == sceneName.isEmpty())
        return usage(QStringLiteral("give either --steps or --scene"));
    if (!sceneName.isEmpty()) {
        // A null pointer means no scene has that name. What is needed is copied out of the scene,
        // so the code below treats steps from a scene and steps from the command line alike.
        const auto* scene = zv::tour::findScene(sceneName);
        if (!scene) return usage(QStringLiteral("no scene named \"%1\" (see --list-scenes)").arg(sceneName));
        stepsText = scene->steps;
        // The scene can add the start-up dialog but not take it away: the option on the command
        // line still counts when the scene leaves the flag off.
        startupCameraDialog = startupCameraDialog || scene->startupCameraDialog;
        catalogueFaults = scene->catalogueFaults.toStdString();
        bralixScenario = scene->bralixScenario.toStdString();
        unreadableSettingsFile = scene->unreadableSettingsFile;
        beforeStart = scene->beforeStart;
    }
    // The whole script is parsed before anything is started, so an error in the last step is found
    // now and not after minutes of playing.
    const auto parsed = zv::tour::parseSteps(stepsText);
    if (!parsed.ok()) return usage(parsed.error);
    // A picture step without a folder to save into would fail halfway through the run, so it is
    // refused here, with the step named in the message.
    for (const auto& step : parsed.steps) {
        if (step.kind == zv::tour::StepKind::shot && shotsDir.isEmpty()) {
            return usage(QStringLiteral("\"%1\" needs --shots FOLDER").arg(step.text));
        }
    }

    // Asked before the application object is made, because Qt ends the process itself when it
    // cannot reach a display. Asking first gives a readable reason and an orderly status 1, with
    // no peers started yet.
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        printErr(noDisplay);
        return 1;
    }

    // The simulated Bralix cameras and firmware catalogue answer on loopback while the tour runs.
    zv::tour::PeerProcess bralixPeer;
    // Both peer objects belong to main and not to a hook, so they are still there during the
    // window's close and the checks after it.
    zv::tour::PeerProcess cataloguePeer;
    std::string bralixOutput;
    // An empty string means the peers are ready. The output collected here is kept for later: the
    // restart callback uses it both to tell whether the tour started the cameras and to bring them
    // back.
    const std::string peerError =
        zv::tour::startTourPeers(bralixPeer, cataloguePeer, catalogueFaults, &bralixOutput, bralixScenario);
    if (!peerError.empty()) {
        printErr(QString::fromStdString(peerError));
        return 1;
    }

    // Driver installation plays a Jetson through the stand-ins: nothing is installed or rebooted.
    if (const std::string stubError = zv::tour::useDriverBoardStubs(); !stubError.empty()) {
        printErr(QString::fromStdString(stubError));
        return 1;
    }
    // The installer's own programs come from a private folder of links, so a step can take one away.
    const QString driverStubs = QString::fromStdString(zv::tour::driverProgramFolder());
    // The folder's path is the result, so an empty one is the failure signal. It is captured below
    // for the provider override.
    if (driverStubs.isEmpty()) {
        printErr(QStringLiteral("cannot make the driver installer's program folder"));
        return 1;
    }

    // Runs after the peers are up but before the application opens any file, so the program meets
    // the swapped paths from its first read. Text that does not parse counts as a wrong argument
    // (status 2); a step of another kind, or a swap that fails, ends with status 1. The first
    // problem stops the loop, and swaps already made stay in place.
    if (!beforeStart.isEmpty()) {
        const auto swaps = zv::tour::parseSteps(beforeStart);
        if (!swaps.ok()) return usage(QStringLiteral("before the start: ") + swaps.error);
        for (const auto& step : swaps.steps) {
            const QString problem = step.kind == zv::tour::StepKind::swap
                                        ? zv::tour::swapInHome(step, QDir::homePath())
                                        : QStringLiteral("only swap: steps run before the start");
            if (!problem.isEmpty()) {
                printErr(QStringLiteral("before the start, %1: %2").arg(step.text, problem));
                return 1;
            }
        }
    }
    // Comes after the swaps and before the run, so the application finds this file when it first
    // reads its settings.
    if (unreadableSettingsFile) {
        if (const QString problem = makeUnreadableSettingsFile(); !problem.isEmpty()) {
            printErr(problem);
            return 1;
        }
    }

    // Starts from the defaults of PlayerOptions; each timeout below is replaced by its own scaled
    // value. The player receives the finished options only when the window is shown, so changes
    // have to be made before that.
    zv::tour::PlayerOptions options;
    options.shotsDir = shotsDir;
    // Waits for the window: a busy machine takes longer for each of them.
    options.findTimeoutMs = zv::test::scaledMs(options.findTimeoutMs);
    options.untilTimeoutMs = zv::test::scaledMs(options.untilTimeoutMs);
    options.quitTimeoutMs = zv::test::scaledMs(options.quitTimeoutMs);
    // Called while the steps play. The capture is by reference, so it acts on the very process
    // object that main owns. An empty result reports success, other text becomes the reason for
    // the failure.
    options.stopBralixPeer = [&bralixPeer]() -> QString {
        if (!bralixPeer.running())
            return QStringLiteral(
                "the simulated Bralix cameras were not started by the tour (ZV_BRALIX_DISCOVERY_PORT is "
                "set)");
        // Their addresses refuse connections from now on, as a camera switched off does.
        bralixPeer.stop();
        return {};
    };
    // The saved output decides whether there is anything to restart: it is empty when the tour did
    // not start the cameras, and it outlasts a stop, unlike the running state. A second start
    // while they run is refused, so one process object does not get two processes.
    options.startBralixPeer = [&bralixPeer, &bralixOutput]() -> QString {
        if (bralixOutput.empty())
            return QStringLiteral(
                "the simulated Bralix cameras were not started by the tour (ZV_BRALIX_DISCOVERY_PORT is "
                "set)");
        if (bralixPeer.running()) return QStringLiteral("the simulated Bralix cameras are running already");
        return QString::fromStdString(zv::tour::restartTourBralixPeer(bralixPeer, bralixOutput));
    };
    // Kept past the run so its outcome can be read.
    std::unique_ptr<zv::tour::Player> player;
    // Set by the timer alone. It tells a window that came too late from a run that ended early for
    // another reason; in both cases there is no player.
    bool neverShown = false;
    // The hooks let the tour step into the program's own start-up code: one changes the providers,
    // one arms a time limit, and one starts the player once there is a window.
    zv::AppRunHooks hooks;
    // Captures copies, as it needs only two flags and a folder name. The providers replaced here
    // are meant to be in place before the window's code asks for them, so new overrides belong in
    // this hook and not in a later one.
    hooks.composed = [startupCameraDialog, unreadableSettingsFile,
                      driverStubs](zv::ProviderContainer& container) {
        // The inner block limits how long asUser lives: only the preference store is created under
        // it, and the overrides that follow come after it has gone. The permission bits alone
        // would not stop root from reading the file.
        if (unreadableSettingsFile) {
            // Made now, and so read, with the permissions a user who is not root has.
            const zv::test::WithoutPermissionOverride asUser;
            // A failure is only reported and the run goes on; the scene may then see settings that
            // root could read.
            if (!asUser.active()) printErr(QStringLiteral("cannot read the settings without root's rights"));
            container.read(zv::preferenceStoreProvider);
        }
        // pkexec, sync, sudo and systemctl go by absolute path: the stand-ins', never the system's.
        container.overrideWith<const zv::DriverSystemPrograms>(
            zv::driverSystemProgramsProvider, std::make_unique<const zv::DriverSystemPrograms>(
                                                  zv::DriverSystemPrograms::inFolder(driverStubs)));
        // A property call of the simulated SDK is quick, but a machine loaded by the tests beside it
        // (or the sanitizers) may hold it past the product's limit, and the camera would be let go as
        // hung; no scene shows a hung camera, so the limit stretches with the tour's waits.
        container.overrideWith(zv::sdkResultHandlerProvider,
                               std::make_unique<zv::SdkResultHandler>(
                                   zv::test::scaledMs(zv::SdkResultHandler::kDefaultTimeoutMs)));
        // These three stand before the early return below, so scenes that keep the start-up dialog
        // get them as well.
        zv::tour::useTurnableVersionCheckCounter(container);
        zv::tour::useTourSnapshotService(container);
        zv::tour::useTourFirmwarePreviewAccess(container);
        // The start-up camera dialog would cover the window the steps click; it is kept on request.
        if (startupCameraDialog) return;
        // The replacement launcher is a coroutine that finishes at once without showing anything,
        // so code that awaits the dialog simply carries on. It captures nothing and so leaves no
        // state to keep alive.
        container.overrideWith<const zv::LocalCameraStartupDialogLauncher>(
            zv::localCameraStartupDialogLauncherProvider,
            std::make_shared<const zv::LocalCameraStartupDialogLauncher>(zv::LocalCameraStartupDialogLauncher{
                [](QWidget*, zv::ProviderContainer&) -> QCoro::Task<void> { co_return; }}));
    };
    hooks.beforeLoop = [&](zv::AppMainWindow&, zv::ProviderContainer&) {
        // The timer is set before the event loop starts but can fire only once the loop runs. It
        // refers to player and neverShown in main, which outlive the loop.
        QTimer::singleShot(zv::test::scaledMs(kShowLimitMs), [&] {
            // A player exists exactly when the windowShown hook has run, so it doubles as the sign
            // that the window came in time and the timer has nothing to do.
            if (player) return;
            neverShown = true;
            QCoreApplication::exit(1);
        });
    };
    // The player is stored in main's pointer, not in the hook, so it survives the application.
    // After the run only its recorded results are asked for, since window and container may be
    // gone by then.
    hooks.windowShown = [&](zv::AppMainWindow& window, zv::ProviderContainer& container) {
        player = std::make_unique<zv::tour::Player>(window, container, parsed.steps, options);
        player->start();
    };

    // Counted before the null entry is added, because an argument vector ends with a null pointer
    // that its count leaves out. With "--scene gmsl -platform offscreen" the vector holds the
    // program name and two Qt arguments: the count is 3 and the vector grows to 4.
    int appArgc = static_cast<int>(appArgs.size());
    appArgs.push_back(nullptr);
    // Does not return until the application has ended; the hooks run inside this call. The status
    // is used only in the message for a run that ended before the window was shown, since the
    // player's own record decides the rest.
    const int status = zv::runApplication(appArgc, appArgs.data(), hooks);
    // Read after the window's close path ran: whatever is still open now was left behind. Without
    // that path nothing was closed, so nothing can be blamed on it.
    const bool closed = player && player->closeStarted();
    const zv::tour::ExitCounts atExit = zv::tour::readExitCounts();
    QStringList leftovers;
    // The leftovers are gathered and printed here, ahead of the verdict, so a failed step further
    // down does not hide what stayed open. Without a player neither branch applies, and the checks
    // below give the reason.
    if (closed) {
        std::printf("main_window_tour: %s\n", qPrintable(zv::tour::describeExitCounts(atExit)));
        // Standard output is buffered when it goes to a file or pipe; flushing keeps this line
        // ahead of the errors that follow on standard error.
        std::fflush(stdout);
        leftovers = zv::tour::exitLeftovers(atExit);
        const QStringList folders = zv::tour::firmwarePrivateFolders(qEnvironmentVariable("HOME"));
        std::printf("main_window_tour: after the close: %lld private firmware download folder(s)\n",
                    static_cast<long long>(folders.size()));
        std::fflush(stdout);
        for (const QString& folder : folders)
            leftovers << QStringLiteral("the firmware download folder ") + folder;
        for (const QString& left : leftovers) printErr(QStringLiteral("left after the close: ") + left);
    } else if (player) {
        printErr(QStringLiteral("the window's close path did not run; what it would close was not checked"));
    }

    // From here on the first matching cause decides the message. This test has to precede the one
    // for a missing player, which is true in this case too and would report a less exact reason.
    if (neverShown) {
        printErr(QStringLiteral("the main window was not shown within %1 ms")
                     .arg(zv::test::scaledMs(kShowLimitMs)));
        return 1;
    }
    if (!player) {
        printErr(QStringLiteral("the run ended (status %1) before the main window was shown").arg(status));
        return 1;
    }
    // A failed step goes before the signal and close checks, since it names the cause where they
    // would only describe how the run ended.
    if (!player->failure().isEmpty()) {
        printErr(player->failure());
        return 1;
    }
    // Reached when a signal ended the program without the script asking for it. Steps are counted
    // from 0 and shown from 1, so index 4 is reported as step 5. A negative index means no step
    // had begun; the guard then gives an empty text instead of reading outside the list.
    if (player->stoppedBySignal()) {
        const int at = player->currentStep();
        printErr(QStringLiteral(
                     "a termination signal closed the program during step %1 \"%2\"; the steps after it "
                     "were not played")
                     .arg(at + 1)
                     .arg(at >= 0 ? player->steps()[at].text : QString()));
        return 1;
    }
    // The reason was already printed above, where the missing close path was noticed.
    if (!closed) return 1;
    // The window closed in the regular way, yet the script had not come to its end, for instance
    // because something shut the window during a step. That must not pass as a success.
    if (!player->completed()) {
        const int at = player->currentStep();
        printErr(at < 0 ? QStringLiteral("the run ended before the first step")
                        : QStringLiteral("the run ended during step %1 \"%2\"")
                              .arg(at + 1)
                              .arg(player->steps()[at].text));
        return 1;
    }
    // Tested last: even when every step ran, something left open makes the run fail. Each item has
    // been printed already, so only the status is set here.
    if (!leftovers.isEmpty()) return 1;
    // A signal step ends the run: the steps after it are not played.
    std::printf("main_window_tour: %lld steps ran\n", static_cast<long long>(player->currentStep() + 1));
    return 0;
}
