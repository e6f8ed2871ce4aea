#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/config/download_service_settings.h"
#include "core/errors/exceptions.h"
#include "core/preferences/preference_providers.h"
#include "core/services/http_client.h"
#include "features/app_update/data/datasources/app_update_remote_data_source.h"
#include "features/app_update/data/repositories/app_update_repository_impl.h"
#include "features/app_update/di/app_update_providers.h"
#include "features/app_update/domain/exceptions/app_update_exceptions.h"
#include "features/app_update/presentation/providers/app_update_notifier.h"
#include "firmware_catalogue_peer.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "version_document.h"

namespace zv {
namespace {

using Impl = AppUpdateRemoteDataSourceImpl;

const QString kDataFormatText =
    QStringLiteral("Data format error in app version check. Please contact support if this issue persists.");

QCoro::Task<> noPause() { co_return; }

// The simulated download service with the built-in version document, and data sources whose
// pauses between attempts are recorded instead of waited.
class AppUpdateFetch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.start());
        peer.addRoute(fwpeer::versionDocumentRoute());
    }

    RetryPolicy recordingPolicy() {
        RetryPolicy policy;
        policy.wait = [this](int ms) {
            pauses.push_back(ms);
            return noPause();
        };
        return policy;
    }

    std::unique_ptr<Impl> source(AppUpdateFetchLimits limits = {},
                                 std::optional<QString> base = std::nullopt) {
        return std::make_unique<Impl>(Impl::createHttpClient(limits), base.value_or(peer.baseUrl()), limits,
                                      recordingPolicy());
    }

    // The check's failure text; empty (and a failed test) when it succeeded. Its reason for the log
    // lands in lastReason.
    QString failureOf(Impl& impl) {
        lastReason.clear();
        try {
            test::await(impl.checkLatestVersion(QStringLiteral("26.08.1")));
            ADD_FAILURE() << "the check succeeded";
        } catch (const AppVersionCheckException& e) {
            lastReason = e.reason();
            return e.message();
        } catch (const ServerException& e) {
            return e.message();
        }
        return {};
    }

    fwpeer::FirmwareCataloguePeer peer;
    std::vector<int> pauses;
    QString lastReason;
};

TEST_F(AppUpdateFetch, SendsOneGetWithItsHeadersAndReadsTheDocument) {
    auto impl = source();
    const AppVersionModel model = test::await(impl->checkLatestVersion(QStringLiteral("26.08.1")));
    EXPECT_EQ(model.latestVersion, "26.09.0");
    EXPECT_EQ(model.currentVersion, "26.08.1");
    EXPECT_TRUE(model.isUpdateAvailable());
    ASSERT_EQ(peer.requests().size(), 1);
    const fwpeer::RequestRecord& r = peer.requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.rawTarget, fwpeer::kVersionDocumentPath);
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("User-Agent"), "ZantriViewer/1.0");
    EXPECT_TRUE(pauses.empty());
}

TEST_F(AppUpdateFetch, StatusesEndAsTheSharedTextsAndOnlyPassingOnesAreAskedAgain) {
    struct Case {
        int status;
        int requests;
        const char* text;
    };
    const Case cases[] = {
        {404, 1, "app version check not found. The server configuration may have changed."},
        {400, 1, "Bad request when fetching app version check. Please try again later."},
        {401, 1, "Authentication required to access app version check."},
        {403, 1, "Access denied to app version check. Please check your permissions."},
        {418, 1,
         "Client error while fetching app version check (HTTP 418). Please check your request and try "
         "again."},
        {408, 3, "Request timeout while fetching app version check. Please try again."},
        {429, 3, "Too many requests. Please wait a moment before trying again."},
        {500, 3, "Server error while fetching app version check. Please try again later."},
        {503, 3, "Service temporarily unavailable. Please try again in a few minutes."},
        {204, 3,
         "Failed to fetch app version check (HTTP 204). Please check your internet connection and try "
         "again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        fwpeer::Fault fault{QStringLiteral("/.zantriviewer/*")};
        fault.status = c.status;
        peer.setFaults({fault});
        peer.clearRequests();
        pauses.clear();
        auto impl = source();
        EXPECT_EQ(failureOf(*impl), QString::fromUtf8(c.text));
        EXPECT_EQ(peer.requests().size(), c.requests);
        EXPECT_EQ(pauses, c.requests == 3 ? std::vector<int>({2000, 3000}) : std::vector<int>{});
    }
}

TEST_F(AppUpdateFetch, ARecoveredAttemptAnswersAfterTheFailedOnes) {
    fwpeer::Fault fault{QStringLiteral("/.zantriviewer/*"), 2};
    fault.status = 503;
    peer.setFaults({fault});
    auto impl = source();
    EXPECT_EQ(test::await(impl->checkLatestVersion(QStringLiteral("26.08.1"))).latestVersion, "26.09.0");
    EXPECT_EQ(peer.requests().size(), 3);
    EXPECT_EQ(pauses, (std::vector<int>{2000, 3000}));
}

TEST_F(AppUpdateFetch, UnusableDocumentsEndAsDataFormatErrorsThatNameTheirCause) {
    struct Case {
        const char* name;
        fwpeer::Fault fault;
        const char* reason;  // what the log learns besides the shared text
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const char* reason, const std::function<void(fwpeer::Fault&)>& shape) {
        fwpeer::Fault f{QStringLiteral("/.zantriviewer/*")};
        shape(f);
        cases.push_back({name, f, reason});
    };
    add("not JSON", "FormatException: [json.exception.parse_error.101] parse error at line 1, column 1",
        [](fwpeer::Fault& f) { f.rawBody = QByteArray("<html>nope</html>"); });
    add("a list", "FormatException: The version document is not a JSON object",
        [](fwpeer::Fault& f) { f.jsonList = true; });
    add("null", "FormatException: The version document is not a JSON object",
        [](fwpeer::Fault& f) { f.jsonNull = true; });
    add("empty", "FormatException: [json.exception.parse_error.101] parse error at line 1, column 1",
        [](fwpeer::Fault& f) { f.emptyBody = true; });
    add("a key of the wrong type",
        R"(FormatException: Version document key "latest_version" is not a string)",
        [](fwpeer::Fault& f) { f.rawBody = QByteArray(R"({"latest_version": 27})"); });
    add("nested deeper than the reader goes", "FormatException: version document nested too deeply",
        [](fwpeer::Fault& f) {
            f.rawBody = R"({"release_notes":)" + QByteArray(1000, '[') + QByteArray(1000, ']') + "}";
        });
    add("one byte over 64 KiB, announced", "HttpException [answer too large]: Answer of ",
        [](fwpeer::Fault& f) { f.rawBody = "{\"pad\": \"" + QByteArray(64 * 1024, 'p') + "\"}"; });
    add("200,000 levels deep: too large before it is read", "HttpException [answer too large]: Answer of ",
        [](fwpeer::Fault& f) { f.rawBody = QByteArray(200000, '[') + QByteArray(200000, ']'); });
    // Far larger than what loopback's socket buffers hold, so only a client that reads it through
    // lets the peer write all of it.
    static constexpr qint64 kFloodBytes = 64 * 1024 * 1024;
    add("a flood without a length", "HttpException [answer too large]: Answer of ", [](fwpeer::Fault& f) {
        f.floodBytes = kFloodBytes;
        f.floodUnannounced = true;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.setFaults({c.fault});
        peer.clearRequests();
        auto impl = source();
        EXPECT_EQ(failureOf(*impl), kDataFormatText);
        EXPECT_TRUE(lastReason.startsWith(QString::fromUtf8(c.reason))) << lastReason.toStdString();
        EXPECT_EQ(peer.requests().size(), 3) << "every kind of failure is asked again";
    }
    EXPECT_EQ(peer.floodsWrittenThrough(), 0) << "the floods were cut, not read through";
}

TEST_F(AppUpdateFetch, ARefusedRedirectIsNamedAndNotTakenForAFormatError) {
    fwpeer::Fault moved{QStringLiteral("/.zantriviewer/*")};
    moved.redirectTo = peer.baseUrl() + QStringLiteral("/elsewhere/.version_info.json");
    peer.setFaults({moved});
    auto impl = source();
    EXPECT_EQ(failureOf(*impl),
              "Network error while fetching app version check. Please check your internet connection and try "
              "again.");
    EXPECT_TRUE(lastReason.startsWith("HttpException [bad response]: Refused redirect (HTTP 302) from "))
        << lastReason.toStdString();
    EXPECT_TRUE(lastReason.endsWith(" to " + moved.redirectTo)) << lastReason.toStdString();
    EXPECT_EQ(peer.requests().size(), 3) << "the redirect target is never asked";
}

TEST_F(AppUpdateFetch, AStallEndsAtTheLimit) {
    fwpeer::Fault stall{QStringLiteral("/.zantriviewer/*")};
    stall.stall = true;
    stall.cutAfter = 10;
    peer.setFaults({stall});
    AppUpdateFetchLimits limits;
    limits.timeoutMs = 300;
    auto impl = source(limits);
    EXPECT_EQ(
        failureOf(*impl),
        "Connection timeout while fetching app version check. Please check your internet connection and try "
        "again.");
    EXPECT_EQ(pauses.size(), 2);
}

TEST_F(AppUpdateFetch, AddressesAreCheckedBeforeAnyRequest) {
    struct Case {
        QString base;
        const char* text;
    };
    const Case refused[] = {
        {QString(), "The app version check is off: no download service address is set."},
        {QStringLiteral("  "), "The app version check is off: no download service address is set."},
        {QStringLiteral("http://downloads.zantri-cameras.example"),
         "Refusing download service address: http://downloads.zantri-cameras.example"},
        {QStringLiteral("ftp://127.0.0.1:21"), "Refusing download service address: ftp://127.0.0.1:21"},
        {QStringLiteral("http://user:secret@10.1.2.3"), "Refusing download service address: http://10.1.2.3"},
        {QStringLiteral("no address"), "Refusing download service address: no address"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.base.toStdString());
        pauses.clear();
        auto impl = source({}, c.base);
        EXPECT_EQ(failureOf(*impl), QString::fromUtf8(c.text));
        EXPECT_TRUE(pauses.empty()) << "refused once, not asked again";
    }
    // Loopback by name, with a trailing slash, is fine over plain http.
    auto local = source({}, QStringLiteral("http://localhost:%1/").arg(peer.port()));
    EXPECT_EQ(test::await(local->checkLatestVersion(QStringLiteral("26.08.1"))).latestVersion, "26.09.0");
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests()[0].rawTarget, fwpeer::kVersionDocumentPath);
}

TEST_F(AppUpdateFetch, ADataSourceClosedMidCheckEndsItWithoutAnotherAttempt) {
    fwpeer::Fault stall{QStringLiteral("/.zantriviewer/*")};
    stall.stall = true;
    peer.setFaults({stall});
    auto impl = source();
    bool ended = false;
    QString text;
    auto runner = [](Impl* source, bool* ended, QString* text) -> QCoro::Task<> {
        try {
            auto checking = source->checkLatestVersion(QStringLiteral("26.08.1"));
            co_await std::move(checking);
        } catch (const ServerException& e) {
            *text = e.message();
        }
        *ended = true;
    };
    auto running = runner(impl.get(), &ended, &text);
    ASSERT_TRUE(test::waitUntil([&] { return peer.requests().size() == 1; })) << "the check is under way";
    impl.reset();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(text, "The app version check ended: its HTTP client was closed.");
    EXPECT_TRUE(pauses.empty());
    test::settle();
}

// A data source that fails as the test says.
class FailingDataSource final : public AppUpdateRemoteDataSource {
public:
    std::function<void()> fail;
    QCoro::Task<AppVersionModel> checkLatestVersion(QString) override {
        fail();
        co_return AppVersionModel{};
    }
};

TEST(AppUpdateRepository, WrapsEveryFailureInAnAppUpdateException) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* type;
        const char* message;
    };
    const Case cases[] = {
        {"server", [] { throw ServerException(QStringLiteral("down")); }, "AppUpdateServerException", "down"},
        {"validation", [] { throw ValidationException(QStringLiteral("odd")); },
         "AppUpdateValidationException", "odd"},
        {"own", [] { throw AppUpdateValidationException(QStringLiteral("mine")); },
         "AppUpdateValidationException", "mine"},
        {"other", [] { throw StateError(QStringLiteral("broken")); }, "AppUpdateServerException",
         "Failed to check for updates: Bad state: broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingDataSource source;
        source.fail = c.fail;
        AppUpdateRepositoryImpl repository(source);
        try {
            test::await(repository.checkForUpdates(QStringLiteral("26.08.1")));
            ADD_FAILURE() << "no failure";
        } catch (const AppUpdateException& e) {
            EXPECT_EQ(e.typeName(), c.type);
            EXPECT_EQ(e.message(), c.message);
            if (QString::fromUtf8(c.name) != "own") {
                EXPECT_TRUE(e.cause()) << "the cause is kept";
            }
        }
    }
}

TEST_F(AppUpdateFetch, AVersionBreakingTheRuleSendsNothing) {
    auto impl = source();
    AppUpdateRepositoryImpl repository(*impl);
    for (const char* version : {"26.8", "26.08.1-rc1", "26.08.1_beta_"}) {
        CheckAppVersionUseCase check(repository, QString::fromUtf8(version));
        try {
            test::await(check(CheckAppVersionParams{QString::fromUtf8(version)}));
            ADD_FAILURE() << version;
        } catch (const AppUpdateValidationException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid version format: ") + version);
        }
    }
    EXPECT_TRUE(peer.requests().empty());
    CheckAppVersionUseCase beta(repository, QStringLiteral("26.09.0_beta_1"));
    const AppVersionEntity entity =
        test::await(beta(CheckAppVersionParams{QStringLiteral("26.09.0_beta_1")}));
    EXPECT_TRUE(entity.isUpdateAvailable()) << "a beta counts the release of its base version";
}

// The providers as the application makes them, from the About dialog's provider down.
class AppUpdateRoad : public AppUpdateFetch {
protected:
    void SetUp() override {
        AppUpdateFetch::SetUp();
        container = std::make_unique<ProviderContainer>();
        container->overrideWith(preferenceStoreProvider, std::unique_ptr<PreferenceStore>(
                                                             std::make_unique<InMemoryPreferenceStore>()));
        container->overrideWith(appDownloadBaseUrlProvider, std::make_unique<const QString>(peer.baseUrl()));
    }
    void TearDown() override {
        test::settle();
        container.reset();
    }
    void withRecordedPauses() {
        container->overrideFactory(appUpdateRemoteDataSourceProvider, [this](ProviderContainer&) {
            return std::unique_ptr<AppUpdateRemoteDataSource>(std::make_unique<Impl>(
                Impl::createHttpClient(), peer.baseUrl(), AppUpdateFetchLimits{}, recordingPolicy()));
        });
    }
    const RefreshableAppVersionState& answer() {
        auto& version = container->read(refreshableAppVersionProvider);
        EXPECT_TRUE(test::waitUntil([&] { return !version.state().isLoading; }, 10000));
        return version.state();
    }

    std::unique_ptr<ProviderContainer> container;
    test::LogCapture log;
};

TEST_F(AppUpdateRoad, TheAboutProviderRunsOneCheckAndLogsItsComparisonOnce) {
    container->read(appUpdateUIStateProvider);
    const RefreshableAppVersionState& state = answer();
    ASSERT_TRUE(state.value);
    EXPECT_EQ(state.value->latestVersion, "26.09.0");
    container->read(appUpdateUIStateProvider);
    state.value->isUpdateAvailable();
    test::settle();
    EXPECT_EQ(peer.requests().size(), 1) << "one check per run";
    EXPECT_EQ(log.withMessage(QStringLiteral("[AppVersionEntity] Regular version check: current=26.08.1, "
                                             "latest=26.09.0, updateAvailable=true"))
                  .size(),
              1);
    EXPECT_TRUE(log.withMessage(QStringLiteral("Error checking app version")).empty());
    EXPECT_EQ(container->read(appUpdateProvider).state(), AppUpdateEntity{}) << "the update run stays idle";
}

TEST_F(AppUpdateRoad, ThreeUnavailableAnswersEndInTheErrorLineAndNoResult) {
    withRecordedPauses();
    fwpeer::Fault fault{QStringLiteral("/.zantriviewer/*")};
    fault.status = 503;
    peer.setFaults({fault});
    container->read(appUpdateUIStateProvider);
    EXPECT_FALSE(answer().value);
    EXPECT_EQ(peer.requests().size(), 3);
    EXPECT_EQ(pauses, (std::vector<int>{2000, 3000}));
    const auto errors = log.withMessage(QStringLiteral("Error checking app version"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].tag, "RefreshableAppVersionProvider");
    EXPECT_EQ(errors[0].level, LogLevel::error);
    EXPECT_EQ(errors[0].error,
              "AppUpdateServerException: Service temporarily unavailable. Please try again in a "
              "few minutes. Cause: HTTP 503");
}

TEST_F(AppUpdateRoad, TheErrorLineNamesWhichFailureLayBehindTheSharedText) {
    withRecordedPauses();
    fwpeer::Fault deep{QStringLiteral("/.zantriviewer/*")};
    deep.rawBody = R"({"release_notes":)" + QByteArray(1000, '[') + QByteArray(1000, ']') + "}";
    peer.setFaults({deep});
    container->read(appUpdateUIStateProvider);
    EXPECT_FALSE(answer().value);
    const auto errors = log.withMessage(QStringLiteral("Error checking app version"));
    ASSERT_EQ(errors.size(), 1);
    const QString error = errors[0].error.value_or(QString());
    EXPECT_TRUE(error.startsWith(
        "AppUpdateServerException: Data format error in app version check. Please contact support if this "
        "issue persists. Cause: FormatException: version document nested too deeply"))
        << error.toStdString();
}

// A download service address may hold a user and password: the failed check's log line names the
// address without them, before the log's own mask and as app.log writes it.
TEST_F(AppUpdateRoad, TheFailuresLogLineNamesTheServiceWithoutItsPassword) {
    QUrl base(peer.baseUrl());
    base.setUserName(QStringLiteral("user"));
    base.setPassword(QStringLiteral("Top Secret"));
    const QString signedIn = QString::fromLatin1(base.toEncoded());
    container->overrideFactory(appUpdateRemoteDataSourceProvider, [this, signedIn](ProviderContainer&) {
        return std::unique_ptr<AppUpdateRemoteDataSource>(std::make_unique<Impl>(
            Impl::createHttpClient(), signedIn, AppUpdateFetchLimits{}, recordingPolicy()));
    });
    fwpeer::Fault moved{QStringLiteral("/.zantriviewer/*")};
    moved.redirectTo = peer.baseUrl() + QStringLiteral("/moved");
    peer.setFaults({moved});
    container->read(appUpdateUIStateProvider);
    EXPECT_FALSE(answer().value);
    const auto errors = log.withMessage(QStringLiteral("Error checking app version"));
    ASSERT_EQ(errors.size(), 1);
    const QString error = errors[0].error.value_or(QString());
    EXPECT_TRUE(error.contains("Refused redirect (HTTP 302) from " + peer.baseUrl() +
                               "/.zantriviewer/.version_info.json to "))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Secret"))) << error.toStdString();
    const QString line = AppLogger::formatLogEntryForFile(LogEntry(
        errors[0].message, errors[0].level, errors[0].tag, QDateTime::currentDateTime(), errors[0].error));
    EXPECT_TRUE(line.contains(QStringLiteral("Refused redirect"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Secret"))) << line.toStdString();
}

TEST_F(AppUpdateRoad, AnEmptyAddressTurnsTheCheckOffWithoutARequest) {
    container->overrideWith(appDownloadBaseUrlProvider, std::make_unique<const QString>());
    container->read(appUpdateUIStateProvider);
    EXPECT_FALSE(answer().value);
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_EQ(log.withMessage(QStringLiteral("Error checking app version")).size(), 1);
}

TEST_F(AppUpdateRoad, ACheckStillRunningWhenTheContainerEndsTouchesNothingFreed) {
    withRecordedPauses();
    fwpeer::Fault stall{QStringLiteral("/.zantriviewer/*")};
    stall.stall = true;
    peer.setFaults({stall});
    container->read(appUpdateUIStateProvider);
    ASSERT_TRUE(test::waitUntil([&] { return peer.requests().size() == 1; })) << "the check is under way";
    container.reset();
    // The aborted request ends on the event loop, after everything it could reach was freed.
    test::waitUntil([] { return false; }, 300);
    test::settle();
    EXPECT_TRUE(pauses.empty()) << "no attempt after the close";
}

TEST(DownloadServiceSettings, EnvironmentThenPreferenceThenDefault) {
    InMemoryPreferenceStore prefs;
    const QByteArray saved = qgetenv(DownloadServiceSettings::kEnvironmentVariable);
    const bool wasSet = qEnvironmentVariableIsSet(DownloadServiceSettings::kEnvironmentVariable);
    qunsetenv(DownloadServiceSettings::kEnvironmentVariable);
    EXPECT_EQ(DownloadServiceSettings::baseUrl(prefs), "https://downloads.zantri-cameras.example");
    prefs.setString(QString::fromLatin1(DownloadServiceSettings::kPreferenceKey),
                    QStringLiteral(" http://127.0.0.1:9 "));
    EXPECT_EQ(DownloadServiceSettings::baseUrl(prefs), "http://127.0.0.1:9");
    prefs.setString(QString::fromLatin1(DownloadServiceSettings::kPreferenceKey), QString());
    EXPECT_EQ(DownloadServiceSettings::baseUrl(prefs), "") << "stored empty: off";
    qputenv(DownloadServiceSettings::kEnvironmentVariable, "http://127.0.0.2:8");
    EXPECT_EQ(DownloadServiceSettings::baseUrl(prefs), "http://127.0.0.2:8");
    qputenv(DownloadServiceSettings::kEnvironmentVariable, "");
    prefs.setString(QString::fromLatin1(DownloadServiceSettings::kPreferenceKey),
                    QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(DownloadServiceSettings::baseUrl(prefs), "") << "set but empty: off";
    if (wasSet) {
        qputenv(DownloadServiceSettings::kEnvironmentVariable, saved);
    } else {
        qunsetenv(DownloadServiceSettings::kEnvironmentVariable);
    }
}

}  // namespace
}  // namespace zv
