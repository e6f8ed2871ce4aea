/*
 * Exercises the small shared services: platform probes, asset and folder lookup, retries, pauses
 * and the wording of error messages. Most tests run a table of inputs against exact results, since
 * the texts are part of what is checked. Helpers put environment variables back, turn captured log
 * entries into lines and record retry waits instead of sleeping. Coroutines are run to their end
 * through test::await.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/async/owned_delay.h"
#include "core/platform/app_directories.h"
#include "core/services/error_message_service.h"
#include "core/services/retry_service.h"
#include "core/utils/app_logger.h"
#include "core/utils/file_utils.h"
#include "core/utils/platform_utils.h"
#include "support/log_capture.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// A failed ASSERT returns from this helper only, not from the calling test. The file is closed
// when f goes out of scope, so the content is on disk once the call returns.
void touch(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Restores environment variables changed by a test.
class EnvGuard {
public:
    explicit EnvGuard(std::initializer_list<const char*> names) {
        // Whether the variable was set is stored separately, because qgetenv gives an empty value
        // both for an unset variable and for one set to nothing.
        for (const char* n : names) saved_.emplace_back(n, qEnvironmentVariableIsSet(n), qgetenv(n));
    }
    ~EnvGuard() {
        for (const auto& [n, wasSet, value] : saved_) {
            if (wasSet)
                qputenv(n, value);
            else
                qunsetenv(n);
        }
    }

private:
    // The names are kept as bare pointers, so they must outlive the guard; string literals do.
    std::vector<std::tuple<const char*, bool, QByteArray>> saved_;
};

// What the process-wide logger handed to the developer log, one "level|tag|message|key=value" line
// an entry.
QStringList lines(const test::LogCapture& log) {
    QStringList out;
    for (const auto& e : log.entries()) {
        QString line = QStringLiteral("%1|%2|%3").arg(logLevelValue(e.level)).arg(e.tag, e.message);
        // An entry without data ends after its message, with no trailing bar.
        if (e.data) {
            for (const auto& [k, v] : *e.data) line += QStringLiteral("|%1=%2").arg(k, v.toString());
        }
        out << line;
    }
    return out;
}

}  // namespace

TEST(PlatformUtils, ProbesByExecutablePathAndPlatformVersion) {
    const std::vector<std::pair<QString, bool>> paths{
        {"/opt/viewer-elinux/bin/viewer", true}, {"/usr/bin/viewer", false}, {"", false}};
    for (const auto& [path, expected] : paths)
        EXPECT_EQ(PlatformUtils::isElinuxExecutablePath(path), expected) << path.toStdString();

    // The match ignores case, as AMD64 shows, and needs more than a 64 in the text: linux_arm64 is
    // refused.
    const std::vector<std::pair<QString, bool>> versions{{"Qt 6.4.2 on \"linux_x64\"", true},
                                                         {"Qt 6.4.2 on \"linux_arm64\"", false},
                                                         {"something AMD64 build", true},
                                                         {"", false}};
    for (const auto& [v, expected] : versions)
        EXPECT_EQ(PlatformUtils::isX64PlatformVersion(v), expected) << v.toStdString();

    EXPECT_EQ(PlatformUtils::executablePath(), QCoreApplication::applicationFilePath());
    // The expected value comes from the path of the running test program, so the check holds in
    // whatever folder it was built.
    EXPECT_EQ(PlatformUtils::isElinuxBuild(), QCoreApplication::applicationFilePath().contains("elinux"));
#if defined(__x86_64__)
    EXPECT_TRUE(PlatformUtils::isX64Build());
#elif defined(__aarch64__)
    EXPECT_FALSE(PlatformUtils::isX64Build());
#endif
}

TEST(FileUtils, ResolvesAssetsBelowTheBundle) {
    QTemporaryDir bundle;
    // Asset paths are looked up below data/app_assets in the bundle, so assets/svg/logo.svg ends
    // up with assets twice in its full path.
    const QString assets = bundle.path() + "/data/app_assets/assets/svg";
    QDir().mkpath(assets);
    touch(assets + "/logo.svg");
    EXPECT_EQ(FileUtils::resolveAssetPath("assets/svg/logo.svg", bundle.path()), assets + "/logo.svg");
    // A folder resolves just as a file does.
    EXPECT_EQ(FileUtils::resolveAssetPath("assets/svg", bundle.path()), assets);
    // An asset that is not found comes back as it was given, not as an empty path or a failure.
    EXPECT_EQ(FileUtils::resolveAssetPath("assets/svg/missing.svg", bundle.path()), "assets/svg/missing.svg");
    // An absolute path is passed through without the bundle in front of it.
    EXPECT_EQ(FileUtils::resolveAssetPath("/etc/hostname", bundle.path()), "/etc/hostname");
}

TEST(FileUtils, SingleFileInDirectory) {
    QTemporaryDir tmp;
    auto dir = [&](const QString& name) {
        QDir().mkpath(tmp.path() + "/" + name);
        return tmp.path() + "/" + name;
    };
    const QString one = dir("one");
    touch(one + "/fw.bin");
    // The subfolder and the link stand beside the one regular file and must neither be counted nor
    // returned.
    QDir().mkpath(one + "/sub");
    QFile::link(one + "/fw.bin", one + "/link.bin");  // links do not count
    EXPECT_EQ(FileUtils::getSingleFileInDirectory(one), one + "/fw.bin");

    const QString two = dir("two");
    touch(two + "/a.bin");
    // Hidden files count, which is why the expected failure below speaks of two files.
    touch(two + "/.hidden");
    const QString empty = dir("empty");
    // A folder is not a file, so this directory is still reported as having none.
    QDir().mkpath(empty + "/only_a_folder");
    struct Case {
        QString path;
        QString text;
    };
    const std::vector<Case> failures{
        {two, "FileSystemException: Expected a single file but found 2, path = '" + two + "'"},
        {empty, "FileSystemException: No files found in directory, path = '" + empty + "'"},
        {tmp.path() + "/none",
         "FileSystemException: Directory does not exist, path = '" + tmp.path() + "/none'"},
    };
    for (const auto& c : failures) {
        try {
            FileUtils::getSingleFileInDirectory(c.path);
            // Reached only when the call returns normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no failure for " << c.path.toStdString();
        } catch (const FileSystemException& e) {
            EXPECT_EQ(e.toText(), c.text);
            EXPECT_EQ(e.path(), c.path);
        }
    }
}

TEST(AppDirectories, FallsBackToHomeAndLogsOnlyResolverFailures) {
    // Both variables are changed below, so they are saved first and put back even when an
    // assertion ends the test early.
    EnvGuard env{"HOME", "USERPROFILE"};
    QTemporaryDir tmp;
    // The home folder is the temporary one, so a fallback can be recognised by its path.
    qputenv("HOME", tmp.path().toLocal8Bit());
    test::LogCapture log;
    // Stands for a resolver that fails outright, as opposed to one that names a folder which does
    // not exist.
    auto failing = []() -> std::optional<QString> { throw StateError("no xdg"); };

    QDir().mkpath(tmp.path() + "/Documents");
    EXPECT_EQ(AppDirectories::documentsWithFallback(
                  [&] { return std::optional<QString>(tmp.path() + "/Documents"); }),
              tmp.path() + "/Documents");
    EXPECT_EQ(
        AppDirectories::documentsWithFallback([&] { return std::optional<QString>(tmp.path() + "/none"); }),
        tmp.path());
    // Documents exists below home by now, yet a failed resolver leads to home itself, not to that
    // subfolder.
    EXPECT_EQ(AppDirectories::documentsWithFallback(failing), tmp.path());
    // Three lookups but one entry: neither the folder that was found nor the missing one is
    // logged. This entry carries no error data, while the one for downloads does.
    EXPECT_EQ(
        lines(log),
        QStringList{"2|AppDirectories|Documents directory unavailable, falling back to home directory"});

    // Drops the documents entry so that the checks below see only what the downloads lookups log.
    log.clear();
    EXPECT_EQ(
        AppDirectories::downloadsWithFallback([&] { return std::optional<QString>(tmp.path() + "/none"); }),
        tmp.path());
    EXPECT_TRUE(lines(log).isEmpty()) << "a missing folder is not a failure";
    QDir().mkpath(tmp.path() + "/Downloads");
    EXPECT_EQ(AppDirectories::downloadsWithFallback(
                  [&] { return std::optional<QString>(tmp.path() + "/Downloads"); }),
              tmp.path() + "/Downloads");
    EXPECT_EQ(AppDirectories::downloadsWithFallback(failing), tmp.path());
    EXPECT_EQ(lines(log),
              QStringList{"2|AppDirectories|Downloads directory unavailable, falling back to home "
                          "directory|error=Bad state: no xdg"});

    // With HOME gone, USERPROFILE takes its place. The value is returned as given, although no
    // such folder was created here.
    qunsetenv("HOME");
    qputenv("USERPROFILE", "/users/win");
    EXPECT_EQ(AppDirectories::homeDirectoryPath(), "/users/win");
    qunsetenv("USERPROFILE");
    try {
        // With both variables unset there is nothing to fall back to, so the lookup throws about
        // the missing home folder and not the resolver's own "no xdg".
        AppDirectories::documentsWithFallback(failing);
        ADD_FAILURE() << "no failure without a home folder";
    } catch (const StateError& e) {
        EXPECT_EQ(e.toText(), "Bad state: HOME and USERPROFILE are both unavailable.");
    }
}

namespace {
struct RetryRun {
    std::vector<int> waits;
    int calls = 0;
    // The returned policy points back at this object, so the run must outlive every use of the
    // policy.
    RetryPolicy policy() {
        RetryPolicy p;
        // Records the requested pause and finishes at once, so the tests can check waits of
        // several seconds without spending them.
        p.wait = [this](int ms) -> QCoro::Task<> {
            waits.push_back(ms);
            co_return;
        };
        return p;
    }
};
}  // namespace

TEST(RetryService, ThreeAttemptsTwoThenThreeSecondsApart) {
    struct Case {
        const char* name;
        int failuresBeforeSuccess;
        int expectedCalls;
        std::vector<int> expectedWaits;
        std::optional<QString> expectedError;
    };
    // In the second case calls 1 and 2 throw and call 3 answers 42, with a wait after each
    // failure. When everything fails there are still only two waits, because the last failure is
    // passed on without another pause.
    const std::vector<Case> cases{
        {"first try works", 0, 1, {}, std::nullopt},
        {"third try works", 2, 3, {2000, 3000}, std::nullopt},
        {"always fails: third failure passed on",
         99,
         3,
         {2000, 3000},
         QStringLiteral("Exception: attempt 3")},
    };
    for (const auto& c : cases) {
        RetryRun run;
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine, so op
        // is a named local that lives until the await is over.
        auto op = [&]() -> QCoro::Task<int> {
            ++run.calls;
            if (run.calls <= c.failuresBeforeSuccess)
                throw PlainException(QStringLiteral("attempt %1").arg(run.calls));
            co_return 42;
        };
        std::optional<QString> error;
        try {
            EXPECT_EQ(test::await(RetryService::executeWithRetry<int>(op, "app version check", run.policy())),
                      42)
                << c.name;
        } catch (const PlainException& e) {
            error = e.toText();
        }
        EXPECT_EQ(run.calls, c.expectedCalls) << c.name;
        EXPECT_EQ(run.waits, c.expectedWaits) << c.name;
        EXPECT_EQ(error, c.expectedError) << c.name;
    }
}

TEST(RetryService, AFailureThePolicyRefusesIsPassedOnAtOnce) {
    RetryRun run;
    RetryPolicy p = run.policy();
    // An exception_ptr does not reveal its type, so the failure is thrown again here and sorted by
    // the catch clauses.
    p.shouldRetry = [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const StateError&) {
            return false;
        } catch (...) {
            return true;
        }
    };
    auto op = [&]() -> QCoro::Task<int> {
        ++run.calls;
        if (run.calls == 1) throw PlainException(QStringLiteral("worth another try"));
        throw StateError(QStringLiteral("final"));
        // Never reached, but it makes the lambda a coroutine: the exceptions are then stored in
        // the task and surface when it is awaited, instead of leaving the call itself.
        co_return 0;
    };
    EXPECT_THROW(test::await(RetryService::executeWithRetry<int>(op, "x", p)), StateError);
    EXPECT_EQ(run.calls, 2);
    // Only the first failure is followed by a wait; the refused one ends the run although a third
    // attempt would have been left.
    EXPECT_EQ(run.waits, std::vector<int>{2000});
}

TEST(RetryService, RealWaitsUseTheEventLoop) {
    RetryPolicy p;
    // Only the first delay is shortened. The wait function keeps its default, so this run goes
    // through real pauses.
    p.initialDelayMs = 5;
    int calls = 0;
    auto op = [&]() -> QCoro::Task<QString> {
        if (++calls < 3) throw PlainException("flaky");
        co_return QStringLiteral("ok");
    };
    EXPECT_EQ(test::await(RetryService::executeWithRetry<QString>(op, "x", p)), "ok");
    EXPECT_EQ(calls, 3);
}

TEST(Delay, NeverEndsEarly) {
    // A coarse timer ends some of these a few milliseconds early.
    for (int i = 0; i < 4; ++i) {
        QElapsedTimer elapsed;
        // Started before the pause is created, so the measured time can only be longer than the
        // pause, and a result below 300 means it ended early.
        elapsed.start();
        test::await(delay(300));
        EXPECT_GE(elapsed.elapsed(), 300);
    }
}

TEST(Delay, AnOwnedPauseRunsInFullOrEndsWithItsOwner) {
    {
        QObject owner;
        QElapsedTimer elapsed;
        elapsed.start();
        // True means that the pause ran its full time; false, as below, that the owner was gone
        // first.
        EXPECT_TRUE(test::await(delayWhileAlive(&owner, 50)));
        EXPECT_GE(elapsed.elapsed(), 50);
    }
    // Destroyed mid-pause: the wait ends inside the destructor, not when a timer fires that nobody
    // would run at exit.
    auto* owner = new QObject;
    // A minute is far longer than the test should take, so the pause cannot be over by the time
    // the owner is deleted.
    auto pause = delayWhileAlive(owner, 60'000);
    EXPECT_FALSE(pause.isReady());
    delete owner;
    // No event loop runs between the delete and this check, so the task must already be finished.
    // It is an ASSERT because awaiting an unfinished pause could hold the test for the whole
    // minute.
    ASSERT_TRUE(pause.isReady());
    EXPECT_FALSE(test::await(std::move(pause)));

    // A null owner counts as one already gone: the answer is false.
    EXPECT_FALSE(test::await(delayWhileAlive(nullptr, 60'000)));
}

TEST(ErrorMessageService, NetworkErrorsByFirstMatchingWord) {
    const QString tail = " Please check your internet connection and try again.";
    // The order of the checks matters where several words match. "SocketException: Connection
    // TIMEOUT" names both a connection and a timeout, and the timeout wins, whatever its case.
    // Text with no known word gets the general network message.
    const std::vector<std::pair<QString, QString>> table{
        {"SocketException: Connection TIMEOUT",
         "Connection timeout while fetching app version check." + tail},
        {"HttpException [receive timeout]: x", "Connection timeout while fetching app version check." + tail},
        {"SocketException: refused", "Network connection error while fetching app version check." + tail},
        {"connection reset by peer", "Network connection error while fetching app version check." + tail},
        {"HandshakeException: CERTIFICATE_VERIFY_FAILED",
         "Security certificate error while fetching app version check. Please check your system time and try "
         "again."},
        {"TLS alert",
         "Security certificate error while fetching app version check. Please check your system time and try "
         "again."},
        {"Failed host lookup", "Unable to reach the server for app version check." + tail},
        {"dns failure", "Unable to reach the server for app version check." + tail},
        {"FormatException: Unexpected character",
         "Data format error in app version check. Please contact support if this issue persists."},
        {"bad json",
         "Data format error in app version check. Please contact support if this issue persists."},
        {"something odd", "Network error while fetching app version check." + tail},
    };
    for (const auto& [error, expected] : table) {
        EXPECT_EQ(ErrorMessageService::getNetworkErrorMessage(error), expected) << error.toStdString();
    }
    // An exception object is judged by its text just as a string is, and the second argument
    // replaces the default subject of the message.
    EXPECT_EQ(ErrorMessageService::getNetworkErrorMessage(PlainException("json"), "driver list"),
              "Data format error in driver list. Please contact support if this issue persists.");
}

TEST(ErrorMessageService, HttpStatuses) {
    // Statuses without wording of their own fall back by range: 405 and 499 to the client message,
    // 501 to the server message, both with the number in the text. A status outside these ranges,
    // such as 302, gets the general failure.
    const std::vector<std::pair<int, QString>> table{
        {400, "Bad request when fetching app version check. Please try again later."},
        {401, "Authentication required to access app version check."},
        {403, "Access denied to app version check. Please check your permissions."},
        {404, "app version check not found. The server configuration may have changed."},
        {405,
         "Client error while fetching app version check (HTTP 405). Please check your request and try "
         "again."},
        {408, "Request timeout while fetching app version check. Please try again."},
        {429, "Too many requests. Please wait a moment before trying again."},
        {499,
         "Client error while fetching app version check (HTTP 499). Please check your request and try "
         "again."},
        {500, "Server error while fetching app version check. Please try again later."},
        {501, "Server error while fetching app version check (HTTP 501). Please try again later."},
        {502, "Bad gateway error. The server is temporarily unavailable."},
        {503, "Service temporarily unavailable. Please try again in a few minutes."},
        {504, "Gateway timeout. The server took too long to respond."},
        {302,
         "Failed to fetch app version check (HTTP 302). Please check your internet connection and try "
         "again."},
    };
    for (const auto& [status, expected] : table)
        EXPECT_EQ(ErrorMessageService::getHttpErrorMessage(status), expected) << status;
}
