#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "core/errors/exceptions.h"
#include "features/camera_driver/data/services/shell_installer_runner.h"
#include "features/camera_driver/domain/exceptions/driver_installer_exceptions.h"
#include "features/camera_driver/domain/services/installer_output_lines.h"
#include "installer_stubs.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;

// Writes an executable script into folder (made if needed) and answers its path.
QString writeScript(const QString& folder, const QString& name, const QByteArray& body) {
    QDir().mkpath(folder);
    const QString path = folder + '/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    // Closing writes out what QFile still buffers, so the script is complete before anything runs
    // it.
    f.close();
    // The fake pkexec is started directly and needs the executable bit; install.sh is handed to
    // bash as a file to read.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList nulSeparated(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
    // Each argument ends with a NUL, so the split leaves one empty piece too many: a NUL NUL gives
    // "a", "", "" and becomes "a", "". An empty file gives one empty piece and so an empty list.
    QList<QByteArray> parts = f.readAll().split('\0');
    parts.removeLast();  // after the last NUL
    QStringList out;
    for (const QByteArray& p : parts) out << QString::fromUtf8(p);
    return out;
}

// Awaits the task and answers the exception if it is an E, or nothing if the task succeeded. Other
// exceptions pass through and fail the test. The result is a copy of type E, so a more derived
// exception loses its extra parts.
template <class E>
std::optional<E> failureOf(QCoro::Task<>&& task) {
    try {
        await(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

// The file is emptied first, so a run without arguments leaves an empty file and not a missing
// one. NUL separates the arguments because it is the one byte an argument cannot hold, while line
// breaks can occur in it. The path is relative, so the file also shows which folder the script ran
// in.
constexpr const char* kRecordArguments =
    ": > ./received-arguments\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> ./received-arguments; done\necho "
    "done\n";

class DriverInstallerRunnerTest : public zv::test::DriverInstallerStubs {
protected:
    // Leaves privateFolder unset; the test that compares the script with its private folder fills
    // it in itself.
    ShellInstallerLaunchRequest request(const QString& script, QStringList arguments = {}) {
        ShellInstallerLaunchRequest r;
        r.scriptFile = script;
        r.installerArguments = std::move(arguments);
        return r;
    }
    // Scripts are all named install.sh, so a test that needs two at once gives them different sub
    // folders; the same sub overwrites the earlier script.
    QString script(const QByteArray& body, const QString& sub = "pkg") {
        return writeScript(folder.filePath(sub), "install.sh", body);
    }
    ShellInstallerRunner runner{programs};
};

TEST(DriverInstallerRunnerCommand, QuotesEveryWordAndBuildsTheDocumentedCommandLine) {
    // A single quote cannot stand inside single quotes, so it closes them, adds the quote in
    // double quotes and opens them again. An empty text must still become '' or the word would
    // vanish from the command line.
    struct Case {
        QString text, quoted;
    } cases[] = {
        {"plain", "'plain'"}, {"it's", "'it'\"'\"'s'"}, {"", "''"}, {"$(x) `y`; z", "'$(x) `y`; z'"}};
    for (const Case& c : cases) EXPECT_EQ(shellSingleQuote(c.text), c.quoted) << c.text.toStdString();

    ShellInstallerLaunchRequest r{"/tmp/a b/install.sh", {"--profile", "x y"}, std::nullopt};
    EXPECT_EQ(r.scriptDirectory(), "/tmp/a b");
    EXPECT_EQ(r.scriptName(), "install.sh");
    // The displayed command is for reading: it names the full script path and leaves out pkexec
    // and the change of folder.
    EXPECT_EQ(r.displayCommand(), "bash '/tmp/a b/install.sh' '--profile' 'x y'");
    const DriverSystemPrograms production;
    // The text after -lc is one argument that the inner bash parses, hence the quoting of its
    // words. With && the script does not start if the folder cannot be entered.
    EXPECT_EQ(
        r.pkexecArguments(production),
        (QStringList{"/bin/bash", "-lc", "cd '/tmp/a b' && /bin/bash './install.sh' '--profile' 'x y'"}));
    r.installerArguments.clear();
    EXPECT_TRUE(r.commandText(production).endsWith("'./install.sh' ")) << "no arguments: a trailing blank";
}

// Every argument reaches the script as one unchanged word, whatever the shell would make of it,
// and the script runs in its own folder even when the path has blanks and quotes.
TEST_F(DriverInstallerRunnerTest, ArgumentsReachTheScriptUnchanged) {
    // Each word would change if the quoting broke: it would be split, expanded, run as a command,
    // matched against file names or dropped.
    const QStringList arguments{"--label",
                                "Jetson's kit",
                                "two  blanks",
                                "$(touch pwned)",
                                "`touch pwned`",
                                "a; touch pwned",
                                "line\nbreak",
                                "",
                                "*"};
    const QString path = script(kRecordArguments, "with blanks 'and quotes'");
    await(runner.launch(request(path, arguments), collect()));
    EXPECT_EQ(nulSeparated(QFileInfo(path).dir().filePath("received-arguments")), arguments);
    // A substitution that ran after the change of folder would have left pwned beside the script.
    EXPECT_FALSE(QFile::exists(QFileInfo(path).dir().filePath("pwned")));
    ASSERT_FALSE(entries.isEmpty());
    // The log opens with the displayed command, which is why later checks skip one line with
    // mid(1).
    EXPECT_EQ(entries[0].message, "Running: " + request(path, arguments).displayCommand());
    EXPECT_EQ(lines().mid(1), (QStringList{"O done", "O Syncing filesystem changes to disk...",
                                           "O Filesystem sync completed."}));
    // Only the start is compared, because the quotes in the sub folder's name appear escaped
    // further on.
    EXPECT_TRUE(stubCalls().first().startsWith("pkexec /bin/bash -lc cd '" + folder.path()));
}

TEST_F(DriverInstallerRunnerTest, NoArgumentsRunTheScriptWithNone) {
    const QString path = script(kRecordArguments);
    await(runner.launch(request(path), collect()));
    // An empty list proves that the script ran, since a missing record would read as "<missing>".
    EXPECT_EQ(nulSeparated(QFileInfo(path).dir().filePath("received-arguments")), QStringList{});
}

// The script waits for a file the log callback creates on its first line, so it only ends when
// that line was delivered while it was still running.
TEST_F(DriverInstallerRunnerTest, LinesArriveWhileTheScriptRuns) {
    // The wait is bounded: 200 rounds of 0.05 s are about 10 s, after which the script exits with
    // 9 and the launch throws instead of hanging the test.
    const QString path = script(
        "echo first\ni=0\nwhile [ ! -f ./go ]; do i=$((i+1)); [ $i -gt 200 ] && exit 9; sleep 0.05; done\n"
        "echo second\n");
    const QString go = QFileInfo(path).dir().filePath("go");
    auto log = [&](const DriverInstallerLogEntry& e) {
        entries << e;
        // Opening the temporary QFile for writing creates the file, and its destructor closes it
        // at once.
        if (e.message == "first") QFile(go).open(QIODevice::WriteOnly);
    };
    await(runner.launch(request(path), log));
    // Takes just the two script lines, leaving out the command before them and the flush messages
    // after them.
    EXPECT_EQ(lines().mid(1, 2), (QStringList{"O first", "O second"}));
}

TEST_F(DriverInstallerRunnerTest, PolkitUnavailableRefusesWithoutRunningTheInstaller) {
    // One fake serves three cases: it prints the line given in the environment to stderr and exits
    // with 127, as pkexec would.
    const QString fake =
        writeScript(folder.filePath("fake"), "pkexec", "echo \"$ZV_FAKE_LINE\" >&2\nexit 127\n");
    struct Case {
        QString program;
        QByteArray line;
    } cases[] = {
        {programs.pkexec, ""},  // the stand-in's own "No authentication agent found."
        {fake, "Error executing command as another user: No polkit authentication agent found."},
        {fake, "polkit-agent-helper-1: error response to PolicyKit daemon: No session for cookie"},
        {fake, "Cannot open display: :0"},
    };
    // This reaches only the stub in the first case; the fake script does not look at it.
    qputenv("ZV_STUB_PKEXEC", "no-agent");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString() + " " + c.line.toStdString());
        entries.clear();
        qputenv("ZV_FAKE_LINE", c.line);
        DriverSystemPrograms p = programs;
        p.pkexec = c.program;
        ShellInstallerRunner r(p);
        const QString path = script(kRecordArguments);
        const auto failure = failureOf<DriverInstallerNotRunException>(r.launch(request(path), collect()));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason(), DriverInstallerNotRunException::Reason::noAuthenticationAgent);
        EXPECT_EQ(failure->executable(), "pkexec");
        EXPECT_TRUE(failure->arguments().isEmpty());
        EXPECT_EQ(failure->message(), pkexecUnavailableMessage());
        // The code stays 0 although the fake ended with 127: that number is pkexec's own and not
        // the installer's.
        EXPECT_EQ(failure->exitCode(), 0);
        EXPECT_EQ(lines().last(), "E " + pkexecUnavailableMessage());
        // Exactly three lines mean that the explanation was logged once, as the last of them.
        EXPECT_EQ(lines().size(), 3) << lines().join('|').toStdString();
        // The dialog's "Installer failed: " line says it once more in other words, not the same lines.
        EXPECT_FALSE(failure->toText().contains(pkexecUnavailableMessage()));
        EXPECT_FALSE(failure->toText().contains("Command:"));
        // Without the record file the script was not started, whatever the log says.
        EXPECT_FALSE(QFile::exists(QFileInfo(path).dir().filePath("received-arguments")));
    }
    // The variable belongs to the whole test process, so it is removed before other tests run.
    qunsetenv("ZV_FAKE_LINE");
    // Nothing was installed, so nothing is flushed.
    EXPECT_TRUE(stubCalls().filter(QRegularExpression("^sync")).isEmpty());
}

// pkexec that cannot be started is not a missing polkit agent: the failure says which, with the path
// and the system's reason, and no empty "Command: pkexec".
TEST_F(DriverInstallerRunnerTest, PkexecThatCannotRunIsToldApartFromAMissingAgent) {
    // Written without setting permissions, so the file exists but has no executable bit and its
    // start fails with "Permission denied" rather than "No such file or directory".
    const QString notExecutable = folder.filePath("plain-pkexec");
    {
        QFile f(notExecutable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
    }
    // The three cases are a missing file, a file that is not executable and a relative path. The
    // last is refused for being relative, and the text repeats it as given.
    struct Case {
        QString program;
        QString text;
    } cases[] = {
        {"/nonexistent/zv/pkexec",
         "pkexec is not installed or cannot be run: /nonexistent/zv/pkexec: No such file or directory"},
        {notExecutable, "pkexec is not installed or cannot be run: " + notExecutable + ": Permission denied"},
        {"build/bin/driver_board_stubs/pkexec",
         "pkexec is not installed or cannot be run: build/bin/driver_board_stubs/pkexec: not an absolute "
         "path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        entries.clear();
        DriverSystemPrograms p = programs;
        p.pkexec = c.program;
        ShellInstallerRunner r(p);
        const QString path = script(kRecordArguments);
        const auto failure = failureOf<DriverInstallerNotRunException>(r.launch(request(path), collect()));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason(), DriverInstallerNotRunException::Reason::pkexecUnavailable);
        // The exact text is compared, so an appended command line or output would fail the check.
        EXPECT_EQ(failure->toText(), c.text);
        EXPECT_EQ(errorText(*failure), c.text);
        EXPECT_FALSE(lines().join('|').contains("authentication was not available"))
            << "not an agent problem";
        EXPECT_FALSE(QFile::exists(QFileInfo(path).dir().filePath("received-arguments")));
    }
    // A relative folder of stand-ins is made absolute before anything runs from another folder.
    EXPECT_TRUE(QDir::isAbsolutePath(DriverSystemPrograms::inFolder("relative/stubs").pkexec));
}

// The programs are looked up in /usr/bin, /bin, /usr/sbin and /sbin, in order, never through PATH; a
// program found nowhere keeps the first folder's path, so its start fails naming it.
TEST(DriverSystemProgramsLookup, FirstFolderHoldingAnExecutableWins) {
    EXPECT_EQ(DriverSystemPrograms::systemFolders(), (QStringList{"/usr/bin", "/bin", "/usr/sbin", "/sbin"}));
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString usrBin = root.filePath("usr/bin"), bin = root.filePath("bin"), sbin = root.filePath("sbin");
    for (const QString& d : {usrBin, bin, sbin}) ASSERT_TRUE(QDir().mkpath(d));
    // Writes a script that is either executable or only readable for its owner; the lookup has to
    // tell the two apart.
    auto put = [](const QString& path, bool executable) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    };
    put(bin + "/sync", true);      // only in /bin, as on boards without a merged /usr
    put(usrBin + "/sudo", false);  // not executable there: the next folder's counts
    put(sbin + "/sudo", true);
    put(usrBin + "/systemctl", true);  // in both: the first folder wins
    put(bin + "/systemctl", true);
    // usr/sbin was never created, so the search also has to get past a folder that does not exist.
    const QStringList folders{usrBin, bin, root.filePath("usr/sbin"), sbin};
    const QByteArray savedPath = qgetenv("PATH");
    // PATH names bin but not usr/bin, so a lookup through PATH would find systemctl in the wrong
    // folder and fail the check below.
    qputenv("PATH", QFile::encodeName(root.filePath("elsewhere")) + ':' + QFile::encodeName(bin));
    const DriverSystemPrograms p = DriverSystemPrograms::lookUp(folders);
    // PATH is shared by the whole process, so it is put back as soon as the lookup is done.
    qputenv("PATH", savedPath);
    EXPECT_EQ(p.sync, bin + "/sync");
    // Traced through the folders: usr/bin holds a sudo that is not executable, bin holds none,
    // usr/sbin is missing, and sbin has the one that counts.
    EXPECT_EQ(p.sudo, sbin + "/sudo");
    EXPECT_EQ(p.systemctl, usrBin + "/systemctl");
    EXPECT_EQ(p.pkexec, usrBin + "/pkexec") << "found nowhere: the first folder's, which fails to start";
    // No folder here holds a bash, yet the path is not the first folder's, so bash is fixed and
    // not looked up.
    EXPECT_EQ(p.bash, "/bin/bash");
}

TEST_F(DriverInstallerRunnerTest, FailuresCarryTheExitCodeAndAllOutput) {
    qputenv("ZV_STUB_PKEXEC", "dismissed");
    const QString path = script(kRecordArguments);
    const auto dismissed = failureOf<DriverInstallerNotRunException>(runner.launch(request(path), collect()));
    ASSERT_TRUE(dismissed);
    EXPECT_EQ(dismissed->reason(), DriverInstallerNotRunException::Reason::authenticationRefused);
    EXPECT_EQ(dismissed->toText(),
              "Administrator authentication was refused or dismissed, so the installer was not run.");
    EXPECT_EQ(dismissed->exitCode(), 126);
    // The message keeps what pkexec printed, while toText above gives the sentence meant for the
    // user.
    EXPECT_EQ(dismissed->message(),
              "Error executing command as another user: Not authorized\n\nThis incident has been reported.");
    EXPECT_EQ(dismissed->arguments(), request(path).pkexecArguments(programs));

    // Puts the stub back to running the command, as the next part needs a script that really
    // starts.
    qputenv("ZV_STUB_PKEXEC", "run");
    entries.clear();
    const QString three = script("echo '  out line'\necho 'err line' >&2\necho second\nexit 3\n", "three");
    const auto failed =
        failureOf<DriverInstallerExitException>(runner.launch(request(three, {"--x"}), collect()));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exitCode(), 3);
    // The script prints out, err, second, but the message lists the stdout lines first and the
    // stderr lines after them. The blanks around the text are trimmed; the log is where the order
    // of arrival counts.
    EXPECT_EQ(failed->message(), "out line\nsecond\nerr line");
    EXPECT_EQ(failed->arguments(), request(three, {"--x"}).pkexecArguments(programs));
    // What it printed is in the log once; the failure only names the code.
    EXPECT_EQ(failed->toText(), "The installer exited with code 3; its output is in the log above.");
    EXPECT_TRUE(lines().contains("E err line"));
    // A failed installer is not followed by a flush.
    EXPECT_FALSE(lines().contains("O Syncing filesystem changes to disk..."));
}

// A flush that fails or cannot start fails the installation: the files may not be on disk, so the
// dialog must not offer a reboot as the next step.
TEST_F(DriverInstallerRunnerTest, AFailedFlushFailsTheInstallation) {
    // The script does nothing and succeeds, so only the flush can make the launch fail.
    const QString path = script("exit 0\n");
    qputenv("ZV_STUB_SYNC", "fail");
    const auto failed = failureOf<DriverFilesystemSyncException>(runner.launch(request(path), collect()));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->toText().contains("may not be on disk")) << failed->toText().toStdString();
    EXPECT_TRUE(failed->toText().contains("Do not reboot")) << failed->toText().toStdString();
    // The exit code and what sync printed form one entry with a line break in it, not two entries.
    EXPECT_EQ(lines().mid(1), (QStringList{"O Syncing filesystem changes to disk...",
                                           "E Filesystem sync failed with exit code 1.\n"
                                           "sync: error syncing: Input/output error"}));

    entries.clear();
    DriverSystemPrograms noSync = programs;
    noSync.sync = "/nonexistent/zv/sync";
    ShellInstallerRunner missing(noSync);
    EXPECT_TRUE(failureOf<DriverFilesystemSyncException>(missing.launch(request(path), collect())));
    // The command, the announcement of the flush and the error: a sync that cannot start is still
    // announced first.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(lines()[2],
              "E Filesystem sync could not be started: /nonexistent/zv/sync: No such file or directory");
}

// Bytes that are not UTF-8 become replacement characters; a child that keeps the pipe open after
// the installer exited does not hold the run.
TEST_F(DriverInstallerRunnerTest, OddOutputEndsByTheExitCode) {
    // Octal 351 and 377 are the bytes E9 and FF, neither of which is valid UTF-8 here, so each
    // becomes one U+FFFD. The second printf ends a line with CR LF and leaves the last one without
    // a line end.
    const QString bad = script("printf 'caf\\351 \\377\\n'\nprintf 'ok\\r\\nlast'\n", "bad");
    await(runner.launch(request(bad), collect()));
    EXPECT_EQ(lines().mid(1, 2),
              (QStringList{QString("O caf") + QChar(0xFFFD) + " " + QChar(0xFFFD), "O ok"}));
    // Text without a line end is still logged when the output ends.
    EXPECT_EQ(lines()[3], "O last");

    entries.clear();
    // The background child inherits the output pipe and keeps it open for 10 s after the script
    // itself has exited with 4.
    const QString daemon = script("(sleep 10; echo late) &\necho started\nexit 4\n", "daemon");
    const auto failure = failureOf<ProcessException>(runner.launch(request(daemon), collect()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->exitCode(), 4);
    // A run that waited for the pipe to close would have read the child's last line.
    EXPECT_TRUE(lines().contains("O started"));
    EXPECT_FALSE(lines().contains("O late"));
}

// What the installer wrote right before it exited is still in the pipes then; none of it is lost.
TEST_F(DriverInstallerRunnerTest, NoLineIsLostAtTheExit) {
    // Both streams are filled at the same time with 3000 lines each, so a runner that reads only
    // one of them, or stops reading at the exit, falls short of the counts.
    const QString path =
        script("i=0\nwhile [ $i -lt 3000 ]; do echo \"out $i\"; echo \"err $i\" >&2; i=$((i+1)); done\n");
    await(runner.launch(request(path), collect()));
    EXPECT_EQ(lines().filter(QRegularExpression("^O out \\d+$")).size(), 3000);
    EXPECT_EQ(lines().filter(QRegularExpression("^E err \\d+$")).size(), 3000);
    // The last lines are the ones most likely to be still unread when the exit is noticed.
    EXPECT_TRUE(lines().contains("O out 2999"));
    EXPECT_TRUE(lines().contains("E err 2999"));
}

TEST(DriverInstallerRunnerLines, CutsStreamsAtEveryLineEnd) {
    // Each chunk stands for one read from the pipe. A CR that ends one chunk and an LF that opens
    // the next form a single line end, so "a\r" and "\nb\n" give two lines, with no empty one
    // between them.
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QStringList lines;
    } cases[] = {
        {"lf crlf cr", {"a\nb\r\nc\rd"}, {"a", "b", "c", "d"}},
        {"crlf split between reads", {"a\r", "\nb\n"}, {"a", "b"}},
        {"empty lines kept", {"\n\r\n\n"}, {"", "", ""}},
        {"character split between reads", {"\xc3", "\xa9\n"}, {QString(QChar(0xE9))}},
        // A broken character ending one read keeps the line end that opens the next.
        {"broken character before a line end in the next read",
         {"a\xe2\x82", "\nb\n"},
         {QString::fromUtf8("a\xe2\x82"), "b"}},
        {"unterminated last line", {"x\ny"}, {"x", "y"}},
        // A child writing without line ends gets its output broken into lines of the cap.
        {"a line past the cap",
         {QByteArray(InstallerOutputLines::kMaxLineBytes, 'a') + "bc\n"},
         {QString(InstallerOutputLines::kMaxLineBytes, u'a'), "bc"}},
        {"a line past the cap keeps a character whole",
         {QByteArray(InstallerOutputLines::kMaxLineBytes - 1, 'a') + "\xc3\xa9z"},
         {QString(InstallerOutputLines::kMaxLineBytes - 1, u'a') + QChar(0xE9), "z"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        InstallerOutputLines splitter([&](const QString& l) { got << l; });
        // At the cap a character is not split: cap - 1 letters and a two-byte character make cap +
        // 1 bytes and still form one line, with "z" starting the next.
        for (const QByteArray& chunk : c.chunks) splitter.feed(chunk);
        // The splitter holds back text without a line end, so finish() has to be called to get the
        // last line.
        splitter.finish();
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST_F(DriverInstallerRunnerTest, ArgumentsWithNulAreRefusedBeforeAnythingStarts) {
    // A program receives an argument only up to its first NUL, so this one would arrive as "a". It
    // is refused before the command is even logged, which is why both the log and the stub calls
    // stay empty.
    const QString path = script(kRecordArguments);
    const auto failure =
        failureOf<ArgumentError>(runner.launch(request(path, {QString("a") + QChar(0) + "b"}), collect()));
    EXPECT_TRUE(failure);
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_TRUE(stubCalls().isEmpty());
}

// Root runs only the script that was prepared: a regular file of ours inside the plan's private
// folder, which is still private.
TEST_F(DriverInstallerRunnerTest, TheScriptIsCheckedAgainstItsPrivateFolderRightBeforeRoot) {
    QTemporaryDir outside;
    const QString elsewhere = writeScript(outside.path(), "install.sh", kRecordArguments);
    struct Case {
        const char* name;
        // Receives the fresh private folder of its round, prepares the situation in it and answers
        // the path to launch.
        std::function<QString(const QString& privateFolder)> arrange;  // answers the script path
        bool runs;
    } cases[] = {
        {"prepared", [](const QString& f) { return writeScript(f + "/pkg", "install.sh", kRecordArguments); },
         true},
        {"symlink to elsewhere",
         [&](const QString& f) {
             // The path lies inside the private folder but leads out of it, so comparing the path
             // text alone would not catch this case.
             QFile::link(elsewhere, f + "/install.sh");
             return f + "/install.sh";
         },
         false},
        {"outside", [&](const QString&) { return elsewhere; }, false},
        {"folder opened to others",
         [](const QString& f) {
             ::chmod(QFile::encodeName(f).constData(), 0755);
             // The script itself is in order here. Only the folder's mode differs: 0755 instead of
             // the 0700 that QTemporaryDir sets, so others can read and enter it.
             return writeScript(f, "install.sh", kRecordArguments);
         },
         false},
        {"folder gone",
         [](const QString& f) {
             // The path is that of a script which did exist, but both it and its folder are gone
             // by the time of the launch.
             const QString path = writeScript(f, "install.sh", kRecordArguments);
             QDir(f).removeRecursively();
             return path;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record of stub calls is dropped before each round, or the call from the first case
        // would make the later checks for none fail.
        QFile::remove(stubLogPath());
        QTemporaryDir privateFolder;
        ShellInstallerLaunchRequest r = request(c.arrange(privateFolder.path()));
        r.privateFolder = privateFolder.path();
        if (c.runs) {
            await(runner.launch(r, collect()));
        } else {
            const auto failure = failureOf<StateError>(runner.launch(r, collect()));
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->message().startsWith("The installer script is not the prepared one: "));
            // The refusal comes before pkexec, so no password prompt appears for a script that
            // will not be run.
            EXPECT_TRUE(stubCalls().isEmpty());
        }
    }
    // Neither the link nor the direct path got the outside script to run.
    EXPECT_FALSE(QFile::exists(QFileInfo(elsewhere).dir().filePath("received-arguments")));
}

TEST_F(DriverInstallerRunnerTest, TheLauncherRunsOnlyThePkexecContract) {
    OnlineDriverInstallerLauncher launcher(runner);
    DriverInstallPlan plan;
    plan.contract.runner = "shell";
    // The plan has no script yet, so the refusal rests on the runner's name alone.
    const auto unsupported = failureOf<UnsupportedError>(launcher.launch(plan, collect()));
    ASSERT_TRUE(unsupported);
    EXPECT_EQ(unsupported->toText(),
              "Unsupported operation: Unsupported online driver installer runner: shell");
    EXPECT_TRUE(stubCalls().isEmpty());

    plan.contract.runner = "bash_pkexec";
    // The plan owns the temporary folder, so the script exists as long as the plan does. The
    // script is written straight into that folder, where the launch expects it.
    plan.extractFolder = std::make_unique<QTemporaryDir>();
    plan.extractDirectory = plan.extractFolder->path();
    plan.scriptFile = writeScript(plan.extractDirectory, "install.sh", kRecordArguments);
    plan.installerArguments = {"--profile", "p 1"};
    await(launcher.launch(plan, collect()));
    EXPECT_EQ(nulSeparated(plan.extractDirectory + "/received-arguments"), plan.installerArguments);
}

// Closing the window mid-install destroys the runner; the installer is left to finish.
TEST_F(DriverInstallerRunnerTest, ARunningInstallerOutlivesItsRunner) {
    // The half second leaves time to destroy the runner while the script is still running.
    const QString path = script("sleep 0.5\necho finished > ./finished\n");
    auto runnerGone = std::make_unique<ShellInstallerRunner>(programs);
    bool done = false;
    // A coroutine lambda's captures live in the lambda object and not in the coroutine, so what it
    // needs is passed as parameters, which are kept in its own frame. The flag is set only if the
    // launch ends without an exception.
    auto watch = [](ShellInstallerRunner* r, ShellInstallerLaunchRequest rq, DriverInstallerLogCallback log,
                    bool* flag) -> QCoro::Task<> {
        auto t = r->launch(std::move(rq), std::move(log));
        co_await std::move(t);
        *flag = true;
    };
    auto running = watch(runnerGone.get(), request(path), collect(), &done);
    // The runner is destroyed only once an installer is counted as running; earlier, the test
    // would cover a launch that never got that far.
    ASSERT_TRUE(zv::test::waitUntil([&] { return runnerGone->runningInstallers() == 1; }));
    runnerGone.reset();
    // The pending launch must finish without its runner, so code in launch that runs after a
    // suspension cannot rely on the runner's members. The limit of 10000 ms keeps a lost resume
    // from hanging the test.
    EXPECT_TRUE(zv::test::waitUntil([&] { return done; }, 10000));
    // The file is written after the sleep, so it shows that the script ran to its end and was not
    // stopped with the runner.
    EXPECT_TRUE(QFile::exists(QFileInfo(path).dir().filePath("finished")));
}

}  // namespace
}  // namespace zv
