#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/services/termination_signal_listener.h"
#include "core/errors/app_errors.h"
#include "support/test_support.h"

namespace zv {
namespace {

TEST(TerminationSignalListener, DeliversTheFirstSignalOnTheEventLoopThenRestoresTheDefault) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        std::vector<int> received;
        {
            TerminationSignalListener listener([&](int s) { received.push_back(s); });
            EXPECT_THROW(TerminationSignalListener([](int) {}), StateError);
            ASSERT_EQ(::raise(signalNumber), 0);
            EXPECT_TRUE(received.empty());  // not inside the handler: on the event loop
            ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
            EXPECT_EQ(received, std::vector<int>{signalNumber});
        }
        for (const int s : {SIGTERM, SIGINT}) {
            struct sigaction current {};
            ::sigaction(s, nullptr, &current);
            EXPECT_EQ(current.sa_handler, SIG_DFL) << s;
        }
    }
    EXPECT_EQ(TerminationSignalListener::signalName(SIGTERM), QStringLiteral("SIGTERM"));
    EXPECT_EQ(TerminationSignalListener::signalName(SIGINT), QStringLiteral("SIGINT"));
}

// A second signal ends the program at once, by that signal, without the event loop: here the loop
// never runs between the two, as in a window that no longer answers. A child process takes them.
TEST(TerminationSignalListenerDeathTest, ASecondSignalEndsTheProgramAtOnceWhileTheLoopIsStuck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        int first;
        int second;
    };
    const Case cases[] = {
        {"SIGTERM twice", SIGTERM, SIGTERM},
        {"Ctrl+C twice", SIGINT, SIGINT},
        {"SIGTERM, then Ctrl+C", SIGTERM, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                TerminationSignalListener listener([](int) {});
                ::raise(c.first);
                ::raise(c.second);
                // Still running: the second signal waits in the pipe like the first.
                std::_Exit(0);
            },
            ::testing::KilledBySignal(c.second), "Another termination signal while closing; ending now");
    }
}

// The real program's environment: a home of its own, no window system, no discovery on the network.
QProcessEnvironment programEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZV_BRALIX_DISCOVERY_TARGETS"), QString());
    return env;
}

// The program ended as the close button ends it: exit status 0, the clean-up run and logged, the
// log in app.log.
void expectEndedByTheClosePath(const QProcess& program, const QTemporaryDir& home) {
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(program.exitCode(), 0);
    QFile log(home.filePath(QStringLiteral(".local/share/ZantriViewer/linux/logs/app.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "app.log was never made";
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("SIGTERM received; closing"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Starting app cleanup process"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("App cleanup completed successfully"))) << text.toStdString();
}

// The real program, stopped as a service manager stops it: the clean-up runs and is logged, the
// log reaches the file, and the exit status is 0.
TEST(TerminationSignal, SigtermRunsTheCloseButtonsPathAndExitsWithZero) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ZV_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(zv::test::scaledMs(10000)));

    const QString logPath = home.filePath(QStringLiteral(".local/share/ZantriViewer/linux/logs/app.log"));
    // Started once the log holds its first line (the signal listener and the logger are up; the window
    // may not be built yet): the close path runs as soon as the event loop does.
    ASSERT_TRUE(test::waitUntil([&] { return QFile(logPath).size() > 0; }, 30000));
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(zv::test::scaledMs(30000)));
    expectEndedByTheClosePath(program, home);
}

// Whether the main thread of the process waits in a write to its standard error: /proc shows the
// system call a waiting thread is in and its arguments ("<number> <first argument> ..."), and
// "running" while it runs. False also when it cannot be read.
bool waitsWritingToStandardError(pid_t pid) {
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!call.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> fields = call.readAll().simplified().split(' ');
    return fields.size() >= 2 && fields.at(0) == QByteArray::number(SYS_write) && fields.at(1) == "0x2";
}

// The signals are taken before anything is logged: a SIGTERM that comes while the first line is on
// its way ends the program through the close path too. Its standard error is a pipe filled to the
// brim, so the first line's write waits until the test reads; the signal comes while it waits
// there, however fast or slow the machine is.
TEST(TerminationSignal, SigtermWhileTheFirstLogLineIsWrittenTakesTheClosePath) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = programEnvironment(home);
    // Qt warns on standard error, before any log line, about a runtime folder that is missing or
    // open to others: that write would wait first, before the listener is up.
    const QString runtimeDir = home.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtimeDir));
    ASSERT_TRUE(QFile::setPermissions(
        runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const int readEnd = ends[0];
    int writeEnd = ends[1];
    const auto closeEnds = qScopeGuard([&] {
        ::close(readEnd);
        if (writeEnd >= 0) ::close(writeEnd);
    });
    // Filled until not one more byte fits; then made blocking again for the program.
    qsizetype filled = 0;
    while (::write(writeEnd, "x", 1) == 1) ++filled;
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) & ~O_NONBLOCK), 0);

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDERR_FILENO); });
    program.start(QStringLiteral(ZV_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(zv::test::scaledMs(10000)));
    // The program's copy is the only write end left: the pipe ends with the program.
    ::close(writeEnd);
    writeEnd = -1;

    // Nothing written can leave the pipe until the test reads, so the program stays in this write.
    const auto pid = static_cast<pid_t>(program.processId());
    if (QFile probe(QStringLiteral("/proc/%1/syscall").arg(pid)); !probe.open(QIODevice::ReadOnly)) {
        // A stricter ptrace policy keeps a child's system call from its parent: nothing to see by.
        GTEST_SKIP() << "/proc/" << pid
                     << "/syscall cannot be read here: " << probe.errorString().toStdString();
    }
    ASSERT_TRUE(test::waitUntil([&] { return waitsWritingToStandardError(pid); }, 30000))
        << "never seen waiting in a write to its standard error (is /proc/<pid>/syscall readable?)";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    QByteArray written;
    const auto drain = [&] {
        char chunk[4096];
        for (ssize_t n; (n = ::read(readEnd, chunk, sizeof chunk)) > 0;) written.append(chunk, n);
    };
    ASSERT_TRUE(test::waitUntil(
        [&] {
            drain();
            return program.state() == QProcess::NotRunning;
        },
        30000));
    drain();

    // The write the signal came in was the first log line's, which comes after the listener.
    const QByteArray standardError = written.mid(filled);
    EXPECT_TRUE(standardError.startsWith("[INFO] AppLogger: Logging configuration:"))
        << "its standard error began with: " << standardError.left(2000).toStdString();
    expectEndedByTheClosePath(program, home);
}

// The state letter of a process as /proc shows it ('T' while it is stopped); 0 when it cannot be read.
char processState(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // "pid (name) S ...": the name may hold blanks and parentheses; the state follows the last ')'.
    const qsizetype nameEnd = text.lastIndexOf(')');
    return nameEnd >= 0 && nameEnd + 2 < text.size() ? text.at(nameEnd + 2) : 0;
}

// The real program ended by two termination signals early in its start, before its first periodic
// flush: the second ends it at once, before any flush or clean-up, and the lines logged before the
// event loop ran are in app.log all the same.
TEST(TerminationSignal, TwoEarlySignalsLeaveTheStartUpLinesInTheLog) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.start(QStringLiteral(ZV_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(zv::test::scaledMs(10000)));
    // Its developer log says the start-up's version line was logged, and the camera SDK's after it: the
    // version line reaches the developer log just before app.log, and the SDK's comes later from the
    // same thread, so the version line's own write is over by then.
    QByteArray developerLog;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            developerLog += program.readAllStandardError();
            return developerLog.contains("Application version: ") &&
                   developerLog.contains("Camera SDK version");
        },
        30000))
        << developerLog.toStdString();
    // Both are sent while the program is stopped, so both wait to be delivered together when it goes
    // on: however busy the machine, its event loop never runs between the two to read the first and
    // flush the log. Two kinds, so that neither merges into the other while both wait.
    const auto pid = static_cast<pid_t>(program.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(test::waitUntil([&] { return processState(pid) == 'T'; })) << "never stopped";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(program.waitForFinished(zv::test::scaledMs(30000)));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "the second signal ends the program at once";

    QFile log(home.filePath(QStringLiteral(".local/share/ZantriViewer/linux/logs/app.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "app.log was never made";
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Logging configuration:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("| Application version: "))) << text.toStdString();
}

}  // namespace
}  // namespace zv
