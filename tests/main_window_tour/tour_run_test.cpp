// Runs the tour program itself: the real main window offscreen, in a private HOME.
#ifdef ZV_TOUR_PROGRAM

#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tour_file_checks.h"

namespace {

struct TourRun {
    int exitCode = -1;
    QString errors;
    QString output;
};

class TourRunTest : public ::testing::Test {
protected:
    TourRun run(const QStringList& args, const QString& scenario = {}) {
        QProcess process;
        start(process, args, scenario);
        return finish(process);
    }

    // scenario: the simulated SDK's scenario JSON for this run; the built-in cameras when empty.
    void start(QProcess& process, const QStringList& args, const QString& scenario = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            env.remove(QString::fromLatin1(var));
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("ZANTRISDK_SIM_CONFIG"));
        for (auto it = extraEnv_.cbegin(); it != extraEnv_.cend(); ++it) env.insert(it.key(), it.value());
        if (!scenario.isEmpty()) {
            const QString path = QDir(shots_.path()).filePath(QStringLiteral("scenario.json"));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) &&
                        file.write(scenario.toUtf8()) == scenario.toUtf8().size());
            env.insert(QStringLiteral("ZANTRISDK_SIM_CONFIG"), path);
        }
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_TOUR_PROGRAM), args);
    }

    // limitMs: how long the tour may take, before the time scale.
    static TourRun finish(QProcess& process, int limitMs = 60000) {
        if (process.state() != QProcess::NotRunning) {
            EXPECT_TRUE(process.waitForFinished(zv::test::scaledMs(limitMs))) << "the tour did not end";
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError()),
                QString::fromLocal8Bit(process.readAllStandardOutput())};
    }

    // The program's own log of the run.
    QString appLog() const {
        QFile log(
            QDir(home_.path()).filePath(QStringLiteral(".local/share/ZantriViewer/linux/logs/app.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir home_;
    QTemporaryDir shots_;
    // Set for the runs of one test.
    QHash<QString, QString> extraEnv_;
};

TEST_F(TourRunTest, PlaysStepsInTheRealWindowAndSavesPictures) {
    const auto result = run({QStringLiteral("--steps"),
                             QStringLiteral("tab:Settings;shot:home;developer:on;tab:Tools;"
                                            "until:developerToolContent;shot:developer;quit"),
                             QStringLiteral("--shots"), shots_.path()});
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    for (const char* name : {"home.png", "developer.png"}) {
        const QImage picture(QDir(shots_.path()).filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(picture.isNull()) << name;
        EXPECT_EQ(picture.size(), QSize(1188, 720)) << name;
    }
}

// The tour's own peers answer: the simulated USB camera shows its catalogue versions, a list row is
// picked by its text, and the first simulated Bralix camera can be chosen.
TEST_F(TourRunTest, SelectsCamerasAndPicksListRowsWithItsOwnPeers) {
    const auto result =
        run({QStringLiteral("--steps"),
             QStringLiteral("tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
                            "click:firmwareRowUpdateButton_uvc;pick:firmwareVersionList=2.2.0;"
                            "until:firmwareReleaseDate=2024-03-05;click:firmwareListDialogCloseButton;"
                            "select:127.0.0.2;tab:Settings;"
                            "until:workspace-panel-header:cameraFormat=Encoder Config;quit")});
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();

    const auto missing = run({QStringLiteral("--steps"),
                              QStringLiteral("tab:Tools;select:/dev/video0;click:firmwareRowUpdateButton_uvc;"
                                             "pick:firmwareVersionList=9.9.9")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains(QStringLiteral("list \"firmwareVersionList\" has no row \"9.9.9\"")))
        << missing.errors.toStdString();
}

TEST_F(TourRunTest, AMissingWidgetFailsNamingTheStepAndTheWidget) {
    const auto result =
        run({QStringLiteral("--steps"), QStringLiteral("tab:Settings;click:no-such-widget;quit")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains(
        QStringLiteral("step 2 \"click:no-such-widget\": no widget named \"no-such-widget\"")))
        << result.errors.toStdString();
}

// A logged: step waits for a line of the program's own: the tour's line naming the step holds its text
// too and does not count, so a line that never comes fails the step after its limit.
TEST_F(TourRunTest, ALoggedStepWaitsForTheProgramsLineNotTheToursOwn) {
    const auto result =
        run({QStringLiteral("--steps"), QStringLiteral("tab:Settings;logged:no program logs this;quit")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains(QStringLiteral(
        "step 2 \"logged:no program logs this\": app.log has no line holding \"no program logs this\"")))
        << result.errors.toStdString();
}

// A widget that never becomes clickable ends the step after the find limit, naming the step and
// why; the run does not hang on it.
TEST_F(TourRunTest, AClickOnAWidgetThatStaysDisabledFailsAfterItsLimit) {
    QElapsedTimer clock;
    clock.start();
    const auto result =
        run({QStringLiteral("--steps"),
             QStringLiteral("tab:Tools;scroll:exportProfileButton;click:exportProfileButton;quit")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains(
        QStringLiteral(
            "step 3 \"click:exportProfileButton\": widget \"exportProfileButton\" is disabled within %1 ms")
            .arg(zv::test::scaledMs(5000))))
        << result.errors.toStdString();
    EXPECT_GE(clock.elapsed(), 5000);
}

// Closing the window while a local camera, or a Bralix camera, streams leaves nothing behind: the tour
// reads the simulated SDK and the RTSP workers after the close and would end with 1 otherwise.
TEST_F(TourRunTest, ClosingWhileACameraStreamsLeavesNoCameraHandleOrRtspWorker) {
    const char* streaming[] = {
        "select:/dev/video0;until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
        "until:fpsDisplayText=FPS: ",
        "select:127.0.0.2;until:camera-preview-play-stop=Play;click:camera-preview-play-stop;"
        "until:bralix-rtsp-playing",
    };
    for (const char* steps : streaming) {
        SCOPED_TRACE(steps);
        const auto result =
            run({QStringLiteral("--steps"), QStringLiteral("tab:Settings;") + QString::fromUtf8(steps)});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains(
            QStringLiteral("after the close: 0 open and 0 streaming camera handle(s), 0 RTSP worker(s)")))
            << result.output.toStdString();
        // The Bralix camera is told to stop its stream.
        EXPECT_EQ(
            appLog().contains(QStringLiteral("Stopping the network camera's preview stream for the exit")),
            QString::fromUtf8(steps).contains(QStringLiteral("127.0.0.2")));
    }
}

// Wheel notches over a panel's header reach the column that scrolls it, as a mouse's do: the "Default"
// button below the fold can be clicked only after them.
TEST_F(TourRunTest, WheelNotchesOverAWidgetScrollTheAreaThatHoldsIt) {
    const QString before =
        QStringLiteral("tab:Settings;select:/dev/video0;until:enabled_property_section;wait:500;");
    const auto unscrolled =
        run({QStringLiteral("--steps"), before + QStringLiteral("click:property_controls_default")});
    EXPECT_EQ(unscrolled.exitCode, 1);
    EXPECT_TRUE(unscrolled.errors.contains(QStringLiteral("\"property_controls_default\" is out of view")))
        << unscrolled.errors.toStdString();

    const auto scrolled = run({QStringLiteral("--steps"),
                               before + QStringLiteral("wheel:workspace-panel-header:ospProfile=-8;wait:500;"
                                                       "click:property_controls_default")});
    EXPECT_EQ(scrolled.exitCode, 0) << scrolled.errors.toStdString();
}

TEST_F(TourRunTest, WrongArgumentsStopBeforeTheWindowOpens) {
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{QStringLiteral("--steps"), QStringLiteral("tab:Tools;wait:soon")}, "step 2 \"wait:soon\""},
        {{QStringLiteral("--scene"), QStringLiteral("nowhere")}, "no scene named \"nowhere\""},
        {{QStringLiteral("--steps"), QStringLiteral("shot:a")}, "needs --shots"},
        {{}, "give either --steps or --scene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.message))) << result.errors.toStdString();
        EXPECT_FALSE(QDir(home_.path()).exists(QStringLiteral(".local"))) << "the application started";
    }
    // So is a time scale that is no positive number.
    extraEnv_.insert(QStringLiteral("ZV_TEST_TIME_SCALE"), QStringLiteral("-1"));
    const auto refused = run({QStringLiteral("--steps"), QStringLiteral("tab:Tools")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("ZV_TEST_TIME_SCALE must be a positive number")))
        << refused.errors.toStdString();
    EXPECT_FALSE(QDir(home_.path()).exists(QStringLiteral(".local"))) << "the application started";
}

const QString kNothingLeft =
    QStringLiteral("after the close: 0 open and 0 streaming camera handle(s), 0 RTSP worker(s)");
// The program's log line when the user's close asks first because a firmware image is being written.
const QString kAskedBeforeClose = QStringLiteral("Asking before the close: a firmware update is writing");

// A termination signal, as a service manager sends it, closes the program through its own handler;
// the tour plays nothing after it (the click would fail) and checks what the close left.
TEST_F(TourRunTest, ASignalStepEndsTheRunThroughTheProgramsOwnClosePath) {
    const auto result =
        run({QStringLiteral("--steps"), QStringLiteral("tab:Settings;signal:TERM;click:no-such-widget")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("2 steps ran"))) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    EXPECT_FALSE(result.errors.contains(QStringLiteral("no-such-widget"))) << result.errors.toStdString();
    EXPECT_TRUE(appLog().contains(QStringLiteral("SIGTERM received; closing")));
}

// A signal from outside during a long wait ends the wait and the run at once; the rest is not played.
TEST_F(TourRunTest, ATerminationSignalFromOutsideStopsTheRun) {
    QProcess process;
    start(process,
          {QStringLiteral("--steps"), QStringLiteral("tab:Settings;wait:60000;click:no-such-widget")});
    ASSERT_TRUE(process.waitForStarted(zv::test::scaledMs(10000)));
    // The log shows the wait began (it is written every two seconds).
    ASSERT_TRUE(zv::test::waitUntil(
        [&] { return appLog().contains(QStringLiteral("Tour step 2: wait:60000")); }, 30000));
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(zv::test::scaledMs(30000))) << "the wait went on";
    const TourRun result = finish(process);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        result.errors.contains(QStringLiteral("a termination signal closed the program during step 2 "
                                              "\"wait:60000\"; the steps after it were not played")))
        << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains(QStringLiteral("no-such-widget"))) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
}

// A step that fails under an open dialog: the dialog covers the close button, so the tour closes
// the dialogs first and the window's close path runs (and is checked), instead of reporting as
// "left after the close" what no close ever reached.
TEST_F(TourRunTest, AFailureUnderAnOpenDialogStillEndsThroughTheClosePath) {
    const auto result = run({QStringLiteral("--steps"),
                             QStringLiteral("tab:Tools;select:/dev/video0;click:firmwareRowUpdateButton_uvc;"
                                            "until:firmwareVersionList;click:no-such-widget")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains(QStringLiteral("no widget named \"no-such-widget\"")))
        << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains(QStringLiteral("left after the close")))
        << result.errors.toStdString();
    EXPECT_FALSE(result.errors.contains(QStringLiteral("closing after the last step")))
        << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
}

// A flash the program's end cut: said once, in app.log and on standard error, with the camera and the
// progress it reached; nothing after the cut is logged as an error.
void expectFlashCutLogged(const QString& log, const QString& standardError) {
    static const QRegularExpression cut(
        QStringLiteral("UVC firmware update cut while flashing at \\d+%: HZC-AR0234-C \\(/dev/video0\\)"));
    EXPECT_EQ(log.count(cut), 1) << log.toStdString();
    EXPECT_EQ(standardError.count(cut), 1) << standardError.toStdString();
    EXPECT_FALSE(log.mid(log.indexOf(cut)).contains(QStringLiteral("| ERROR |"))) << log.toStdString();
}

// Stopped as a service manager stops it three seconds into a UVC flash: the exit clean-up ends the
// flash and releases the camera, and the simulated SDK holds no open camera afterwards.
TEST_F(TourRunTest, ATerminationSignalDuringAFlashReleasesTheCamera) {
    const auto result = run(
        {QStringLiteral("--steps"),
         QStringLiteral("tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
                        "click:firmwareRowUpdateButton_uvc;pick:firmwareVersionList=2.2.0;"
                        "until:firmwareReleaseNotes=Faster start;click:firmwareUpdateToVersionButton;"
                        "click:firmwareUpdateConfirmButton;until:firmwareUpdateTitle=Updating UVC Firmware;"
                        "wait:3000;signal:TERM")},
        QStringLiteral(
            R"({"faults": {"upgradeUSBFirmwareWithProgramMode": {"completionDelayMs": 600000}}})"));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QString log = appLog();
    EXPECT_TRUE(log.contains(QStringLiteral("App cleanup completed successfully")));
    EXPECT_FALSE(log.contains(kAskedBeforeClose)) << "nobody is there to answer a signal";
    expectFlashCutLogged(log, result.errors);
}

// The window system's close in the middle of the same flash asks first (the update's dialog covers
// the title bar); the tour answers "Close anyway", and the exit then releases the camera as a signal's
// does.
TEST_F(TourRunTest, ACloseDuringAFlashAsksAndCloseAnywayReleasesTheCamera) {
    const auto result =
        run({QStringLiteral("--steps"),
             QStringLiteral(
                 "tab:Tools;select:/dev/video0;until:firmwareRowVersion_uvc=2.1.4;"
                 "click:firmwareRowUpdateButton_uvc;pick:firmwareVersionList=2.2.0;"
                 "until:firmwareReleaseNotes=Faster start;click:firmwareUpdateToVersionButton;"
                 "click:firmwareUpdateConfirmButton;until:firmwareUpdateTitle=Updating UVC Firmware;quit")},
            QStringLiteral(
                R"({"faults": {"upgradeUSBFirmwareWithProgramMode": {"completionDelayMs": 600000}}})"));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QString log = appLog();
    EXPECT_TRUE(log.contains(kAskedBeforeClose)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("the user chose to close anyway")));
    expectFlashCutLogged(log, result.errors);
}

// The batch update in the Labs tab ended by the title bar's close or by SIGTERM: the exit clean-up
// leaves the batch, so no camera stays open and no private download folder stays. Whether a clean-up
// ran out of its time limit is left alone: on a busy machine a sound one may.
class TourBatchExitTest : public TourRunTest {
protected:
    // asked: whether the close asked first (the title bar's close while an image is being written).
    void expectNothingLeft(const QString& scene, const QString& scenario = {}, bool asked = false) {
        SCOPED_TRACE(scene.toStdString());
        const auto result =
            run({QStringLiteral("--scene"), scene, QStringLiteral("--shots"), shots_.path()}, scenario);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
        EXPECT_TRUE(
            result.output.contains(QStringLiteral("after the close: 0 private firmware download folder(s)")))
            << result.output.toStdString();
        const QString log = appLog();
        EXPECT_TRUE(log.contains(QStringLiteral("Interrupting the multi-firmware batch for the exit")))
            << "the batch was under way";
        EXPECT_EQ(log.contains(kAskedBeforeClose), asked);
        // The camera's update says where it was cut; the batch's task is no failure.
        EXPECT_TRUE(log.contains(QStringLiteral("UVC firmware update cut while "))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Multi-firmware task cut by the program's close")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Multi-firmware task failed"))) << log.toStdString();
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
    }
};

TEST_F(TourBatchExitTest, ACloseOrSigtermWhileTheBatchDownloadsLeavesNothing) {
    expectNothingLeft(QStringLiteral("multi-firmware-close-download"));
    expectNothingLeft(QStringLiteral("multi-firmware-sigterm-download"));
}

// The camera's flash stops sending progress at 45 % and never ends, as a camera the SDK keeps busy.
// The title bar's close asks first (the tour answers "Close anyway"); the signal does not.
TEST_F(TourBatchExitTest, ACloseOrSigtermWhileTheBatchFlashesLeavesNothing) {
    const QString stalled =
        QStringLiteral(R"({"faults": {"upgradeUSBFirmwareWithProgramMode": {"stallAtProgress": 45}}})");
    expectNothingLeft(QStringLiteral("multi-firmware-close-flash"), stalled, true);
    expectNothingLeft(QStringLiteral("multi-firmware-sigterm-flash"), stalled);
}

// Peers whose answers' headers never end: the Bralix start fails at once (its reason in the log), the
// RTSP picture and the firmware list name the header's bound in the window, and asked again, the
// same peers answer. Each scene waits for those texts, so a run that ends cleanly saw them.
TEST_F(TourRunTest, PeersWhoseAnswersHeadersNeverEndAreCutAndTheWindowGoesOn) {
    for (const char* scene : {"bralix-endless-header", "firmware-endless-header"}) {
        SCOPED_TRACE(scene);
        const auto result = run({QStringLiteral("--scene"), QString::fromLatin1(scene),
                                 QStringLiteral("--shots"), shots_.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
        if (QLatin1String(scene) == QLatin1String("bralix-endless-header")) {
            EXPECT_TRUE(appLog().contains(QRegularExpression(
                QStringLiteral("ERROR: HttpException \\[header too large\\]: The answer's header from "
                               "http://127\\.0\\.0\\.3:\\d+/stream/start is larger than 64 KiB"))))
                << appLog().toStdString();
        }
    }
}

// The single-camera update ended by the title bar's close or by SIGTERM while its image downloads: the
// exit clean-up ends the download and leaves no private download folder behind.
TEST_F(TourRunTest, ACloseOrSigtermWhileAnUpdateDownloadsLeavesNoDownloadFolder) {
    for (const char* scene : {"firmware-update-close-download", "firmware-update-sigterm-download"}) {
        SCOPED_TRACE(scene);
        const auto result = run({QStringLiteral("--scene"), QString::fromLatin1(scene),
                                 QStringLiteral("--shots"), shots_.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
        EXPECT_TRUE(
            result.output.contains(QStringLiteral("after the close: 0 private firmware download folder(s)")))
            << result.output.toStdString();
        const QString log = appLog();
        EXPECT_TRUE(log.contains(QStringLiteral("Resolving UVC firmware file")))
            << "the update was under way";
        // Said once as cut, with the camera and how far the download got, and not as a failure.
        static const QRegularExpression cut(QStringLiteral(
            "UVC firmware update cut while downloading the image at \\d+%: HZC-AR0234-C \\(/dev/video0\\)"));
        EXPECT_EQ(log.count(cut), 1) << log.toStdString();
        EXPECT_EQ(result.errors.count(cut), 1) << result.errors.toStdString();
        const qsizetype end =
            log.indexOf(QRegularExpression(QStringLiteral("Tour step \\d+: (quit|signal:TERM)")));
        ASSERT_GT(end, 0) << log.toStdString();
        EXPECT_FALSE(log.mid(end).contains(QStringLiteral("| ERROR |"))) << log.mid(end).toStdString();
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
    }
}

// "Keep updating" keeps the window while the batch's flash runs on to its end; the close after it asks
// nothing.
TEST_F(TourBatchExitTest, KeepUpdatingLetsTheBatchFlashEnd) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("multi-firmware-close-asks"),
                             QStringLiteral("--shots"), shots_.path()},
                            QStringLiteral(R"({"faults": {"upgradeUSBFirmwareWithProgramMode": )"
                                           R"({"completionDelayMs": 6000}}})"));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(kAskedBeforeClose), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Close cancelled: the firmware update goes on")));
    EXPECT_FALSE(log.contains(QStringLiteral("Interrupting the multi-firmware batch for the exit")))
        << "the batch had ended before the close";
}

// The title bar's close pressed while the batch writes two cameras, one for longer: the question
// names both, then only the one still written (the scene waits for each), and once that write ends it
// goes by itself and the close goes on without an answer.
TEST_F(TourBatchExitTest, AnOpenQuestionFollowsTheWritesAndTheCloseGoesOnWhenTheyEnd) {
    QFile rig(QStringLiteral(ZV_TWO_UVC_FLASHES_SCENARIO));
    ASSERT_TRUE(rig.open(QIODevice::ReadOnly));
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("multi-firmware-close-writes-end"),
                             QStringLiteral("--shots"), shots_.path()},
                            QString::fromUtf8(rig.readAll()));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(kAskedBeforeClose), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Closing: the firmware writes ended while the close asked")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("the user chose to close anyway")));
    for (const char* shot : {"multi-firmware-close-two-writes", "multi-firmware-close-one-write-left"}) {
        EXPECT_TRUE(QFile::exists(QDir(shots_.path()).filePath(QString::fromLatin1(shot) + ".png"))) << shot;
    }
}

// The grid's layout changed while a local camera and both Bralix cameras stream: every moved slot
// streams on under its new index without a press (the scene waits for each slot's stream controls),
// and the close leaves no camera open.
TEST_F(TourRunTest, ALayoutChangeKeepsEveryStreamingSlotStreaming) {
    QFile rig(QStringLiteral(ZV_SIMULATION_GRID_SCENARIO));
    ASSERT_TRUE(rig.open(QIODevice::ReadOnly));
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("simulation-layout-change"),
                             QStringLiteral("--shots"), shots_.path()},
                            QString::fromUtf8(rig.readAll()));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    // Up to the close: the close stops every slot at once, and a network slot's picture being opened
    // again as the grid redraws for the first stops may meet its camera already stopped.
    const QString log = appLog();
    const qsizetype quit = log.indexOf(QRegularExpression(QStringLiteral("Tour step \\d+: quit")));
    ASSERT_GT(quit, 0) << log.toStdString();
    EXPECT_FALSE(log.left(quit).contains(QStringLiteral("Failed to start"))) << log.toStdString();
}

// Both network cameras held in the 2 x 2 layout for a minute: once both pictures play, neither starts
// again, whatever their frame-rate badges show meanwhile. Each start of a picture reserves the slot's
// texture, which the texture registry logs: restarts are counted, not timed.
TEST_F(TourRunTest, NetworkCamerasHeldInTheTwoByTwoLayoutNeverRestartTheirPictures) {
    QFile rig(QStringLiteral(ZV_SIMULATION_GRID_SCENARIO));
    ASSERT_TRUE(rig.open(QIODevice::ReadOnly));
    QProcess process;
    start(process,
          {QStringLiteral("--scene"), QStringLiteral("simulation-2x2-hold"), QStringLiteral("--shots"),
           shots_.path()},
          QString::fromUtf8(rig.readAll()));
    const auto result = finish(process, 300000);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();

    const QString log = appLog();
    const qsizetype layout = log.indexOf(
        QRegularExpression(QStringLiteral("Tour step \\d+: click:simulationLayoutButton_simulation4")));
    const qsizetype held =
        log.indexOf(QRegularExpression(QStringLiteral("Tour step \\d+: shot:simulation-2x2-hold-start")));
    const qsizetype quit = log.indexOf(QRegularExpression(QStringLiteral("Tour step \\d+: quit")));
    ASSERT_GT(layout, 0) << log.toStdString();
    ASSERT_GT(held, layout) << log.toStdString();
    ASSERT_GT(quit, held) << log.toStdString();
    for (const char* key : {"simulation-bralix-rtsp-0", "simulation-bralix-rtsp-1"}) {
        EXPECT_TRUE(log.left(layout).contains(QStringLiteral("Created video texture for ") + key)) << key;
        // The layout change's restart came before the hold: the scene waited for it, not for a time.
        EXPECT_TRUE(log.mid(layout, held - layout).contains(QStringLiteral("texture for ") + key)) << key;
    }
    const QStringList hold = log.mid(held, quit - held).split(QLatin1Char('\n'));
    const QStringList restarts =
        hold.filter(QRegularExpression(QStringLiteral("texture for simulation-bralix-rtsp-")));
    EXPECT_TRUE(restarts.isEmpty()) << restarts.size() << " restarts:\n" << restarts.join('\n').toStdString();
    EXPECT_FALSE(log.left(quit).contains(QStringLiteral("Failed to start"))) << log.toStdString();
}

// The window closed while the preview's picture waits on a silent RTSP server: the close ends the open,
// and no RTSP worker is left (the tour reads them after the close and ends with 1 otherwise). The
// open was stopped, not failed: nothing after the quit is logged as an error.
TEST_F(TourRunTest, ClosingWhileAPictureWaitsOnASilentCameraLeavesNoRtspWorker) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("bralix-close-while-opening"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QString log = appLog();
    const qsizetype quit = log.indexOf(QRegularExpression(QStringLiteral("Tour step \\d+: quit")));
    ASSERT_GT(quit, 0) << log.toStdString();
    EXPECT_FALSE(log.mid(quit).contains(QStringLiteral("| ERROR |"))) << log.mid(quit).toStdString();
}

// The batch's bridge reset after the sensor flash fails: the scene waits for the row to give the
// reason and the way out, and the close leaves nothing open.
TEST_F(TourRunTest, ABatchWhoseBridgeResetFailsGivesTheWayOutInItsRow) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("multi-firmware-reset-failed"),
                             QStringLiteral("--shots"), shots_.path()},
                            QStringLiteral(R"({"faults": {"resetUVC": {"result": -5}}})"));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
}

// The link-margin tool in the Labs tab ended by the title bar's close or by SIGTERM while the first
// camera's test is under way (its SDK run stops at 40 % and never ends): the exit clean-up leaves the
// run and closes every camera the tool opened.
TEST_F(TourRunTest, ACloseOrSigtermDuringAGmslRunLeavesNoCameraOpen) {
    const QString rig = QStringLiteral(R"({"timing": {"openMs": 50, "marginRunMs": 400},
        "faults": {"runGmslMarginAlgo": {"stallAtProgress": 40}},
        "cameras": [
          {"name": "GM2-AR0233-C", "devicePath": "/dev/video0", "interface": "MIPI_CSI2", "gmsl": true,
           "formats": [{"width": 1920, "height": 1080, "framerate": 30, "format": "UYVY"}]},
          {"name": "GM2-AR0820-C", "devicePath": "/dev/video2", "interface": "MIPI_CSI2", "gmsl": true,
           "formats": [{"width": 3840, "height": 2160, "framerate": 15, "format": "UYVY"}]},
          {"name": "GM2-OX03C10-C", "devicePath": "/dev/video4", "interface": "MIPI_CSI2", "gmsl": true,
           "formats": [{"width": 1920, "height": 1280, "framerate": 30, "format": "UYVY"}]}]})");
    for (const char* scene : {"gmsl-close-run", "gmsl-sigterm-run"}) {
        SCOPED_TRACE(scene);
        const auto result = run(
            {QStringLiteral("--scene"), QString::fromLatin1(scene), QStringLiteral("--shots"), shots_.path()},
            rig);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
        const QString log = appLog();
        EXPECT_TRUE(log.contains(QStringLiteral("Interrupting the GMSL link margin run for the exit")))
            << "the run was under way";
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
    }
}

// A sensor update whose bridge reset fails, in the real window: the scene waits for the dialog's
// "Firmware written, reset failed" (a "Congrats!" would never satisfy it) and OK lets the camera go.
TEST_F(TourRunTest, ASensorUpdateWhoseBridgeResetFailsSaysSoInTheDialog) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("firmware-update-reset-failed"),
                             QStringLiteral("--shots"), shots_.path()},
                            QStringLiteral(R"({"faults": {"resetUVC": {"result": -5}}})"));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    EXPECT_TRUE(
        appLog().contains(QStringLiteral("Sensor firmware written, but the UVC reset after it failed")));
}

// Stopped while the start-up "Camera Selection" dialog shows: the dialog's route is closed and its
// wait ended at the exit (under the sanitizers nothing of it may leak).
TEST_F(TourRunTest, ATerminationSignalWhileTheStartupCameraDialogShowsEndsCleanly) {
    const auto result = run({QStringLiteral("--startup-camera-dialog"), QStringLiteral("--steps"),
                             QStringLiteral("until:camera-selection-grid;signal:TERM")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
}

// A home whose log and settings folders cannot be made (plain files stand where they would go): the
// program runs on and a warning snack bar names both files.
TEST_F(TourRunTest, UnwritableLogAndSettingsFilesAreShownInAWarning) {
    for (const char* plain : {".local", ".config"}) {
        QFile file(QDir(home_.path()).filePath(QString::fromLatin1(plain)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString logFile =
        QDir(home_.path()).filePath(QStringLiteral(".local/share/ZantriViewer/linux/logs/app.log"));
    const QString settingsFile =
        QDir(home_.path()).filePath(QStringLiteral(".config/ZantriViewer/ZantriViewer.ini"));
    const auto result =
        run({QStringLiteral("--steps"),
             QStringLiteral(
                 "until:snackbar-text=Cannot write the log file %1;until:snackbar-text=Cannot save the "
                 "settings to %2;quit")
                 .arg(logFile, settingsFile)});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
}

// A settings file that is a FIFO (any read would block for good) or past the size bound: the window
// comes up with the defaults within the run's limit, a warning and the log say why, and the file is
// left as it was.
TEST_F(TourRunTest, ASettingsFifoOrOversizedFileStartsWithTheDefaults) {
    const QString folder = QDir(home_.path()).filePath(QStringLiteral(".config/ZantriViewer"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settingsFile = folder + QStringLiteral("/ZantriViewer.ini");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"fifo", "it is a named pipe (FIFO), not a regular file"},
                 {"oversized", "it is 20.0 MiB, larger than the 16 MiB a settings file may be"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsFile);
        if (QLatin1String(c.name) == QLatin1String("fifo")) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(settingsFile).constData(), 0600), 0);
        } else {
            QFile file(settingsFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_GT(file.write("[General]\nselected_theme=Dream Purple\n"), 0);
            ASSERT_TRUE(file.resize(qint64(20) * 1024 * 1024));
        }
        const QFileInfo before(settingsFile);
        const auto result =
            run({QStringLiteral("--steps"),
                 QStringLiteral("until:snackbar-text=Settings file %1 not read: %2;tab:Settings;quit")
                     .arg(settingsFile, QString::fromLatin1(c.reason))});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(
            appLog().contains(QStringLiteral("WARN")) &&
            appLog().contains(QStringLiteral("Settings file not read: ") + QString::fromLatin1(c.reason)))
            << appLog().toStdString();
        const QFileInfo after(settingsFile);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified()) << "never written";
        EXPECT_EQ(after.isFile(), before.isFile());
    }
}

// The program's own files put there as named pipes or a folder before the start (the log, the
// profiles, two leftover download folders' owner locks), and files the user picked swapped for pipes
// or a link loop before they are used: nothing holds up the window, each is refused saying what it is,
// the leftover download folders are gone and the program's own pipes are left where they were.
TEST_F(TourRunTest, FilesThatAreNoRegularFilesNeverHoldUpTheWindow) {
    const QString data = QDir(home_.path()).filePath(QStringLiteral(".local/share/ZantriViewer/linux"));
    for (const char* scene : {"own-files-not-regular", "picked-files-swapped"}) {
        SCOPED_TRACE(scene);
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
        const auto result = run({QStringLiteral("--scene"), QString::fromLatin1(scene),
                                 QStringLiteral("--shots"), shots_.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(
            result.output.contains(QStringLiteral("after the close: 0 private firmware download folder(s)")))
            << result.output.toStdString();
        if (QLatin1String(scene) == QLatin1String("own-files-not-regular")) {
            for (const char* pipe : {"logs/app.log", "profiles.json"}) {
                struct stat info {};
                const QByteArray path = QFile::encodeName(QDir(data).filePath(QString::fromLatin1(pipe)));
                EXPECT_TRUE(::lstat(path.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
                    << pipe << " is left as it is";
            }
        }
    }
}

// An exported log says which program wrote it: the run's first entries name the application's
// version and the camera SDK's, without About ever being opened.
TEST_F(TourRunTest, TheVersionsAreAtTheTopOfTheRunsLog) {
    const auto result = run({QStringLiteral("--steps"), QStringLiteral("wait:200;quit")});
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const QStringList lines = appLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("| Logging configuration:"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(
        QRegularExpression(QStringLiteral("\\| Application version: ([0-9.]+) \\| appVersion=\\1$"))))
        << lines[1].toStdString();
    int sdkLine = -1;
    int firstStep = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (sdkLine < 0 && lines[i].contains(QStringLiteral("| Camera SDK version: ZantriSDK"))) sdkLine = i;
        if (firstStep < 0 && lines[i].contains(QStringLiteral("Tour step 1:"))) firstStep = i;
    }
    ASSERT_GE(sdkLine, 0) << appLog().toStdString();
    EXPECT_LT(sdkLine, firstStep) << "the SDK's answer comes with the start, before anything the user does";
    EXPECT_FALSE(appLog().contains(QStringLiteral("Regular version check"))) << "About was not opened";
}

// A profile file made for other ranges, imported and activated: the scene waits for the amber warning
// in the window; the log names the profile, the camera and each value the camera did not take, once.
TEST_F(TourRunTest, AProfileForOtherRangesWarnsInTheWindowAndOnceInTheLog) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("profile-other-ranges"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("Profile \"Other ranges\" activated on ")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Profile \"Other ranges\" activated on HZC-AR0234-C, but the camera did not take every value: "
        "Brightness: 500 asked, 0 held (range -10 to 10); Contrast: -300 asked, 0 held (range -10 to 10); "
        "Saturation: 100000 asked, 16 held (range 0-60)")));
}

// Recordings that go wrong say so, in the window and once in the log: Record pressed at once after
// Play records (the rate is not known yet), a slow encoder's missing frames are named beside the
// saved file, and a recording whose folder was deleted is reported lost, not saved.
TEST_F(TourRunTest, RecordingsThatGoWrongSaySoInTheWindowAndOnceInTheLog) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("recording-faults"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("recording plays: "))) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QString log = appLog();
    EXPECT_FALSE(log.contains(QStringLiteral("Invalid video framerate"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Video recording started: ")), 2);
    EXPECT_EQ(log.count(QStringLiteral("Video recording saved without some of its frames")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Video recording was lost")), 1);
}

// A snapshot whose folder is deleted between its writing and its report is reported lost in red, once
// in the log and never as captured; the next one makes the folder again and is saved.
TEST_F(TourRunTest, ASnapshotWhoseFolderWentWhileItWasSavedIsReportedLost) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("snapshot-lost"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("deleted the snapshot's folder")))
        << result.output.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("snapshot opens: "))) << result.output.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("Snapshot was lost")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Snapshot captured successfully: ")), 1) << "the second one only";
}

// A sensor update that succeeds: OK closes the version list with the update dialog, and the panel
// asks for the restarted camera, which shows its new version once selected again.
TEST_F(TourRunTest, ASensorUpdateThatSucceedsClosesTheVersionListWithItsDialog) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("firmware-update-sensor"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
}

// The window's close while a slow encoder records: the close does not wait on the encoder, the camera
// is released and the file is finished: it plays, and its index is written.
TEST_F(TourRunTest, ACloseWhileASlowEncoderRecordsReleasesTheCameraAndFinishesTheFile) {
    const auto result =
        run({QStringLiteral("--steps"),
             QStringLiteral("tab:Tools;select:/dev/video0;until:camera-preview-play-stop=Play;"
                            "recording:slow-encoder=150;click:camera-preview-play-stop;"
                            "usable:recording-button;click:recording-button;"
                            "until:recording-timer=REC 00:00:0;wait:3000;quit")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QFileInfoList files = QDir(QDir(home_.path()).filePath(QStringLiteral("Pictures")))
                                    .entryInfoList({QStringLiteral("video_*.avi")});
    ASSERT_EQ(files.size(), 1);
    zv::tour::VideoFacts facts;
    EXPECT_EQ(zv::tour::checkVideoPlays(files[0].filePath(), 1, &facts), QString());
    EXPECT_GT(facts.seconds, 0) << "the file says how long it plays";
    // Finished, not cut off: the index comes last, when the file is closed.
    QFile file(files[0].filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("idx1"));
}

// A custom image swapped for a named pipe before its update starts is refused naming what it is; one
// swapped after it was checked, at the update's stream stop, is flashed as it was checked: the camera
// shows the image's version afterwards (the scene waits for it), the log has the refusal once and the
// finished update once, and no private copy is left.
TEST_F(TourRunTest, ACustomImageSwappedForAPipeIsRefusedBeforeItsUpdateAndFlashedAsCheckedAfter) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("firmware-custom-image-swapped"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(
        result.output.contains(QStringLiteral("tour-uvc.img swapped for a named pipe before the flash")))
        << result.output.toStdString();
    EXPECT_TRUE(
        result.output.contains(QStringLiteral("after the close: 0 private firmware download folder(s)")))
        << result.output.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("tour-uvc.img: it is a named pipe (FIFO), not a regular file")), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("UVC firmware update completed")), 1);
}

// The picked image cut short on disk while the update copies it: the update fails before the flash
// naming the change, the camera keeps its version (the scene waits for both), and no copy stays.
TEST_F(TourRunTest, ACustomImageCutShortDuringItsCopyFailsTheUpdateBeforeTheFlash) {
    const auto result =
        run({QStringLiteral("--scene"), QStringLiteral("firmware-custom-image-cut-during-copy"),
             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("tour-uvc.img cut short during its copy")))
        << result.output.toStdString();
    EXPECT_TRUE(
        result.output.contains(QStringLiteral("after the close: 0 private firmware download folder(s)")))
        << result.output.toStdString();
    const QString log = appLog();
    EXPECT_EQ(
        log.count(QStringLiteral("it changed on disk while it was copied (50 bytes were checked, 25 are "
                                 "there now); nothing was written to the camera.")),
        1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Starting UVC firmware upgrade stream")));
}

// A picked image's copy that hangs, as on media that stopped answering, ended by the window's close
// (with its dialog) or by SIGTERM (with the program): the program ends without waiting for the copy,
// says where the update was cut, and leaves no private copy.
TEST_F(TourRunTest, AHangingCopyEndsWithItsDialogAndWithTheProgram) {
    for (const char* scene :
         {"firmware-custom-image-close-during-copy", "firmware-custom-image-sigterm-during-copy"}) {
        SCOPED_TRACE(scene);
        const auto result = run({QStringLiteral("--scene"), QString::fromLatin1(scene),
                                 QStringLiteral("--shots"), shots_.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains(QStringLiteral("the copy of tour-uvc.img hangs")))
            << result.output.toStdString();
        EXPECT_TRUE(
            result.output.contains(QStringLiteral("after the close: 0 private firmware download folder(s)")))
            << result.output.toStdString();
        const QString log = appLog();
        EXPECT_EQ(log.count(QStringLiteral("UVC firmware update cut while copying the image")), 1)
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("| ERROR |"))) << log.toStdString();
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
    }
}

// A recording ended by the window's close or by SIGTERM: its file is finished and plays, app.log says
// once how the recording ended, and nothing after the close is logged as an error (its stop is no
// missing plug-in).
TEST_F(TourRunTest, ARecordingEndedByTheCloseOrASignalIsFinishedAndSaysHowItEnded) {
    for (const char* scene : {"recording-close", "recording-sigterm"}) {
        SCOPED_TRACE(scene);
        const auto result = run({QStringLiteral("--scene"), QString::fromLatin1(scene),
                                 QStringLiteral("--shots"), shots_.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
        const QFileInfoList files = QDir(QDir(home_.path()).filePath(QStringLiteral("Pictures")))
                                        .entryInfoList({QStringLiteral("video_*.avi")});
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(zv::tour::checkVideoPlays(files[0].filePath(), 1), QString());
        const QString log = appLog();
        const qsizetype end =
            log.indexOf(QRegularExpression(QStringLiteral("Tour step \\d+: (quit|signal:TERM)")));
        ASSERT_GT(end, 0) << log.toStdString();
        const QString afterEnd = log.mid(end);
        EXPECT_EQ(afterEnd.count(QStringLiteral("Video recording finished as its stream ended: ") +
                                 files[0].filePath()),
                  1)
            << afterEnd.toStdString();
        EXPECT_FALSE(afterEnd.contains(QStringLiteral("| ERROR |"))) << afterEnd.toStdString();
        EXPECT_FALSE(afterEnd.contains(QStringLiteral("MissingPluginException"))) << afterEnd.toStdString();
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
    }
}

// Snapshots into a media folder that is a file, then a link loop, are said in red and leave one line
// each in the log; a raw snapshot whose file goes as it is saved is reported lost and takes its
// description with it, while the next raw snapshot keeps its own.
TEST_F(TourRunTest, FailedSnapshotsAreLoggedAndALostRawSnapshotLeavesNoDescription) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("snapshot-faults"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(QStringLiteral("deleted the snapshot's file ")))
        << result.output.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("| Snapshot failed\n")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Pictures - Not a directory")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Pictures - Too many levels of symbolic links")), 1);
    EXPECT_EQ(log.count(QStringLiteral("| Snapshot was lost")), 1);
    const QDir pictures(QDir(home_.path()).filePath(QStringLiteral("Pictures")));
    const QStringList raw = pictures.entryList({QStringLiteral("*.raw")}, QDir::Files);
    ASSERT_EQ(raw.size(), 1) << pictures.entryList().join(u',').toStdString();
    EXPECT_EQ(pictures.entryList({QStringLiteral("*.txt")}, QDir::Files),
              QStringList{QFileInfo(raw[0]).completeBaseName() + QStringLiteral(".txt")});
}

// A folder where the firmware cache keeps the HZA camera's TI sensor image: the recondition goes on
// with the built-in sensor image and succeeds (the scene waits for Update Success) instead of flashing
// the NXP image alone; the log names the folder and why it cannot be used, and the folder is left.
TEST_F(TourRunTest, AFolderInTheFirmwareCacheIsNamedAndTheBuiltInSensorImageFlashed) {
    QFile scenario(QStringLiteral(ZV_RECONDITION_FX3_SCENARIO));
    ASSERT_TRUE(scenario.open(QIODevice::ReadOnly));
    const QString bus = QDir(shots_.path()).filePath(QStringLiteral("usb-bus"));
    extraEnv_.insert(QStringLiteral("ZANTRISDK_SIM_USB_BUS_FILE"), bus);
    extraEnv_.insert(QStringLiteral("PLUGWATCH_DEVICES_FILE"), bus);
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("recondition-cache-folder"),
                             QStringLiteral("--shots"), shots_.path()},
                            QString::fromUtf8(scenario.readAll()));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const QString cached =
        QDir(home_.path())
            .filePath(QStringLiteral(".local/share/ZantriViewer/firmware/recondition/sensor/stable/"
                                     "HZA-AR0144-C/TI/HZA-AR0144-C_sensor_2.0.3_TI.bin"));
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("falling back to bundled firmware: Cached firmware ") + cached +
                        QStringLiteral(" cannot be used: it is a folder, not a regular file")),
              1)
        << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Firmware upgrade (sensor_upgrade) started with HZA-AR0144_2.0.0.bin")));
    EXPECT_FALSE(log.contains(QStringLiteral("MCU mismatch")));
    EXPECT_TRUE(QFileInfo(cached).isDir()) << "left as it is";
}

// Profiles whose values the camera cannot hold, activated through the window: Pan between the USB
// camera's steps, a UVC-mode profile on the MIPI camera that has no UVC controls. Each warns in the
// window (the scene waits for its line) and once in the log, naming what the camera could not take.
TEST_F(TourRunTest, ProfileValuesTheCameraCannotHoldAreNamedInTheWindowAndOnceInTheLog) {
    for (const char* scene : {"profile-between-steps", "profile-uvc-on-mipi"}) {
        const auto result = run({QStringLiteral("--scene"), QString::fromLatin1(scene),
                                 QStringLiteral("--shots"), shots_.path()});
        EXPECT_EQ(result.exitCode, 0) << scene << ": " << result.errors.toStdString();
    }
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("activated on HZC-AR0234-C, but the camera did not take every value: "
                                       "Pan: 3599 asked, 0 held (step 3600)\n")),
              1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral(
                  "Profile \"UVC on MIPI\" activated on AP1302-AR0830-C, but the camera did "
                  "not take every value: Brightness: 0 asked, the camera has no such control; ")),
              1)
        << log.toStdString();
}

// A grid slot's profile for a camera without image controls: the amber snack bar names the slot and
// each value (the scene waits for it), and the log has one warning line beside the activation's.
TEST_F(TourRunTest, AGridSlotsProfileForACameraWithoutControlsWarnsInTheWindowAndOnceInTheLog) {
    QFile rig(QStringLiteral(ZV_SIMULATION_GRID_SCENARIO));
    ASSERT_TRUE(rig.open(QIODevice::ReadOnly));
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("simulation-profile-no-controls"),
                             QStringLiteral("--shots"), shots_.path()},
                            QString::fromUtf8(rig.readAll()));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(kNothingLeft)) << result.output.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("Activated profile \"GridFar\" on HZA-AR0144-C-52716")), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral(
                  "Profile \"GridFar\" activated on HZA-AR0144-C-52716, but the camera did not "
                  "take every value: ")),
              1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("; Saturation: 100000 asked, the camera has no such control; ")));
}

// A network camera's profile in UVC mode, a mode the camera lacks (its on-sensor profile, Pan 7200
// and Tilt 3600), through each road of the window: the on-sensor activation, its copy to a local
// profile activated from the Settings tab, that profile's Copy to OSP, and a grid slot. Each warns in
// the window (the scenes wait for their lines) and once in the log.
TEST_F(TourRunTest, ANetworkCamerasProfileInAModeItLacksIsNamedOnEveryRoadAndOnceInTheLog) {
    for (const char* scene : {"profile-uvc-on-network", "simulation-profile-on-network"}) {
        const auto result = run({QStringLiteral("--scene"), QString::fromLatin1(scene),
                                 QStringLiteral("--shots"), shots_.path()});
        EXPECT_EQ(result.exitCode, 0) << scene << ": " << result.errors.toStdString();
    }
    const QString log = appLog();
    const QString untaken = QStringLiteral(
        " activated on Bralix Sim 1 (127.0.0.2), but the camera did not take every value: Brightness: 0 "
        "asked, the camera has no such control; ");
    // The on-sensor activation and the grid slot; the Settings tab's activation and Copy to OSP.
    EXPECT_EQ(log.count(QStringLiteral("Profile \"UVC on network\"") + untaken), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Profile \"OSPProfile\"") + untaken), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("; Pan: 7200 asked, the camera has no such control; Tilt: 3600 asked, "
                                       "the camera has no such control; ")),
              4);
}

// Pan typed between two of the USB camera's steps: the scene waits for the reason under the field; the
// refusal is logged once, with what the camera holds, and the profile saved next holds that value.
TEST_F(TourRunTest, ARefusedValueIsToldBesideItsFieldLoggedOnceAndSavedAsTheCameraHoldsIt) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("controls-step-refused"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QStringList refusal;
    for (const QString& line : appLog().split(u'\n')) {
        if (line.contains(QStringLiteral("3599")) && !line.contains(QStringLiteral("Tour step")))
            refusal << line;
    }
    ASSERT_EQ(refusal.size(), 1) << refusal.join(u'\n').toStdString();
    EXPECT_TRUE(refusal[0].endsWith(
        QStringLiteral("Failed to set pan to 3599: Value 3599 does not align with step size 3600 for "
                       "property pan; the camera holds 0")))
        << refusal[0].toStdString();
    QFile store(QDir(home_.path()).filePath(QStringLiteral(".local/share/ZantriViewer/linux/profiles.json")));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QJsonObject profile = QJsonDocument::fromJson(store.readAll())
                                    .object()
                                    .value(QStringLiteral("HZC-AR0234-C"))
                                    .toObject()
                                    .value(QStringLiteral("profiles"))
                                    .toArray()
                                    .at(0)
                                    .toObject();
    EXPECT_EQ(profile.value(QStringLiteral("UVCProfiles")).toObject().value(QStringLiteral("Pan")).toInt(-1),
              0);
}

// A camera whose every UVC read hangs: the scene waits for the warning that names the first reads as
// run out of time and the rest as not read; the log has it once.
TEST_F(TourRunTest, AReadBackOnACameraThatStoppedAnsweringNamesWhatItDidNotRead) {
    QFile scenario(QStringLiteral(ZV_UVC_READS_HANG_SCENARIO));
    ASSERT_TRUE(scenario.open(QIODevice::ReadOnly));
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("profile-read-back-hangs"),
                             QStringLiteral("--shots"), shots_.path()},
                            QString::fromUtf8(scenario.readAll()));
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QStringList warnings;
    for (const QString& line : appLog().split(u'\n')) {
        if (line.contains(QStringLiteral("Profile \"Pan between steps\" activated on HZC-AR0234-C, but")))
            warnings << line;
    }
    ASSERT_EQ(warnings.size(), 1);
    // The first batch of reads runs out of time: the read-back's own limit ends each, or on a busy
    // machine the plug-in channel's, whichever the event loop takes first.
    EXPECT_EQ(warnings[0].count(QStringLiteral(" asked, the read-back failed: ")), 4)
        << warnings[0].toStdString();
    EXPECT_EQ(warnings[0].count(QStringLiteral(" asked, the read-back failed: Timeout: ")) +
                  warnings[0].count(QStringLiteral("(SDK_CALL_TIMEOUT, ")),
              4)
        << warnings[0].toStdString();
    EXPECT_EQ(warnings[0].count(QStringLiteral(" asked, not read: the camera did not answer")), 7)
        << warnings[0].toStdString();
}

// What the settings read or lock, put there as named pipes or a folder before the start or while
// the window runs: the organisation-wide settings file is never read, and a lock that is no regular
// file leaves a theme change applied but unsaved, told once in the window and once in the log; the
// file and everything put there are left as they were.
TEST_F(TourRunTest, ASettingsLockOrFallbackThatIsNoRegularFileNeverHoldsUpTheWindow) {
    const QString config = QDir(home_.path()).filePath(QStringLiteral(".config"));
    const QString settingsFile = config + QStringLiteral("/ZantriViewer/ZantriViewer.ini");
    const QString lock = settingsFile + QStringLiteral(".lock");
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : mode_t(0);
    };
    const struct {
        const char* name;
        QStringList args;
        QString kind;
    } cases[] = {
        {"named pipe, in the scene",
         {QStringLiteral("--scene"), QStringLiteral("settings-lock-not-regular"), QStringLiteral("--shots"),
          shots_.path()},
         QStringLiteral("a named pipe (FIFO)")},
        {"folder",
         {QStringLiteral("--steps"),
          QStringLiteral("tab:Settings;swap:folder=.config/ZantriViewer/ZantriViewer.ini.lock;"
                         "click:appSettingsButton;until:appSettingsEntry_colorTheme;"
                         "click:appSettingsEntry_colorTheme;until:themeCard_dreamPurple;"
                         "click:themeCard_dreamPurple;click:themeSelectorOkButton;"
                         "until:snackbar-text=Cannot save the settings to %1: its lock file %2 is a folder, "
                         "not a regular file;quit")
              .arg(settingsFile, lock)},
         QStringLiteral("a folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
        const auto result = run(c.args);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        const QString reason = QStringLiteral("its lock file ") + lock + QStringLiteral(" is ") + c.kind +
                               QStringLiteral(", not a regular file");
        EXPECT_EQ(appLog().count(QStringLiteral("Settings not saved: ") + reason), 1)
            << appLog().toStdString();
        QFile saved(settingsFile);
        EXPECT_FALSE(saved.open(QIODevice::ReadOnly) && saved.readAll().contains("Dream Purple"))
            << "not saved";
        EXPECT_EQ(S_ISFIFO(modeOf(lock)), c.kind.contains(QStringLiteral("pipe")))
            << "the lock left as it is";
        EXPECT_EQ(S_ISDIR(modeOf(lock)), c.kind.contains(QStringLiteral("folder")));
        if (c.args.contains(QStringLiteral("--scene"))) {
            EXPECT_TRUE(S_ISFIFO(modeOf(config + QStringLiteral("/ZantriViewer.ini"))))
                << "the scene's organisation-wide file is never read, never written";
        }
    }
}

// An earlier version's stale settings lock, its stale helper and a named pipe one helper deeper: the
// window starts and a theme change is saved, the helpers are never looked at and stay as they were. The
// settings file then turned into a named pipe while the window runs: the next change applies, the run
// says once that it keeps its changes in memory, and the pipe is left as it is.
TEST_F(TourRunTest, AStaleSettingsLockChainEndingInAPipeNeverHoldsUpASave) {
    const QString settingsFile =
        QDir(home_.path()).filePath(QStringLiteral(".config/ZantriViewer/ZantriViewer.ini"));
    const QString lock = settingsFile + QStringLiteral(".lock");
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("settings-stale-lock-chain"),
                             QStringLiteral("--shots"), shots_.path()});
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(result.output.contains(
        QStringLiteral("main_window_tour: settings file line: selected_theme=Dream Purple\n")))
        << result.output.toStdString();
    const QByteArray stale("4194305\nZantriViewer\nold-host\n");
    for (const QString& file : {lock, lock + QStringLiteral(".rmlock")}) {
        QFile left(file);
        EXPECT_TRUE(left.open(QIODevice::ReadOnly) && left.readAll() == stale) << file.toStdString();
    }
    const auto isFifo = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    };
    EXPECT_TRUE(isFifo(lock + QStringLiteral(".rmlock.rmlock")));
    EXPECT_TRUE(isFifo(settingsFile)) << "left as it is";
    const QString log = appLog();
    EXPECT_EQ(
        log.count(QStringLiteral("Settings file not read: it is a named pipe (FIFO), not a regular file; "
                                 "this run keeps its changes in memory")),
        1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Settings not saved"))) << log.toStdString();
}

// A download folder an earlier version left, its owner lock stale and a named pipe at the lock's
// helper: the start never looks at the helper, the folder goes, told once in the log.
TEST_F(TourRunTest, ALeftoverDownloadFolderWhoseLockHelperIsAPipeGoesAtTheStart) {
    const QString folder =
        QDir(home_.path()).filePath(QStringLiteral(".local/share/ZantriViewer/firmware/.update-Left03"));
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("leftover-download-lock-helper"),
                             QStringLiteral("--shots"), shots_.path()});
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
    int told = 0;
    for (const QString& line : appLog().split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("Removed a firmware download folder an earlier run left")) &&
            line.contains(folder))
            ++told;
    }
    EXPECT_EQ(told, 1) << appLog().toStdString();
}

// Links that lead round in a loop at profiles.json and app.log.1, with app.log due for rotation: the
// window starts and names both loops, neither is replaced, and no log goes missing.
TEST_F(TourRunTest, LinkLoopsAtTheProfilesAndARotatedLogAreRefusedAndLeftAsTheyAre) {
    const QString data = QDir(home_.path()).filePath(QStringLiteral(".local/share/ZantriViewer/linux"));
    const QString logs = data + QStringLiteral("/logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    {
        QFile older(logs + QStringLiteral("/app.log.2"));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly) && older.write("older\n") == 6);
    }
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("stored-files-link-loops"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    for (const QString& loop :
         {logs + QStringLiteral("/app.log.1"), data + QStringLiteral("/profiles.json")}) {
        SCOPED_TRACE(loop.toStdString());
        EXPECT_EQ(QFileInfo(loop).symLinkTarget(), loop) << "still a link to itself";
    }
    QFile older(logs + QStringLiteral("/app.log.2"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older\n")) << "nothing moved or lost";
    EXPECT_FALSE(QFileInfo::exists(logs + QStringLiteral("/app.log.3")));
    EXPECT_GT(QFileInfo(logs + QStringLiteral("/app.log")).size(), qint64(10485760)) << "not rotated";
    EXPECT_TRUE(result.output.contains(QStringLiteral("AppLogger: Not rotating the logs, ") + logs +
                                       QStringLiteral("/app.log.1 is left as it is: it is a symbolic-link "
                                                      "loop, not a regular file")))
        << result.output.toStdString();
}

// A saved logo swapped for a named pipe and a named pipe among the logs: the scene finds the logo's
// placeholder and the export naming the pipe; the log says each once, and the pipes stay.
TEST_F(TourRunTest, AStoredLogoOrALogThatIsNoRegularFileIsNamedInTheWindowAndTheLog) {
    const auto result = run({QStringLiteral("--scene"), QStringLiteral("logo-and-logs-not-regular"),
                             QStringLiteral("--shots"), shots_.path()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const QString log = appLog();
    EXPECT_EQ(log.count(QStringLiteral("The logo file is not shown: it is a named pipe (FIFO), not a regular "
                                       "file")),
              1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Left out, as they are no regular files: app.log.2 (a named pipe "
                                       "(FIFO)); they are not in the archive")),
              1);
    for (const char* pipe : {"tour-logo.svg", ".local/share/ZantriViewer/linux/logs/app.log.2"}) {
        struct stat info {};
        EXPECT_TRUE(
            ::lstat(QFile::encodeName(QDir(home_.path()).filePath(QString::fromLatin1(pipe))).constData(),
                    &info) == 0 &&
            S_ISFIFO(info.st_mode))
            << pipe;
    }
}

TEST_F(TourRunTest, ListsTheScenes) {
    QProcess process;
    process.start(QStringLiteral(ZV_TOUR_PROGRAM), {QStringLiteral("--list-scenes")});
    ASSERT_TRUE(process.waitForFinished(zv::test::scaledMs(10000)));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("tabs\t"));
}

}  // namespace

#endif
