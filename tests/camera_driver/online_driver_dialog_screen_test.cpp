/*
 * Drives the online camera driver dialog in a real window with scripted services, from the catalog
 * load to the reboot prompt, and checks what the user sees. The fixture puts the fakes into the
 * provider container before the dialog opens and hosts the dialog in a navigator, so stacked
 * dialogs can be counted as routes. Tests flip hold flags on the shared service object while
 * waiting coroutines poll them, which freezes a step long enough to look at it. The work is
 * asynchronous, so a test waits for a condition or settles before it reads widgets.
 */
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/async/cancel_token.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/exceptions/online_driver_package_exceptions.h"
#include "features/camera_driver/domain/services/system_reboot_service.h"
#include "features/camera_driver/presentation/providers/online_driver_dialog_notifier.h"
#include "features/camera_driver/presentation/services/driver_installer_log_exporter.h"
#include "features/camera_driver/presentation/widgets/driver_installation_info_row.h"
#include "features/camera_driver/presentation/widgets/driver_installation_log_view.h"
#include "features/camera_driver/presentation/widgets/driver_reboot_prompt_dialog.h"
#include "features/camera_driver/presentation/widgets/online_camera_driver_dialog.h"
#include "features/camera_driver/presentation/widgets/online_driver_dialog_body.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The interface label is fixed, and the camera module dropdown appends it to the module label: an
// option labelled KROA is listed as "KROA - MIPI".
DriverCatalogOption screenOption(const QString& id, const QString& module, const QString& label) {
    DriverCatalogOption o;
    o.driverProfileId = id;
    o.cameraModule = module;
    o.cameraModuleLabel = label;
    o.interfaceLabel = QStringLiteral("MIPI");
    return o;
}

// A board, a registry and installers played by the test: each step waits while its hold is on.
class ScreenServices : public OnlineDriverDialogServices {
public:
    // No hold applies to this step. The board family is set for Raspberry Pi alone, while both raw
    // facts are given whatever the family is.
    QCoro::Task<DriverEnvironment> environment(OnlineDriverFamily family) override {
        DriverEnvironment e;
        e.family = family;
        e.platformDetected = true;
        if (family == OnlineDriverFamily::raspberryPi) e.raspberryPiBoardFamily = QStringLiteral("pi5");
        e.rawEnvironment = {{QStringLiteral("dpkgNvidiaL4tCore"), QStringLiteral("36.4")},
                            {QStringLiteral("unameRelease"), QStringLiteral("6.12.75+rpt-rpi-2712")}};
        co_return e;
    }
    QCoro::Task<DriverCatalog> loadCatalog(OnlineDriverFamily family) override {
        // Counted before the hold and before a possible failure, so a load that fails counts too:
        // one failure followed by a Retry makes 2.
        ++catalogLoads;
        co_await hold(holdCatalog);
        // Used up by one per failing load: with 1, the first load throws and the next returns a
        // catalog. It is read after the hold, so a test can still change it while the load waits.
        if (catalogFailures > 0) {
            --catalogFailures;
            throw PlainException(QStringLiteral("connection refused"));
        }
        DriverCatalog c;
        if (family == OnlineDriverFamily::raspberryPi) {
            // One category, one model and one option: Confirm becomes enabled without the test
            // choosing anything.
            c.family = {QStringLiteral("raspberry-pi"),
                        QStringLiteral("Raspberry Pi"),
                        {{QStringLiteral("pi"),
                          QStringLiteral("Boards"),
                          {{QStringLiteral("pi5"),
                            QStringLiteral("Raspberry Pi 5"),
                            {},
                            {screenOption("p5", "kroa", "KROA")}}}}}};
        } else {
            // The order matters, because tests pick menu entries by index: entry 1 of the models
            // is the board without options, and entry 1 of the categories is the one without
            // models. The option's label carries markup that must reach the dropdown as plain
            // characters.
            c.family = {QStringLiteral("nvidia"),
                        QStringLiteral("NVIDIA Jetson"),
                        {{QStringLiteral("nvidia_jetson_devkit"),
                          QStringLiteral("Kits"),
                          {{QStringLiteral("orin"),
                            QStringLiteral("Orin"),
                            {},
                            {screenOption("o1", "KROA", "KROA <b>AR0144</b>")}},
                           {QStringLiteral("bare"), QStringLiteral("Bare board"), {}, {}}}},
                         {QStringLiteral("empty"), QStringLiteral("No boards yet"), {}}}};
        }
        co_return c;
    }
    QCoro::Task<DriverResolution> resolve(DriverEnvironment, DriverResolutionSelection) override {
        ++resolutions;
        co_await hold(holdResolve);
        DriverResolution r;
        r.supported = true;
        r.supportLevel = QStringLiteral("supported");
        // The tags are part of the text: the availability message is expected to hold these very
        // characters.
        r.message = QStringLiteral("<i>Driver release found</i>");
        DriverPackageArtifact package;
        package.url = QStringLiteral("http://127.0.0.1:1/p.tar.gz");
        package.sha256 = QStringLiteral("ab");
        // prepare() dereferences this package without a check, so a resolution handed to it must
        // have one.
        r.artifacts.driverPackage = package;
        DriverInstallerContract installer;
        installer.runner = QStringLiteral("bash_pkexec");
        installer.scriptSource = QStringLiteral("package");
        installer.packageScriptPath = QStringLiteral("install.sh");
        r.installer = installer;
        co_return r;
    }
    QCoro::Task<DriverInstallPlan> prepare(DriverResolution resolution, QMap<QString, QString>,
                                           std::shared_ptr<const CancelToken> cancel) override {
        // A download that waits until it is cancelled or let go.
        while (holdPrepare && !(cancel && cancel->isCancelled())) {
            // The token is looked at between pauses, so a cancel ends the wait even while the hold
            // is on. With a null token, clearing the hold is the one way out.
            auto pause = delay(5);
            co_await std::move(pause);
        }
        // Tested again because the loop ends for two reasons: let go, which leads on to a plan, or
        // cancelled, which must throw. The throw means no plan is returned for launch(), so
        // installs stays as it was.
        if (cancel && cancel->isCancelled())
            throw OnlineDriverPackageException(QStringLiteral("Driver package download cancelled."));
        DriverInstallPlan plan;
        plan.artifact = *resolution.artifacts.driverPackage;
        // These paths are mere text: launch() below ignores the plan and opens neither file.
        plan.packageFile = QStringLiteral("/tmp/p.tar.gz");
        plan.scriptFile = QStringLiteral("/tmp/x/install.sh");
        co_return plan;
    }
    QCoro::Task<> launch(const DriverInstallPlan&, DriverInstallerLogCallback log) override {
        // The running number goes into the first line, so a test can tell the log of a second
        // install from that of the first.
        ++installs;
        log(driverInstallerStdoutEntry(QStringLiteral("install run %1").arg(installs)));
        // Numbered from 1, so a test can name the exact line at which a shortened log begins.
        for (int i = 1; i <= extraLines; ++i)
            log(driverInstallerStdoutEntry(QStringLiteral("line %1").arg(i)));
        // An stderr entry appears in the log with the [error] prefix. It is printed in successful
        // runs as well, so such a line does not by itself mean that the install failed.
        log(driverInstallerStderrEntry(QStringLiteral("<b>markup stays text</b>")));
        // The lines are written before the hold, so the log can be read while the installer still
        // counts as running. The failure comes after it, once the hold is off.
        co_await hold(holdInstall);
        if (installFails) throw PlainException(QStringLiteral("exit 3"));
    }
    QCoro::Task<> launchDemo(OnlineDriverDemoInstallRequest, DriverInstallerLogCallback) override {
        co_return;
    }

    // The flag is taken by reference because a coroutine copies value parameters into its frame: a
    // bool by value would never change and the loop would not end. The flag therefore has to
    // outlive the waiting call. A release is noticed after the current pause, not at the moment
    // the flag is cleared.
    static QCoro::Task<> hold(const bool& flag) {
        while (flag) {
            auto pause = delay(5);
            co_await std::move(pause);
        }
    }

    bool holdCatalog = false;
    bool holdResolve = false;
    bool holdInstall = false;
    // Unlike the other holds, this one also gives way to a cancelled token.
    bool holdPrepare = false;
    int extraLines = 0;
    bool installFails = false;
    // How many of the coming catalog loads fail; a number that counts down, not a flag.
    int catalogFailures = 0;
    int catalogLoads = 0;
    int resolutions = 0;
    int installs = 0;
};

// Records reboot requests without restarting anything, so a test can check that exactly one was
// made.
class CountingRebootService : public SystemRebootService {
public:
    QCoro::Task<> reboot() override {
        ++calls;
        co_return;
    }
    int calls = 0;
};

// Answers every folder question with one folder.
class FixedFolderPicker : public DriverInstallerLogFolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString) override {
        ++asked;
        // The optional always holds a value, even when folder is empty, so this fake does not play
        // a dismissed question.
        std::optional<QString> copy = folder;
        co_return copy;
    }
    QString folder;
    int asked = 0;
};

// Owns what a test shares. Members are destroyed in reverse order of declaration, so the window
// and its child widgets go before the container, and the container before the fakes it was given.
class OnlineDriverDialogScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The overrides go in before a test opens the dialog, which receives this container. Tests
        // keep changing flags on these same objects afterwards to steer calls already under way.
        container.overrideWith<OnlineDriverDialogServices>(onlineDriverDialogServicesProvider, services);
        container.overrideWith<SystemRebootService>(systemRebootServiceProvider, reboot);
        // Exports land in a temporary folder that is removed with the fixture. Each test has a
        // fixture of its own, so it starts with an empty folder and may count the files in it.
        picker.folder = exportFolder.path();
        container.overrideWith<DriverInstallerLogFolderPicker>(driverInstallerLogFolderPickerProvider,
                                                               picker);
        window.resize(1100, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new RootNavigator(new QWidget);
        // Adding the navigator to the layout makes the window its parent, so the window deletes
        // it.
        layout->addWidget(navigator);
        // Needed because QWidget::isVisible, which the tests call on the Retry button, is false
        // while an ancestor is hidden.
        window.show();
    }
    void TearDown() override {
        // Lets held catalog, resolve and install calls run to their end before the routes are
        // closed. A test may pass and still leave a prompt or a dialog open, so this clears up
        // after successful tests too.
        services.holdCatalog = services.holdResolve = services.holdInstall = false;
        test::settle();
        RootNavigator::closeAllRoutes(&window);
        test::settle();
        // Objects passed to deleteLater are deleted here, while the container and the fakes still
        // exist, instead of waiting for an event loop that may not run again in this test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void openNvidia() {
        dialog = OnlineCameraDriverDialogContent::open(container, navigator, OnlineDriverFamily::nvidia,
                                                       QStringLiteral("Online NVIDIA Camera Driver"),
                                                       QStringLiteral("nvidia-icon"));
        ASSERT_TRUE(dialog);
    }
    template <class T>
    T* find(const QString& name, QWidget* in = nullptr) const {
        // A null `in` means the online dialog, which must be open by then. This also applies when
        // a caller passes a topPanel() that is null.
        QWidget* root = in ? in : static_cast<QWidget*>(dialog.data());
        for (T* w : root->findChildren<T*>(name)) {
            // isVisibleTo asks whether the widget would show if root did, so widgets hidden inside
            // root are skipped whatever the state of the window. When several share a name, the
            // first visible one is taken.
            if (w->isVisibleTo(root)) return w;
        }
        return nullptr;
    }
    QString text(const QString& name, QWidget* in = nullptr) const {
        auto* l = find<QLabel>(name, in);
        // The marker differs from an empty label, so a failed comparison tells that the label was
        // absent and not merely blank.
        return l ? l->text() : QStringLiteral("<none>");
    }
    int openRoutesNamed(const QString& name) const {
        int n = 0;
        for (NavigatorRoute* r : navigator->routes())
            n += r->isOpen() && r->panel() && r->panel()->objectName() == name;
        return n;
    }
    QWidget* topPanel() const { return navigator->topRoute() ? navigator->topRoute()->panel() : nullptr; }
    void click(QWidget* w) {
        // A disabled widget would ignore the click and the test would fail much later for an
        // unclear reason, so the state is checked first. Settling afterwards lets the effects of
        // the click happen before the caller looks.
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test::settle();
    }
    // Judged by what is on the screen, a visible widget of that name, and not by the notifier's
    // state.
    bool isResolving() const { return find<QWidget>(QStringLiteral("onlineDriverResolving")) != nullptr; }

    ScreenServices services;
    CountingRebootService reboot;
    QTemporaryDir exportFolder;
    FixedFolderPicker picker;
    ProviderContainer container;
    QWidget window;
    RootNavigator* navigator = nullptr;
    // Turns null by itself when the dialog is destroyed, so no stale pointer is left behind.
    QPointer<OnlineCameraDriverDialogContent> dialog;
};

TEST_F(OnlineDriverDialogScreenTest,
       ResolvingLocksTheChoiceThenEachSuccessfulInstallOpensItsLogAndOnePrompt) {
    // Set before opening, or the resolution could finish before the test sees the resolving state.
    services.holdResolve = true;
    openNvidia();
    ASSERT_TRUE(test::waitUntil([&] { return isResolving(); }));
    test::settle();
    EXPECT_EQ(text(QStringLiteral("onlineDriverResolvingText")), "Resolving driver package...");
    EXPECT_EQ(dialog->confirmButton()->text(), "Working");
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_FALSE(dialog->retryButton()->isVisible()) << "Retry shows only with an error";
    auto* category = find<ThemedDropdown>(QStringLiteral("onlineDriverCategoryDropdown"));
    ASSERT_NE(category, nullptr);
    EXPECT_TRUE(category->config().isDisabled);
    // Sent through QTest directly: click() insists on an enabled widget, while here the point is
    // that the click has no effect.
    QTest::mouseClick(category, Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(category->isMenuOpen()) << "a dropdown cannot be opened while resolving";
    auto* close = find<ActionButton>(QStringLiteral("onlineDriverDialogCloseButton"));
    EXPECT_FALSE(close->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    test::settle();
    EXPECT_TRUE(NavigatorRoute::of(dialog)->isOpen()) << "no way out while busy";

    services.holdResolve = false;
    // Confirm becoming enabled marks the end of resolving, and the expectations below rely on that
    // state.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->confirmButton()->isEnabled(); }));
    EXPECT_EQ(dialog->confirmButton()->text(), "Confirm");
    EXPECT_EQ(text(QStringLiteral("onlineDriverAvailabilityStatus")), "Available");
    EXPECT_EQ(text(QStringLiteral("onlineDriverAvailabilityMessage")), "<i>Driver release found</i>");
    auto* module = find<ThemedDropdown>(QStringLiteral("onlineDriverCameraModuleDropdown"));
    ASSERT_NE(module, nullptr);
    // The module label and MIPI joined by a dash, with the tags from loadCatalog() left as
    // characters.
    EXPECT_EQ(module->config().items, QStringList{"KROA <b>AR0144</b> - MIPI"});
    EXPECT_EQ(text(QStringLiteral("onlineDriverDetectionTitle")), "Driver Not Detected");

    // Confirm: the installing dialog over the online dialog, with no way out while the installer runs.
    services.holdInstall = true;
    // With the install hold set first, the installer stops after printing its lines and the
    // running state can be examined.
    click(dialog->confirmButton());
    ASSERT_TRUE(
        test::waitUntil([&] { return openRoutesNamed(QStringLiteral("driverInstallingDialog")) == 1; }));
    auto* installing = qobject_cast<OnlineDriverInstallingDialog*>(topPanel());
    ASSERT_NE(installing, nullptr);
    // The route may open before the installer has printed anything, so the log is waited for
    // separately.
    ASSERT_TRUE(test::waitUntil(
        [&] { return installing->logView()->logText()->toPlainText().contains("install run 1"); }));
    EXPECT_EQ(text(QStringLiteral("driverInstallingTitle"), installing), "Installing");
    EXPECT_TRUE(installing->logView()->logText()->toPlainText().contains("[error] <b>markup stays text</b>"));
    // While the installer runs there are no action buttons, not even disabled ones; they come with
    // the result.
    EXPECT_TRUE(installing->actions().isEmpty());
    EXPECT_FALSE(
        find<ActionButton>(QStringLiteral("driverInstallingTitleCloseButton"), installing)->isEnabled());

    services.holdInstall = false;
    ASSERT_TRUE(
        test::waitUntil([&] { return openRoutesNamed(QStringLiteral("driverRebootPromptDialog")) == 1; }));
    // The wait above ends at the first prompt. Settling longer gives a second one time to appear,
    // which would raise the count to 2.
    test::settle(10);
    EXPECT_EQ(openRoutesNamed(QStringLiteral("driverRebootPromptDialog")), 1) << "one prompt per success";
    EXPECT_EQ(text(QStringLiteral("driverInstallingTitle"), installing), "Installation Log");
    EXPECT_EQ(installing->logView()->statusTitle()->text(), "Installation succeeded");
    ASSERT_NE(installing->rebootButton(), nullptr);
    // Comparing lists checks the order of the buttons as well as which ones there are.
    EXPECT_EQ(installing->actions(), (QList<QWidget*>{installing->rebootButton(), installing->exportButton(),
                                                      installing->closeButton()}));

    auto* prompt = qobject_cast<DriverRebootPromptDialog*>(topPanel());
    ASSERT_NE(prompt, nullptr);
    click(prompt->laterButton());
    EXPECT_EQ(openRoutesNamed(QStringLiteral("driverRebootPromptDialog")), 0);
    // Later dismisses the prompt alone. The log stays open, and its own Reboot button must bring
    // the prompt back.
    click(installing->rebootButton());
    ASSERT_EQ(openRoutesNamed(QStringLiteral("driverRebootPromptDialog")), 1)
        << "Reboot opens the prompt again";
    click(qobject_cast<DriverRebootPromptDialog*>(topPanel())->rebootButton());
    // The reboot call is a coroutine, so the closing of the prompt is waited for. The count of 1
    // read afterwards also shows that Later asked for no reboot.
    ASSERT_TRUE(
        test::waitUntil([&] { return openRoutesNamed(QStringLiteral("driverRebootPromptDialog")) == 0; }));
    EXPECT_EQ(reboot.calls, 1);
    click(installing->closeButton());
    EXPECT_EQ(openRoutesNamed(QStringLiteral("driverInstallingDialog")), 0);

    // Install again: a new installing dialog with a new log, and a prompt again at its success.
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    // Held again, so the second log is read before its success opens a prompt over it.
    services.holdInstall = true;
    click(dialog->confirmButton());
    ASSERT_TRUE(
        test::waitUntil([&] { return openRoutesNamed(QStringLiteral("driverInstallingDialog")) == 1; }));
    auto* second = qobject_cast<OnlineDriverInstallingDialog*>(topPanel());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, installing);
    ASSERT_TRUE(test::waitUntil(
        [&] { return second->logView()->logText()->toPlainText().contains("install run 2"); }));
    EXPECT_FALSE(second->logView()->logText()->toPlainText().contains("install run 1"));
    services.holdInstall = false;
    ASSERT_TRUE(
        test::waitUntil([&] { return openRoutesNamed(QStringLiteral("driverRebootPromptDialog")) == 1; }));
}

// The installing dialog's Export hands over how many lines the live log dropped and what a support
// engineer needs about the board and the package; the bar names the file and its folder.
TEST_F(OnlineDriverDialogScreenTest, ExportingALogOfAThousandLinesSaysItIsCut) {
    services.extraLines = 1000;
    openNvidia();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->confirmButton()->isEnabled(); }));
    click(dialog->confirmButton());
    OnlineDriverInstallingDialog* installing = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // All routes are searched and not just the top one, since the reboot prompt may already
        // lie over the installing dialog. The export button belongs to the condition because it is
        // missing until the run has ended.
        for (NavigatorRoute* r : navigator->routes()) {
            if (auto* d = qobject_cast<OnlineDriverInstallingDialog*>(r->panel())) installing = d;
        }
        return installing && installing->exportButton();
    }));
    // The reboot prompt opened over it after the success; Later first.
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("driverRebootPromptLaterButton", topPanel()); }));
    click(find<QWidget>("driverRebootPromptLaterButton", topPanel()));
    click(installing->exportButton());
    QStringList files;
    ASSERT_TRUE(test::waitUntil([&] {
        files = QDir(exportFolder.path()).entryList(QDir::Files);
        return files.size() == 1;
    }));
    QFile file(exportFolder.filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // "Downloading…", four plan lines, "install run 1", 1,000 lines, an error line and the success line:
    // 1,008, of which the newest 800 are kept.
    // Title, "Exported at", an empty line, then the entries: the support facts and the note of the
    // cut first, as the application's [info] entries.
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "Online NVIDIA Camera Driver Installer Log");
    EXPECT_TRUE(lines[1].startsWith("Exported at: ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[3].contains(QRegularExpression("^\\S+ \\[info\\] Board: NVIDIA Jetson")))
        << lines[3].toStdString();
    // Eight entries have to cover the support facts, the note of the cut and the first kept line.
    // Index 0 here is lines[3].
    const QStringList head = lines.mid(3, 8);
    // indexOf gives -1 when nothing matches and the Board entry is at 0, so a result above 0 means
    // that the package was found, and after the board.
    const int package = int(head.indexOf(QRegularExpression("^\\S+ \\[info\\] Package: .*SHA-256 ab$")));
    const int cut =
        int(head.indexOf(QRegularExpression("^\\S+ \\[info\\] 208 earlier lines were not kept\\.$")));
    EXPECT_GT(package, 0) << head.join('|').toStdString();
    ASSERT_EQ(cut, package + 1) << head.join('|').toStdString();
    EXPECT_TRUE(head.value(cut + 1).endsWith("[info] line 203")) << head.join('|').toStdString();
    // cut counts from 0, so cut + 1 entries stand before the kept ones. With the note at index 4,
    // for example, that is 5 + 800 = 805 tagged lines.
    EXPECT_EQ(lines.filter(QRegularExpression("\\[(info|error)\\] ")).size(), 800 + cut + 1);
    EXPECT_TRUE(lines.filter(QRegularExpression("\\[info\\] line 1000$")).size() == 1);
    EXPECT_TRUE(lines.filter(QRegularExpression("\\[info\\] line 203$")).size() == 1);
    EXPECT_TRUE(lines.filter(QRegularExpression("\\[info\\] line 202$")).isEmpty()) << "dropped";
}

// While the package downloads nothing has run as root: Cancel, Escape and the title's close all
// leave the attempt, which ends as the user's own choice: "Installation cancelled" in the plain
// colour, no error line and no error in the main dialog.
TEST_F(OnlineDriverDialogScreenTest, ADownloadIsLeftByCancelEscapeOrTheTitlesClose) {
    openNvidia();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->confirmButton()->isEnabled(); }));
    // One online dialog serves all three rounds, so a round also shows that the one before left it
    // able to start again. The trace names the way out in a failure message.
    for (const char* way : {"Cancel", "Escape", "close"}) {
        SCOPED_TRACE(way);
        services.holdPrepare = true;
        click(dialog->confirmButton());
        OnlineDriverInstallingDialog* installing = nullptr;
        // The cancel button marks the download stage. installing is assigned anew at each check,
        // so it is null as long as some other panel is on top.
        ASSERT_TRUE(test::waitUntil([&] {
            installing = qobject_cast<OnlineDriverInstallingDialog*>(topPanel());
            return installing && installing->cancelButton();
        }));
        EXPECT_EQ(installing->title()->titleLabel()->text(), "Installing");
        EXPECT_TRUE(installing->title()->closeButton()->isEnabled());
        if (QLatin1String(way) == QLatin1String("Cancel")) {
            click(installing->cancelButton());
        } else if (QLatin1String(way) == QLatin1String("Escape")) {
            QTest::keyClick(installing, Qt::Key_Escape);
        } else {
            click(installing->title()->closeButton());
        }
        // The hold is still on at this point, so it is the cancelled token that gets prepare() out
        // of its loop.
        ASSERT_TRUE(test::waitUntil([&] { return !installing->logView()->isRunning(); }));
        EXPECT_EQ(installing->title()->titleLabel()->text(), "Installation Log");
        EXPECT_EQ(installing->logView()->statusTitle()->text(), "Installation cancelled");
        EXPECT_EQ(installing->logView()->statusColor(), DriverDialogColors::plainValue);
        const QString shown = installing->logView()->logText()->toPlainText();
        EXPECT_TRUE(
            shown.endsWith("[info] Installation cancelled: the driver package download was stopped "
                           "and nothing was installed."))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains("[error]")) << shown.toStdString();
        EXPECT_FALSE(dialog->viewModel().hasError);
        EXPECT_TRUE(dialog->confirmButton()->isEnabled()) << "a new attempt may start";
        // installs adds up over the rounds, so 0 in the last one holds for all three.
        EXPECT_EQ(services.installs, 0) << "no installer ran";
        EXPECT_EQ(openRoutesNamed(QStringLiteral("driverInstallingDialog")), 1) << "the log stays to be read";
        click(installing->closeButton());
        services.holdPrepare = false;
    }
}

TEST_F(OnlineDriverDialogScreenTest, AFailedInstallShowsItsLogAndLeavesConfirmAndRetry) {
    openNvidia();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->confirmButton()->isEnabled(); }));
    // launch() still prints its lines and throws after them, so the log has content from the
    // installer as well as the failure.
    services.installFails = true;
    click(dialog->confirmButton());
    ASSERT_TRUE(
        test::waitUntil([&] { return openRoutesNamed(QStringLiteral("driverInstallingDialog")) == 1; }));
    auto* installing = qobject_cast<OnlineDriverInstallingDialog*>(topPanel());
    // The close button is missing while the installer runs, so its presence marks the end of the
    // attempt.
    ASSERT_TRUE(test::waitUntil([&] { return installing->closeButton() != nullptr; }));
    test::settle();
    EXPECT_EQ(installing->logView()->statusTitle()->text(), "Installation failed");
    EXPECT_EQ(installing->rebootButton(), nullptr) << "no Reboot after a failure";
    // launch() does not print this line; it throws "exit 3", and the failure is added to the log
    // from that.
    EXPECT_TRUE(installing->logView()->logText()->toPlainText().contains("[error] Installer failed: "));
    EXPECT_EQ(openRoutesNamed(QStringLiteral("driverRebootPromptDialog")), 0);

    // Export: the family's file name and the dialog's title, every line of the log.
    click(installing->exportButton());
    ASSERT_TRUE(test::waitUntil([&] { return !QDir(exportFolder.path()).entryList(QDir::Files).isEmpty(); }));
    const QStringList files = QDir(exportFolder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("nvidia_online_driver_installer_")) << files[0].toStdString();
    QFile file(QDir(exportFolder.path()).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.startsWith("Online NVIDIA Camera Driver Installer Log\n"));
    EXPECT_TRUE(written.contains("[error] <b>markup stays text</b>"));
    EXPECT_TRUE(written.contains("[error] Installer failed: "));

    click(installing->closeButton());
    // The failure is reported in two places: in the log, and in the main dialog, where it remains
    // after the log is closed.
    EXPECT_TRUE(text(QStringLiteral("onlineDriverErrorMessage")).startsWith("Installer failed: "));
    EXPECT_TRUE(dialog->retryButton()->isVisible());
    EXPECT_TRUE(dialog->retryButton()->isEnabled());
    EXPECT_TRUE(dialog->confirmButton()->isEnabled()) << "the resolution stays";
}

TEST_F(OnlineDriverDialogScreenTest, AFailedCatalogLoadOffersRetryAndTheRaspberryPiSectionFollows) {
    // Holding the load shows the loading state first; the release then lets this one load fail.
    services.catalogFailures = 1;
    services.holdCatalog = true;
    dialog = OnlineCameraDriverDialogContent::open(container, navigator, OnlineDriverFamily::raspberryPi,
                                                   QStringLiteral("Online Raspberry Pi Camera Driver"),
                                                   QStringLiteral("raspberry-pi-icon2"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(
        test::waitUntil([&] { return find<QWidget>(QStringLiteral("onlineDriverLoading")) != nullptr; }));
    EXPECT_EQ(text(QStringLiteral("onlineDriverLoadingText")), "Loading online driver catalog...");
    services.holdCatalog = false;
    ASSERT_TRUE(
        test::waitUntil([&] { return find<QLabel>(QStringLiteral("onlineDriverErrorMessage")) != nullptr; }));
    // The prefix is not part of what the fake throws, so this and the next check together require
    // both the kind of failure and its cause to be shown.
    EXPECT_TRUE(
        text(QStringLiteral("onlineDriverErrorMessage")).startsWith("Driver registry is unavailable: "));
    EXPECT_TRUE(text(QStringLiteral("onlineDriverErrorMessage")).contains("connection refused"));
    ASSERT_TRUE(dialog->retryButton()->isVisible());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());

    click(dialog->retryButton());
    ASSERT_TRUE(test::waitUntil([&] { return dialog->confirmButton()->isEnabled(); }));
    EXPECT_FALSE(dialog->retryButton()->isVisible());
    // The first load and the one made by Retry; a further reload would make it 3.
    EXPECT_EQ(services.catalogLoads, 2);
    EXPECT_EQ(text(QStringLiteral("onlineDriverProfileTitle")), "Raspberry Pi 5");
    EXPECT_EQ(text(QStringLiteral("onlineDriverProfileText")), "Default 4-lane profile");
    auto* options = find<OnlineDriverAdvancedOptions>(QStringLiteral("onlineDriverAdvancedOptions"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->twoLaneRow(), nullptr) << "collapsed";
    click(options->header());
    // Looked up again after the click, so the test does not depend on the dialog keeping the same
    // widget when the section expands.
    options = find<OnlineDriverAdvancedOptions>(QStringLiteral("onlineDriverAdvancedOptions"));
    ASSERT_NE(options->twoLaneRow(), nullptr);
    click(options->twoLaneRow());
    ASSERT_TRUE(test::waitUntil(
        [&] { return text(QStringLiteral("onlineDriverProfileText")) == "2-lane cable profile"; }));
    EXPECT_EQ(text(QStringLiteral("onlineDriverAdvancedOptionsSummary")), "2-lane cable");
}

TEST_F(OnlineDriverDialogScreenTest, AModelWithoutOptionsHasNoCameraModuleAndAnEmptyListSaysSo) {
    openNvidia();
    ASSERT_TRUE(test::waitUntil([&] { return dialog->confirmButton()->isEnabled(); }));
    auto* model = find<ThemedDropdown>(QStringLiteral("onlineDriverModelDropdown"));
    ASSERT_NE(model, nullptr);
    model->toggleDropdown();
    test::settle();
    // The entries follow loadCatalog(): 0 is Orin and 1 is the board without options.
    ASSERT_EQ(model->menuItems().size(), 2);
    QTest::mouseClick(model->menuItems()[1], Qt::LeftButton);
    // find() returns null for a hidden dropdown as well as for one that is gone, so either way of
    // removing it passes.
    ASSERT_TRUE(test::waitUntil(
        [&] { return find<ThemedDropdown>(QStringLiteral("onlineDriverCameraModuleDropdown")) == nullptr; }));
    test::settle();
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "nothing to resolve without a driver option";

    auto* category = find<ThemedDropdown>(QStringLiteral("onlineDriverCategoryDropdown"));
    category->toggleDropdown();
    test::settle();
    // Entry 1 is the category without models. The model dropdown then gives way to a plain text
    // row.
    QTest::mouseClick(category->menuItems()[1], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return find<ThemedDropdown>(QStringLiteral("onlineDriverModelDropdown")) == nullptr; }));
    test::settle();
    DriverInstallationInfoRow* empty = nullptr;
    // The rows share a type and are told apart by their label text. Should several match, the last
    // one is taken.
    for (auto* row : dialog->body()->findChildren<DriverInstallationInfoRow*>()) {
        if (row->labelView()->text() == "Platform model") empty = row;
    }
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->valueView()->text(), "No options available");
    EXPECT_EQ(empty->valueColor(), DriverDialogColors::failed);
}

}  // namespace
}  // namespace zv
