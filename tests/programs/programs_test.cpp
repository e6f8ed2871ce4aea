// The programs of the build's bin/ folder as a newcomer first meets them: "--help" answers with the
// usage and ends at once, with nothing started and no display needed; a program that needs a
// display says so instead of aborting. The folder is listed when the test runs, so every program
// added later is covered (test programs answer with GoogleTest's own help).
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/time_scale.h"

namespace {

constexpr int kLimitMs = 20000;

struct Answer {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
    QStringList leftInHome;
};

// Runs a program of the folder with no display, no Qt platform and an empty HOME of its own.
Answer run(const QString& program, const QStringList& args, int limitMs = kLimitMs) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                            "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(var));
    env.insert(QStringLiteral("HOME"), home.path());
    // Nothing may probe the network for cameras.
    env.insert(QStringLiteral("ZV_BRALIX_DISCOVERY_TARGETS"), QString());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    Answer answer;
    answer.finished = process.waitForFinished(zv::test::scaledMs(limitMs));
    if (!answer.finished) {
        process.kill();
        process.waitForFinished(zv::test::scaledMs(2000));
    }
    answer.ms = clock.elapsed();
    answer.crashed = process.exitStatus() != QProcess::NormalExit;
    answer.exitCode = process.exitCode();
    answer.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    answer.err = QString::fromLocal8Bit(process.readAllStandardError());
    answer.leftInHome =
        QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    return answer;
}

QString binFolder() { return QCoreApplication::applicationDirPath(); }

QString program(const QString& name) { return QDir(binFolder()).filePath(name); }

// Every executable file of the folder; the plug-in and data folders beside them are not programs.
QStringList programs() {
    QStringList names;
    const QFileInfoList entries = QDir(binFolder()).entryInfoList(QDir::Files | QDir::Executable, QDir::Name);
    for (const QFileInfo& entry : entries) names << entry.fileName();
    return names;
}

bool isTestProgram(const QString& name) { return name.endsWith(QLatin1String("_tests")); }

TEST(Programs, EveryProgramAnswersHelpWithItsUsageAndEndsWithoutStartingAnything) {
    const QStringList names = programs();
    // The folder holds the application, its tools, benchmarks and test programs.
    ASSERT_TRUE(names.contains(QStringLiteral("zantriviewer"))) << binFolder().toStdString();
    ASSERT_TRUE(names.contains(QStringLiteral("main_window_tour")));
    std::printf("%-34s %6s %8s  %s\n", "program", "exit", "ms", "first line of the answer");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const Answer answer = run(program(name), {QStringLiteral("--help")});
        const QString firstLine = answer.out.trimmed().section(QLatin1Char('\n'), 0, 0);
        std::printf("%-34s %6d %8lld  %s\n", qPrintable(name), answer.finished ? answer.exitCode : -1,
                    static_cast<long long>(answer.ms), qPrintable(firstLine.left(70)));
        ASSERT_TRUE(answer.finished) << "still running after " << zv::test::scaledMs(kLimitMs)
                                     << " ms: --help ran the program";
        EXPECT_FALSE(answer.crashed) << answer.err.toStdString();
        EXPECT_EQ(answer.exitCode, 0) << answer.err.toStdString();
        // The usage on standard output, where a pager or grep finds it.
        if (isTestProgram(name)) {
            EXPECT_TRUE(answer.out.contains(QLatin1String("--gtest_filter"))) << answer.out.toStdString();
        } else {
            EXPECT_TRUE(answer.out.contains(QLatin1String("usage"), Qt::CaseInsensitive))
                << answer.out.toStdString() << answer.err.toStdString();
        }
        EXPECT_TRUE(answer.leftInHome.isEmpty())
            << "it started: " << answer.leftInHome.join(QLatin1Char(' ')).toStdString();
    }
}

// Started without a display, the programs that show a window say why they cannot and end with a
// failure status, rather than aborting inside the window system.
TEST(Programs, WindowProgramsWithoutADisplaySaySoAndFail) {
    const char* windowPrograms[] = {"zantriviewer",   "main_window_tour", "root_view_demo",
                                    "widget_gallery", "workspace_demo",   "file_picker_demo",
                                    "gyroscene_demo", "streaming_demo",   "startup_bench"};
    for (const char* name : windowPrograms) {
        SCOPED_TRACE(name);
        if (!QFileInfo::exists(program(QString::fromLatin1(name)))) continue;  // not in this build
        const QStringList args = QString::fromLatin1(name) == QLatin1String("main_window_tour")
                                     ? QStringList{QStringLiteral("--steps"), QStringLiteral("tab:Tools")}
                                     : QStringList{};
        const Answer answer = run(program(QString::fromLatin1(name)), args);
        ASSERT_TRUE(answer.finished);
        EXPECT_FALSE(answer.crashed) << answer.err.toStdString();
        EXPECT_NE(answer.exitCode, 0);
        EXPECT_TRUE(answer.err.contains(QLatin1String("no display"))) << answer.err.toStdString();
        EXPECT_TRUE(answer.leftInHome.isEmpty()) << answer.leftInHome.join(QLatin1Char(' ')).toStdString();
    }
}

// The inference demo only paints a picture, so without a display it runs offscreen: with no camera
// at the address it ends after its time with no frames, having saved the empty overlay.
TEST(Programs, TheInferenceDemoRunsWithoutADisplay) {
    if (!QFileInfo::exists(program(QStringLiteral("bralix_inference_demo")))) GTEST_SKIP() << "not built";
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("overlay.png"));
    const Answer answer = run(program(QStringLiteral("bralix_inference_demo")),
                              {QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--port"), QStringLiteral("9"), QStringLiteral("--seconds"),
                               QStringLiteral("1"), QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(answer.finished);
    EXPECT_FALSE(answer.crashed) << answer.err.toStdString();
    EXPECT_EQ(answer.exitCode, 1) << "no frames came";
    EXPECT_TRUE(answer.out.contains(QLatin1String("0 frames"))) << answer.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(picture));
}

// The tour's usage names every step it understands.
TEST(Programs, TheTourUsageListsEveryStep) {
    const Answer answer = run(program(QStringLiteral("main_window_tour")), {QStringLiteral("--help")});
    ASSERT_TRUE(answer.finished);
    ASSERT_EQ(answer.exitCode, 0);
    const char* steps[] = {"tab:",
                           "developer:",
                           "click:",
                           "type:",
                           "key:",
                           "wait:",
                           "until:",
                           "shot:",
                           "quit",
                           "select:",
                           "pick:",
                           "scroll:",
                           "capture:snapshot",
                           "format:",
                           "hover:",
                           "wheel:",
                           "drag:",
                           "saved:snapshot|recording"};
    for (const char* step : steps) EXPECT_TRUE(answer.out.contains(QLatin1String(step))) << step;
}

}  // namespace
