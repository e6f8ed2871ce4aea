/*
 * Checks how installer log entries become text and how an export turns them into a file, an event
 * and a snack bar message. The format test works on fixed times; the export tests share a fixture
 * whose clock and folder picker are set by hand, so names and contents can be compared byte for
 * byte. An export asks the picker for a folder, takes the time for the file name and header from
 * the clock, writes below the picked folder and reports the outcome. A test sets clock.time and
 * picker.answer before it awaits the export, because both are read while it runs.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/events/event_bus.h"
#include "features/camera_driver/domain/events/driver_installation_events.h"
#include "features/camera_driver/domain/services/driver_installer_log_format.h"
#include "features/camera_driver/presentation/services/driver_installer_log_exporter.h"
#include "presentation/feedback/snackbar_service.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;

// Counts microseconds since the epoch: the milliseconds from QDateTime times 1000, plus us. The
// date and time are taken as local time, so the expected texts hold in whatever time zone the test
// runs.
DriverInstallerLogTime localTime(int h, int m, int s, int ms, int us = 0) {
    const qint64 epochMs = QDateTime(QDate(2026, 3, 5), QTime(h, m, s, ms)).toMSecsSinceEpoch();
    return DriverInstallerLogTime(std::chrono::microseconds(epochMs * 1000 + us));
}

// Time stands still until a test assigns it, so an entry's stamp and the export's stamp differ
// only where a test moves the clock between them.
class ManualLogClock : public DriverInstallerLogClock {
public:
    DriverInstallerLogTime now() const override { return time; }
    DriverInstallerLogTime time = localTime(10, 0, 0, 0);
};

class FakeFolderPicker : public DriverInstallerLogFolderPicker {
public:
    // Notes the folder it was asked to start in, then answers at once with what the test set; an
    // empty optional plays a cancelled dialog.
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString initialFolder) override {
        asked << initialFolder;
        // The view goes before the answer is returned, so the exporter resumes with its view
        // already destroyed. The pointer is not cleared, so it serves one pick only.
        if (closeViewWhilePicking) delete closeViewWhilePicking;
        std::optional<QString> copy = answer;
        co_return copy;
    }
    std::optional<QString> answer;
    QStringList asked;
    QWidget* closeViewWhilePicking = nullptr;
};

TEST(DriverInstallerLogFormat, StampsLinesWithMillisecondsAndMicrosecondsWhenThere) {
    const ManualLogClock clock;
    // The formatted entry holds no time; stderr becomes [error] and stdout [info]. An empty
    // message still keeps the blank after the tag.
    EXPECT_EQ(formatDriverInstallerLogEntry(driverInstallerStderrEntry("x", clock)), "[error] x");
    EXPECT_EQ(formatDriverInstallerLogEntry(driverInstallerStdoutEntry("", clock)), "[info] ");
    EXPECT_EQ(driverInstallerLogTimestampText(localTime(14, 7, 9, 123)), "2026-03-05T14:07:09.123");
    // Microseconds appear only when they are not zero: 123 ms and 456 us give .123456, while 0 ms
    // and 7 us give .000007 with the leading zeros kept.
    EXPECT_EQ(driverInstallerLogTimestampText(localTime(14, 7, 9, 123, 456)), "2026-03-05T14:07:09.123456");
    EXPECT_EQ(driverInstallerLogTimestampText(localTime(14, 7, 9, 0, 7)), "2026-03-05T14:07:09.000007");
    // The name cuts the time to whole seconds without rounding, so 3 s and 999 ms stay 03, and it
    // writes hyphens for the colons. The blanks in the folder name are kept as they are.
    EXPECT_EQ(
        driverInstallerLogFilePath("/t/ a ", driverInstallerLogFilePrefix(OnlineDriverFamily::raspberryPi),
                                   localTime(9, 5, 3, 999, 1)),
        "/t/ a /raspberry-pi_online_driver_installer_2026-03-05T09-05-03.log");
    // Without a clock argument the entry takes the current time. The check allows equal stamps, as
    // two calls can fall into the same tick.
    const auto before = driverInstallerStdoutEntry("a");
    const auto after = driverInstallerStdoutEntry("b");
    EXPECT_LE(before.timestamp, after.timestamp) << "the system clock stamps entries";
}

// The exporter is built from picker and clock, so both are declared before it and outlive it. The
// views are children of window, which deletes them.
class DriverInstallerLogExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        window.resize(400, 300);
        window.show();
        bus.on<DriverInstallationEvent>(
            &window, [this](std::shared_ptr<const DriverInstallationEvent> e) { events << e; });
    }
    // Exports to the fixture's own view unless a test passes another, such as the one it wants
    // destroyed during the pick.
    QCoro::Task<> exportNow(QList<DriverInstallerLogEntry> entries, QWidget* view = nullptr) {
        return exporter.exportLog(view ? view : view_, &bus,
                                  driverInstallerLogFilePrefix(OnlineDriverFamily::nvidia),
                                  std::move(entries), "NVIDIA Jetson Online Driver Installer Log");
    }
    // Reads the message through the window, so it can be asked for even when the view that
    // exported is gone.
    QString snack() { return SnackbarMessenger::of(&window)->currentMessage(); }
    QStringList written() const { return QDir(folder.path()).entryList(QDir::Files); }
    QByteArray read(const QString& name) const {
        QFile f(folder.filePath(name));
        // A file that cannot be opened reads as a marker text, which tells it apart from an empty
        // file in a failed comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir folder;
    QWidget window;
    QWidget* view_ = new QWidget(&window);
    EventBus bus;
    QList<std::shared_ptr<const DriverInstallationEvent>> events;
    ManualLogClock clock;
    FakeFolderPicker picker;
    // The callback gives the folder the picker is asked to start in; the file itself goes to the
    // picker's answer.
    DriverInstallerLogExporter exporter{picker, clock, [] { return QStringLiteral("/documents"); }};
};

TEST_F(DriverInstallerLogExportTest, WritesTheExactFileAndReportsIt) {
    clock.time = localTime(10, 0, 0, 500);
    const DriverInstallerLogEntry half = driverInstallerStderrEntry("x", clock);
    clock.time = localTime(10, 0, 0, 500, 123);
    const DriverInstallerLogEntry micro = driverInstallerStdoutEntry("y \xc3\xa9", clock);
    // The entries keep the stamps they were made with. The last clock value goes only into the
    // header, as 10:00:01.250, and into the file name, as 10-00-01.
    clock.time = localTime(10, 0, 1, 250);
    picker.answer = folder.path();
    await(exportNow({half, micro}));

    EXPECT_EQ(picker.asked, QStringList{"/documents"});
    const QString name = "nvidia_online_driver_installer_2026-03-05T10-00-01.log";
    ASSERT_EQ(written(), QStringList{name});
    EXPECT_EQ(read(name), QByteArray("NVIDIA Jetson Online Driver Installer Log\n"
                                     "Exported at: 2026-03-05T10:00:01.250\n"
                                     "\n"
                                     "2026-03-05T10:00:00.500 [error] x\n"
                                     "2026-03-05T10:00:00.500123 [info] y \xc3\xa9\n"));
    // The event is waited for, so the test does not depend on it having arrived by the time the
    // export ends.
    ASSERT_TRUE(zv::test::waitUntil([&] { return events.size() == 1; }));
    const auto* exported = dynamic_cast<const DriverInstallerLogExportedEvent*>(events[0].get());
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->logTitle(), "NVIDIA Jetson Online Driver Installer Log");
    EXPECT_EQ(snack(), "Installer log exported: " + name + " in " + folder.path()) << "names file and folder";
}

// The file keeps its layout (title, "Exported at", an empty line, the entries): the support facts and
// the note of a cut log are [info] entries at the top of the list, stamped when the export made
// them. A whole log has no such note.
TEST_F(DriverInstallerLogExportTest, SupportFactsAndACutLogsNoteAreTheFirstEntries) {
    // The kept lines are stamped at second 0 and the export runs at second 2, so the expected text
    // shows which lines the export added.
    clock.time = localTime(10, 0, 0, 0);
    const QList<DriverInstallerLogEntry> kept{driverInstallerStdoutEntry("line 801", clock),
                                              driverInstallerStderrEntry("line 802", clock)};
    const QStringList facts{"Board: NVIDIA Jetson, kernel 5.15.148-tegra, aarch64",
                            "Package: zv.tar.gz, SHA-256 ab12"};
    clock.time = localTime(10, 0, 2, 0);
    picker.answer = folder.path();
    // The 3 counts lines dropped before the export. The facts come first, then the note about the
    // cut, then the kept lines.
    await(exporter.exportLog(view_, &bus, "p", kept, "T", 3, facts));
    ASSERT_EQ(written(), QStringList{"p_2026-03-05T10-00-02.log"});
    EXPECT_EQ(read(written()[0]),
              QByteArray("T\n"
                         "Exported at: 2026-03-05T10:00:02.000\n"
                         "\n"
                         "2026-03-05T10:00:02.000 [info] Board: NVIDIA Jetson, kernel "
                         "5.15.148-tegra, aarch64\n"
                         "2026-03-05T10:00:02.000 [info] Package: zv.tar.gz, SHA-256 ab12\n"
                         "2026-03-05T10:00:02.000 [info] 3 earlier lines were not kept.\n"
                         "2026-03-05T10:00:00.000 [info] line 801\n"
                         "2026-03-05T10:00:00.000 [error] line 802\n"));

    clock.time = localTime(10, 0, 3, 0);
    await(exporter.exportLog(view_, &bus, "whole", kept, "T", 0, {}));
    // Read by name because the first export's file is still in the folder and sorts before this
    // one.
    EXPECT_EQ(read("whole_2026-03-05T10-00-03.log"),
              QByteArray("T\n"
                         "Exported at: 2026-03-05T10:00:03.000\n"
                         "\n"
                         "2026-03-05T10:00:00.000 [info] line 801\n"
                         "2026-03-05T10:00:00.000 [error] line 802\n"));
}

TEST_F(DriverInstallerLogExportTest, TwoExportsInOneSecondShareTheNameAndTheSecondWins) {
    picker.answer = folder.path();
    // 100 ms and 900 ms lie in the same second, so both exports get a name ending in 10-00-00.
    clock.time = localTime(10, 0, 0, 100);
    await(exportNow({driverInstallerStdoutEntry("first", clock)}));
    clock.time = localTime(10, 0, 0, 900);
    await(exportNow({driverInstallerStdoutEntry("second", clock)}));
    ASSERT_EQ(written().size(), 1);
    // The end shows that the second log was written, and the missing "first" that it replaced the
    // file instead of being appended.
    EXPECT_TRUE(read(written()[0]).endsWith("[info] second\n"));
    EXPECT_FALSE(read(written()[0]).contains("first"));
}

TEST_F(DriverInstallerLogExportTest, NothingToExportOrNoFolderChosenWritesNothing) {
    picker.answer = folder.path();
    // A usable folder is set, so only the empty list can be what stops this export.
    await(exportNow({}));
    EXPECT_TRUE(picker.asked.isEmpty()) << "no folder dialog without entries";
    EXPECT_EQ(snack(), "No installer log to export");

    // No answer and an answer of blanks only are both taken as no folder chosen.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("  ")}) {
        picker.answer = answer;
        await(exportNow({driverInstallerStdoutEntry("x", clock)}));
    }
    // Two picks for the two rounds above; the export without entries added none.
    EXPECT_EQ(picker.asked.size(), 2);
    // Nothing arriving cannot be waited for, so pending work gets its turn before the checks that
    // nothing happened.
    zv::test::settle();
    EXPECT_TRUE(written().isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(DriverInstallerLogExportTest, AViewClosedWhilePickingStopsSilently) {
    picker.answer = folder.path();
    auto* doomed = new QWidget(&window);
    // The folder answer is valid, so only the vanished view can stop the export. A deleted child
    // leaves its parent, so window does not delete it a second time.
    picker.closeViewWhilePicking = doomed;
    await(exportNow({driverInstallerStdoutEntry("x", clock)}, doomed));
    zv::test::settle();
    EXPECT_TRUE(written().isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

// A plain file in place of the folder: no one can write below it, not even root.
TEST_F(DriverInstallerLogExportTest, AnUnwritableFolderReportsTheFailure) {
    QFile blocker(folder.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    picker.answer = folder.filePath("plain-file");
    await(exportNow({driverInstallerStdoutEntry("x", clock)}));
    ASSERT_TRUE(zv::test::waitUntil([&] { return events.size() == 1; }));
    const auto* failed = dynamic_cast<const DriverInstallerLogExportFailedEvent*>(events[0].get());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->logTitle(), "NVIDIA Jetson Online Driver Installer Log");
    EXPECT_TRUE(failed->reason().startsWith("FileSystemException: ")) << failed->reason().toStdString();
    // The reason names the whole target path. The check ends before the time in the name, so it
    // does not depend on the clock.
    EXPECT_TRUE(failed->reason().contains("plain-file/nvidia_online_driver_installer_"))
        << failed->reason().toStdString();
    // The snack bar stays short; the path and the cause travel only in the event.
    EXPECT_EQ(snack(), "Failed to export installer log");
}

}  // namespace
}  // namespace zv
