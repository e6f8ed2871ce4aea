// The export notifier and dialog against a real use case on a temporary log folder, offscreen.
#include "features/log_export/presentation/widgets/export_log_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/platform/app_directories.h"
#include "features/log_export/data/datasources/io_application_log_file_source.h"
#include "features/log_export/di/log_export_providers.h"
#include "features/log_export/presentation/providers/export_log_notifier.h"
#include "features/log_export/presentation/widgets/export_application_logs_action.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/private_home.h"
#include "support/test_support.h"
#include "zip_reading.h"

namespace zv {
namespace {

using test::await;

// A source that answers what the test says, or fails.
class ScriptedLogFileSource : public ApplicationLogFileSource {
public:
    // The throw sits inside a coroutine body, so the error is kept in the task and surfaces where
    // the task is awaited, as it does for a source that fails while listing.
    QCoro::Task<QList<ApplicationLogFile>> listLogFiles() override {
        if (failure) throw StateError(*failure);
        co_return files;
    }
    // Takes its answer from the same fields as listLogFiles, so a scripted failure hits both ways
    // of listing alike.
    QCoro::Task<ApplicationLogListing> listLogFolder() override {
        if (failure) throw StateError(*failure);
        co_return ApplicationLogListing{files, leftOut};
    }
    // A fixed text that differs from logDir(), where withLogs writes. The message for an empty
    // listing is expected to quote this path, which shows that the dialog asks the source for it.
    QString logDirectoryPath() const override { return QStringLiteral("/home/user/.local/share/logs"); }
    // These fields are read when a listing runs, so a test has to set them before open().
    QList<ApplicationLogFile> files;
    QList<LeftOutLogFile> leftOut;
    std::optional<QString> failure;
};

// Runs the real dialog, notifier and use case, and replaces just the log source, the clock and the
// folder picker through provider overrides.
class ExportLogDialogTest : public ::testing::Test {
protected:
    // The overrides must be in place before the first dialog is opened, since the dialog gets its
    // dependencies from this container. The window is shown because labels inside a hidden window
    // never count as visible.
    void SetUp() override {
        QDir().mkpath(logDir());
        auto source = std::make_shared<ScriptedLogFileSource>();
        // A plain pointer beside the shared one handed to the container: it lets a test change the
        // script later, but owns nothing.
        scripted = source.get();
        container.overrideWith<ApplicationLogFileSource>(applicationLogFileSourceProvider, source);
        container.overrideWith<Clock>(logExportClockProvider, clock);
        auto picker = std::make_shared<ExportLogDirectoryPicker>();
        picker->pick = [this](QWidget*, std::optional<QString> initial) {
            pickerStartedAt.append(initial.value_or(QStringLiteral("<none>")));
            return pickAnswer(pickerAnswer);
        };
        container.overrideWith(exportLogDirectoryPickerProvider, picker);
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
    }
    // The order matters: dialogs are children of the window and were given the container, so the
    // window goes first, settle() lets pending work finish, and the container is disposed of last.
    void TearDown() override {
        window.reset();
        test::settle();
        container.disposeAll();
    }
    // The answer is a by-value parameter and so lives in the coroutine's own frame; a later change
    // of pickerAnswer cannot reach a task that has already started.
    static QCoro::Task<std::optional<QString>> pickAnswer(std::optional<QString> answer) { co_return answer; }

    QString logDir() const { return home.path() + QStringLiteral("/logs"); }
    // Creates real files, since the export reads them, and adds them to the scripted listing. It
    // appends without clearing, so a test that loops over cases empties scripted->files first. A
    // failed ASSERT leaves this helper but not the calling test.
    void withLogs(const QStringList& names) {
        for (const QString& name : names) {
            QFile f(logDir() + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("line of " + name.toUtf8() + "\n");
            scripted->files.append({name, f.fileName()});
        }
    }
    // The dialog on screen; one closed before may still wait for its deletion.
    ExportLogDialog* shownDialog() {
        for (ExportLogDialog* d : window->findChildren<ExportLogDialog*>()) {
            if (isOpen(d)) return d;
        }
        return nullptr;
    }
    // Shows a dialog and waits until its notifier has finished loading, whether with files or with
    // an error. The result is null if no dialog came up, so callers assert on it before going on.
    // EXPECT is used because ASSERT needs a function that returns void.
    ExportLogDialog* open() {
        // A dialog closed before is deleted first, and with it its notifier: each opening starts afresh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closed.emplace(ExportLogDialog::show(container, window.get()));
        EXPECT_TRUE(test::waitUntil([&] {
            auto* d = shownDialog();
            return d && !d->notifier().state().isLoading();
        }));
        test::settle();
        return shownDialog();
    }
    // Finds a widget by its object name. The result is null when nothing matches and callers use
    // it unchecked, so a name changed in the dialog must be changed here too.
    template <class W>
    W* part(ExportLogDialog* d, const char* name) {
        return d->findChild<W*>(QString::fromLatin1(name));
    }
    // Null counts as closed. That lets a QPointer be passed in after the dialog has been deleted.
    static bool isOpen(ExportLogDialog* d) {
        auto* route = d ? NavigatorRoute::of(d) : nullptr;
        return route && route->isOpen();
    }
    // Hidden labels are skipped, so an empty list means that the user sees no such text, even if
    // the label exists in the tree.
    static QStringList visibleTexts(ExportLogDialog* d, const QString& objectName) {
        QStringList texts;
        for (QLabel* l : d->findChildren<QLabel*>(objectName)) {
            if (l->isVisible()) texts << l->text();
        }
        return texts;
    }

    test::PrivateHome home;
    // Fixes the proposed archive name: 2026-06-07 08:09:10 becomes
    // ZantriViewer_logs_2026-06-07T08-09-10.zip.
    ManualClock clock{QDateTime(QDate(2026, 6, 7), QTime(8, 9, 10))};
    ScriptedLogFileSource* scripted = nullptr;
    // No value plays the part of a picker closed without a choice.
    std::optional<QString> pickerAnswer;
    QStringList pickerStartedAt;
    ProviderContainer container;
    std::unique_ptr<QWidget> window;
    // Holds the task of the latest show() call; open() replaces it for the next dialog.
    std::optional<QCoro::Task<void>> closed;
};

// Each refused variant differs from the ready model in one respect, so a failing line points at
// the condition that broke.
TEST_F(ExportLogDialogTest, TheViewModelExportsOnlyWithFilesAFolderAndANameWhileIdle) {
    // Filled by position: files, folder, name and the exporting flag, then three empty fields. A
    // reordered struct needs this list reordered as well.
    const ExportLogViewModel ready{
        {{"app.log", "/l/app.log"}}, "/home/u/Documents", "a.zip", false, {}, {}, {}};
    // Fields left unset in a Changes keep the model's value. A lone space or tab must count as
    // blank, not as a folder or name.
    ExportLogViewModel::Changes blankFolder;
    blankFolder.directoryPath = QStringLiteral(" ");
    ExportLogViewModel::Changes blankName;
    blankName.fileName = QStringLiteral("\t");
    ExportLogViewModel::Changes busy;
    busy.isExporting = true;
    ExportLogViewModel noFiles = ready;
    noFiles.logFiles.clear();
    EXPECT_TRUE(ready.canExport());
    EXPECT_FALSE(ready.copyWith(blankFolder).canExport());
    EXPECT_FALSE(ready.copyWith(blankName).canExport());
    EXPECT_FALSE(ready.copyWith(busy).canExport());
    EXPECT_FALSE(noFiles.canExport());

    ExportLogViewModel::Changes both;
    both.errorMessage = QStringLiteral("e");
    both.exportedPath = QStringLiteral("/p");
    const ExportLogViewModel withBoth = ready.copyWith(both);
    EXPECT_EQ(withBoth.errorMessage, QStringLiteral("e"));
    // Gives a new error text and the clear flag together, to settle which of the two counts.
    ExportLogViewModel::Changes clearing;
    clearing.errorMessage = QStringLiteral("ignored");
    clearing.clearError = true;
    clearing.clearExportedPath = true;
    const ExportLogViewModel cleared = withBoth.copyWith(clearing);
    EXPECT_FALSE(cleared.errorMessage.has_value()) << "a clear flag wins over a given value";
    EXPECT_FALSE(cleared.exportedPath.has_value());
    EXPECT_EQ(cleared.logFiles, ready.logFiles);
}

// Reuses one fixture for the whole table, so each round replaces the scripted files, opens a new
// dialog and closes it again at the end.
TEST_F(ExportLogDialogTest, TheFilesBoxShowsThreeNamesThenHowManyMore) {
    // The last two fields have defaults, so rows without left-out files can omit them.
    struct Case {
        QStringList files;
        QStringList shown;
        QString found;
        bool warning;
        QList<LeftOutLogFile> leftOut = {};
        QStringList leftOutLine = {};
    };
    // Three files are the limit without a "more" line. Five files show the first three names and 5
    // - 3 = 2 as the remainder, while the total still says 5.
    const QList<Case> cases{
        {{}, {}, "Log Files Found: 0", true},
        {{"app.log"}, {"app.log"}, "Log Files Found: 1", false},
        {{"a.log", "app.log", "app.log.1"}, {"a.log", "app.log", "app.log.1"}, "Log Files Found: 3", false},
        {{"a.log", "app.log", "app.log.1", "app.log.2", "app.log.3"},
         {"a.log", "app.log", "app.log.1", "... and 2 more files"},
         "Log Files Found: 5",
         false},
        // What reads as a log but is none is named with what it is, also when nothing else is found.
        {{},
         {},
         "Log Files Found: 0",
         true,
         {{"app.log", "a named pipe (FIFO)"}, {"app.log.1", "a symbolic link"}},
         {"Left out, as they are no regular files: app.log (a named pipe (FIFO)), app.log.1 (a symbolic "
          "link)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found.toStdString());
        // withLogs appends, so without this the files of earlier rows would be counted again.
        scripted->files.clear();
        scripted->leftOut = c.leftOut;
        withLogs(c.files);
        ExportLogDialog* d = open();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(visibleTexts(d, "exportLogFilesFound"), QStringList{c.found});
        // Names and the "more" line carry different object names; joined in this order they give
        // the lines as a reader sees them.
        EXPECT_EQ(visibleTexts(d, "exportLogFileName") + visibleTexts(d, "exportLogMoreFiles"), c.shown);
        EXPECT_EQ(part<QLabel>(d, "exportLogNoFiles")->isVisible(), c.warning);
        EXPECT_EQ(visibleTexts(d, "exportLogLeftOut"), c.leftOutLine);
        if (c.warning) {
            EXPECT_EQ(part<QLabel>(d, "exportLogNoFiles")->text(),
                      QStringLiteral("No log files found in /home/user/.local/share/logs."))
                << "the user is told where the files were looked for";
        }
        // Left-out files do not enable the export: the last row has two of them and still nothing
        // to put in an archive.
        EXPECT_EQ(part<ThemedTextButton>(d, "exportLogExportButton")->isEffectivelyDisabled(),
                  c.files.isEmpty());
        EXPECT_EQ(part<QLineEdit>(d, "exportLogFileNameField")->text(),
                  QStringLiteral("ZantriViewer_logs_2026-06-07T08-09-10.zip"));
        EXPECT_EQ(part<QLineEdit>(d, "exportLogLocationField")->text(),
                  AppDirectories::documentsWithFallback());
        // Closing may delete the dialog while settle() runs. The guard then turns null, which
        // isOpen() reads as closed.
        const QPointer<ExportLogDialog> guard(d);
        part<ActionButton>(d, "exportLogCloseButton")->click();
        test::settle();
        EXPECT_FALSE(isOpen(guard));
        test::settle();
    }
}

TEST_F(ExportLogDialogTest, AListingThatFailsShowsWhyAndNoExportButton) {
    // Has to be set before open(), because the listing runs while the dialog loads.
    scripted->failure = QStringLiteral("HOME environment variable not found.");
    ExportLogDialog* d = open();
    ASSERT_NE(d, nullptr);
    // Two prefixes are stacked here: "Bad state: " comes from the StateError, and the text before
    // it from the dialog.
    EXPECT_EQ(
        visibleTexts(d, "exportLogLoadError"),
        QStringList{"Unable to load application logs: Bad state: HOME environment variable not found."});
    // The button still exists in the widget tree but is hidden, which is stricter than the
    // disabled state used for an empty listing.
    EXPECT_FALSE(part<ThemedTextButton>(d, "exportLogExportButton")->isVisible());
}

TEST_F(ExportLogDialogTest, ExportWritesTheArchiveSaysSoAndCloses) {
    // The expected snack bar text is message, then the archive's path, then afterPath, which stays
    // empty when nothing was left out.
    struct Case {
        QStringList files;
        QString message;
        QList<LeftOutLogFile> leftOut = {};
        QString afterPath = {};
    };
    // The count covers exported files alone: one file plus a left-out FIFO still reads "1 log
    // file". The first two rows pin the singular and the plural.
    const QList<Case> cases{{{"app.log"}, "Successfully exported 1 log file to: "},
                            {{"app.log", "app.log.1"}, "Successfully exported 2 log files to: "},
                            {{"app.log"},
                             "Successfully exported 1 log file to: ",
                             {{"app.log.2", "a named pipe (FIFO)"}},
                             ". Left out, as they are no regular files: app.log.2 (a named pipe (FIFO))"}};
    for (const Case& c : cases) {
        scripted->leftOut = c.leftOut;
        // A window of its own: its snack bar shows this case's message at once.
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        scripted->files.clear();
        withLogs(c.files);
        ExportLogDialog* d = open();
        ASSERT_NE(d, nullptr);
        auto* name = part<QLineEdit>(d, "exportLogFileNameField");
        name->clear();
        // Typed without an extension; the path expected below ends in bundle.zip, so the export
        // has to add it.
        QTest::keyClicks(name, QStringLiteral("bundle"));
        part<ThemedTextButton>(d, "exportLogExportButton")->click();
        const QString path = AppDirectories::documentsWithFallback() + QStringLiteral("/bundle.zip");
        // The guard is captured by value because the dialog may be deleted during the wait. The
        // plain pointer d must not be used from here on.
        ASSERT_TRUE(test::waitUntil([d = QPointer<ExportLogDialog>(d)] { return !isOpen(d); }));
        // Read from the window, as the message has to outlive the dialog that caused it.
        EXPECT_EQ(SnackbarMessenger::of(window.get())->currentMessage(), c.message + path + c.afterPath);
        QString error;
        EXPECT_EQ(test::readZipEntries(path, &error).size(), c.files.size()) << error.toStdString();
        // Removed so that the next case cannot pass on this case's archive.
        QFile::remove(path);
        test::settle();
    }
}

// Walks one dialog through an empty name, a refused name, a picker closed and then answered, and a
// successful retry, so later steps depend on the state earlier ones leave.
TEST_F(ExportLogDialogTest, TheFieldsFeedTheNotifierAndAFailureStaysInTheDialog) {
    withLogs({"app.log"});
    ExportLogDialog* d = open();
    ASSERT_NE(d, nullptr);
    auto* name = part<QLineEdit>(d, "exportLogFileNameField");
    auto* exportButton = part<ThemedTextButton>(d, "exportLogExportButton");
    // Clears the field through key events, as a user would, so that the edit reaches the notifier.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_TRUE(exportButton->isEffectivelyDisabled()) << "no name, no export";
    // The button asks just for a name that is not blank; the slash is refused when the export
    // runs. The notifier keeps the text as typed, with no ".zip" added.
    QTest::keyClicks(name, QStringLiteral("../x"));
    EXPECT_FALSE(exportButton->isEffectivelyDisabled());
    EXPECT_EQ(d->notifier().state().value->fileName, QStringLiteral("../x"));

    exportButton->click();
    ASSERT_TRUE(test::waitUntil([&] { return !visibleTexts(d, "exportLogError").isEmpty(); }));
    EXPECT_EQ(visibleTexts(d, "exportLogError"),
              QStringList{
                  "Export failed: The file name cannot contain \"/\". Type only the archive's name, such as "
                  "\"logs.zip\", and choose its folder under Location."});
    // A failure must leave the dialog open for another try, with the button's label back from
    // "Exporting..." to "Export".
    EXPECT_TRUE(isOpen(d));
    EXPECT_EQ(exportButton->params().text, QStringLiteral("Export"));

    // Browse: a chosen folder replaces the field; closing the picker changes nothing.
    const QString typed = part<QLineEdit>(d, "exportLogLocationField")->text();
    // pickerAnswer has no value yet, so this click acts out a picker closed without a choice.
    part<ThemedTextButton>(d, "exportLogBrowseButton")->click();
    test::settle();
    EXPECT_EQ(pickerStartedAt, QStringList{typed});
    EXPECT_EQ(part<QLineEdit>(d, "exportLogLocationField")->text(), typed);
    // The test never creates this folder; the export further down has to make it.
    pickerAnswer = home.path() + QStringLiteral("/chosen");
    part<ThemedTextButton>(d, "exportLogBrowseButton")->click();
    test::settle();
    EXPECT_EQ(part<QLineEdit>(d, "exportLogLocationField")->text(), *pickerAnswer);
    EXPECT_EQ(d->notifier().state().value->directoryPath, *pickerAnswer);

    // A new attempt clears the old message.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("fine"));
    exportButton->click();
    ASSERT_TRUE(test::waitUntil([d = QPointer<ExportLogDialog>(d)] { return !isOpen(d); }));
    EXPECT_TRUE(QFile::exists(*pickerAnswer + QStringLiteral("/fine.zip")));
}

// Starts a real export, checks that the controls are locked, then takes the window away and looks
// for a leftover thread or file. The write may finish before the cancel reaches it, so both no
// archive and one whole archive are accepted.
TEST_F(ExportLogDialogTest, ClosingTheWindowMidExportLeavesNoWorkerAndNoPartialFile) {
    // Big enough that the write is still running when the window goes.
    QFile big(logDir() + QStringLiteral("/app.log"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // A block of 1 MiB, written 48 times below for a log of 48 MiB.
    QByteArray noise(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) ^ (i >> 3));
    for (int i = 0; i < 48; ++i) big.write(noise);
    big.close();
    // Listed by hand, since withLogs would overwrite the big file with one short line.
    scripted->files = {{"app.log", big.fileName()}};
    ExportLogDialog* d = open();
    ASSERT_NE(d, nullptr);
    // Read now, because the field is gone by the time the folder is checked.
    const QString folder = part<QLineEdit>(d, "exportLogLocationField")->text();
    part<ThemedTextButton>(d, "exportLogExportButton")->click();
    // Checked straight after the click with no event loop turn in between, so the locked state
    // must be set as part of the click itself.
    EXPECT_EQ(part<ThemedTextButton>(d, "exportLogExportButton")->params().text,
              QStringLiteral("Exporting..."));
    EXPECT_TRUE(part<ActionButton>(d, "exportLogCloseButton")->params().isDisabled);
    EXPECT_FALSE(part<QLineEdit>(d, "exportLogFileNameField")->isEnabled());
    EXPECT_FALSE(part<QLineEdit>(d, "exportLogLocationField")->isEnabled());
    EXPECT_TRUE(part<ThemedTextButton>(d, "exportLogBrowseButton")->isEffectivelyDisabled());

    // The routes are closed and settled before the window is destroyed, so the dialog is taken
    // down by its navigator first.
    RootNavigator::closeAllRoutes(window.get());
    test::settle();
    window.reset();
    test::settle();
    // With the dialog gone nothing may keep the notifier alive, or its export could go on without
    // a window.
    EXPECT_FALSE(exportLogProvider.isAlive(container, std::monostate{}));
    // On Linux /proc/self/task has one folder for each thread of the process, and comm holds the
    // thread's name with a newline after it, hence trimmed(). A thread that ends between the
    // listing and the open is skipped.
    QStringList workers;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "zv-log-export") workers << task;
    }
    EXPECT_EQ(workers, QStringList{}) << "the worker ended with the window";
    // Hidden files are included because a half-written archive may have a name that starts with a
    // dot.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty() || left == QStringList{"ZantriViewer_logs_2026-06-07T08-09-10.zip"})
        << left.join(", ").toStdString();
    if (!left.isEmpty()) {
        QString error;
        EXPECT_EQ(test::readZipEntries(folder + QLatin1Char('/') + left[0], &error).size(), 1)
            << "an archive that is there is whole: " << error.toStdString();
    }
}

TEST_F(ExportLogDialogTest, TheFilePanelActionOpensTheDialog) {
    // The window is passed as parent and owns the action, so the test does not delete it.
    auto* action = new ExportApplicationLogsAction(container, 580, 60, window.get());
    action->show();
    test::settle();
    EXPECT_EQ(action->button()->text(), QStringLiteral("Export Log File"));
    EXPECT_EQ(action->button()->size(), QSize(580, 60));
    action->button()->click();
    // Waits until the dialog is on screen, not until it has loaded. TearDown removes it with the
    // window.
    ASSERT_TRUE(test::waitUntil([&] { return shownDialog() != nullptr; }));
}

}  // namespace
}  // namespace zv
