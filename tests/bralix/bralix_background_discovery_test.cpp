#include <stdexcept>

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/bralix/data/services/background_bralix_discovery_service_impl.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/usecases/discover_bralix_devices_usecase.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kBackgroundTag = "BackgroundBralixDiscovery";

class ScanGate : public QObject {
    Q_OBJECT
public:
    std::optional<QList<BralixEntity>> devices;
    std::exception_ptr failure;
    bool done = false;

    // A scan answers once; later answers are ignored.
    void finish(QList<BralixEntity> found) {
        if (done) return;
        devices = std::move(found);
        done = true;
        emit finished();
    }
    void fail(std::exception_ptr e) {
        if (done) return;
        failure = std::move(e);
        done = true;
        emit finished();
    }

signals:
    void finished();
};

BralixEntity cameraAt(const QString& ip) { return BralixEntity(BralixEntityFields{.ip = ip, .port = 8080}); }

// A repository whose scans end when the test says so; nothing else is used.
class ScanOnlyRepository final : public BralixRepository {
public:
    std::vector<std::shared_ptr<ScanGate>> scans;

    QCoro::Task<QList<BralixEntity>> discoverDevices() override {
        auto gate = std::make_shared<ScanGate>();
        scans.push_back(gate);
        if (!gate->done) co_await qCoro(gate.get(), &ScanGate::finished);
        if (gate->failure) std::rethrow_exception(gate->failure);
        QList<BralixEntity> found = *gate->devices;
        co_return found;
    }
    // What the last scan hears; a camera given to it counts as answered at once.
    std::function<void(const BralixEntity&)> heard;
    QCoro::Task<QList<BralixEntity>> discoverDevices(
        std::function<void(const BralixEntity&)> onFound) override {
        heard = std::move(onFound);
        return discoverDevices();
    }
    void endDiscoveries() override {
        ++ends;
        for (const auto& gate : scans) {
            if (!gate->done) gate->finish({cameraAt("127.0.0.9")});
        }
    }
    int ends = 0;
    // clang-format off
    QCoro::Task<BralixSystemStatus> getSystemStatus(QString, int) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<BralixCodec>> getCodecs(QString, int) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<BralixStreamFormat>> getStreamFormats(QString, int) override { throw std::logic_error("unused"); }
    QCoro::Task<BralixStreamStatus> getStreamStatus(QString, int) override { throw std::logic_error("unused"); }
    QCoro::Task<QString> startStream(QString, int, QString, QString, int, int, int) override { throw std::logic_error("unused"); }
    QCoro::Task<void> stopStream(QString, int) override { throw std::logic_error("unused"); }
    QCoro::Task<void> updateStreamFormat(QString, int, QString, int, int, int) override { throw std::logic_error("unused"); }
    QCoro::Task<void> updateCodec(QString, int, QString) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<BralixModelRecord>> getAiModels(QString, int) override { throw std::logic_error("unused"); }
    QCoro::Task<BralixModelRecord> loadAiModelById(QString, int, QString) override { throw std::logic_error("unused"); }
    QCoro::Task<BralixModelRecord> uploadAiModelPackage(QString, int, QString) override { throw std::logic_error("unused"); }
    // clang-format on
};

std::exception_ptr discoveryFailure() {
    return std::make_exception_ptr(BralixDiscoveryException("Failed to discover Bralix devices"));
}

class BackgroundBralixDiscoveryTest : public ::testing::Test {
protected:
    QCoro::Task<> startService(BackgroundBralixDiscoveryService& s, int intervalMs = 3600000) {
        return s.start(
            {intervalMs}, [this](const QList<BralixEntity>& d) { delivered.push_back(d); },
            [this](const QString& e) { errors << e; });
    }

    int scans() const { return int(repository->scans.size()); }

    std::shared_ptr<ScanOnlyRepository> repository = std::make_shared<ScanOnlyRepository>();
    DiscoverBralixDevicesUseCase discover{*repository};
    BackgroundBralixDiscoveryServiceImpl service{discover};
    std::vector<QList<BralixEntity>> delivered;
    QStringList errors;
    LogCapture log;
};

TEST_F(BackgroundBralixDiscoveryTest, StartRunsAtOnceAndASecondStartIsIgnored) {
    await(startService(service));
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(scans(), 1);
    const auto started = log.find("Service started successfully");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->tag, kBackgroundTag);
    EXPECT_EQ(started->value("intervalMs"), QVariant(3600000));

    QStringList secondErrors;
    await(service.start(
        {10}, [](const QList<BralixEntity>&) { FAIL() << "second callbacks used"; },
        [&](const QString& e) { secondErrors << e; }));
    EXPECT_EQ(log.withMessage("Service already running, ignoring start request").size(), 1u);
    EXPECT_EQ(log.withMessage("Starting background Bralix discovery service").size(), 1u);
    EXPECT_EQ(scans(), 1);

    // The first start's callbacks and interval stay.
    repository->scans[0]->finish({cameraAt("127.0.0.2")});
    settle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0][0].ip(), "127.0.0.2");
    // Nothing to wait for: several ticks at 10 ms pass without a scan.
    test::waitUntil([&] { return scans() != 1; }, 50);
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(secondErrors.isEmpty());
}

TEST_F(BackgroundBralixDiscoveryTest, RunsNeverOverlapAndATickDuringARunIsLost) {
    await(startService(service, 300));
    ASSERT_EQ(scans(), 1);
    // Nothing to wait for: two ticks pass while the first run listens.
    test::waitUntil([&] { return scans() != 1; }, 650);
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(service.isRunInProgress());

    repository->scans[0]->finish({cameraAt("127.0.0.2"), cameraAt("127.0.0.3")});
    // The run's end, without letting the timer tick: on a loaded machine a wait of any length may
    // reach the next tick, which rightly starts the next run.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(service.isRunInProgress());
    EXPECT_EQ(scans(), 1);  // the lost ticks were not queued
    ASSERT_TRUE(test::waitUntil([&] { return scans() == 2; }, 20000));

    // An empty answer is handed over too, replacing the cameras found before.
    repository->scans[1]->finish({});
    settle();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].size(), 2);
    EXPECT_TRUE(delivered[1].isEmpty());
}

TEST_F(BackgroundBralixDiscoveryTest, AFailedRunReportsItsTextAndTheNextRunGoesOn) {
    await(startService(service, 200));
    repository->scans[0]->fail(discoveryFailure());
    settle();
    EXPECT_FALSE(service.isRunInProgress());
    EXPECT_EQ(errors, QStringList({"Discovery exception: Failed to discover Bralix devices"}));
    EXPECT_TRUE(delivered.empty());
    const auto logged = log.find("Discovery exception");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->level, LogLevel::error);
    EXPECT_EQ(logged->error, "Failed to discover Bralix devices");
    ASSERT_TRUE(test::waitUntil([&] { return scans() == 2; }, 20000));
}

TEST_F(BackgroundBralixDiscoveryTest, AFailingErrorCallbackStillEndsTheRun) {
    await(service.start(
        {3600000}, [](const QList<BralixEntity>&) {},
        [](const QString&) { throw std::runtime_error("listener broke"); }));
    repository->scans[0]->fail(discoveryFailure());
    settle();
    EXPECT_FALSE(service.isRunInProgress());
}

TEST_F(BackgroundBralixDiscoveryTest, AfterStopNothingRunsAndARunInFlightDeliversNothing) {
    await(startService(service, 10));
    await(service.stop());
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(log.find("Stopping background Bralix discovery service"));
    EXPECT_TRUE(log.find("Service stopped successfully"));

    // The run's scan is answered at once instead of waiting out its window; what it heard goes nowhere.
    EXPECT_EQ(repository->ends, 1);
    EXPECT_TRUE(repository->scans[0]->done);
    // Nothing to wait for: ticks at 10 ms pass without a delivery or a scan.
    test::waitUntil([&] { return !delivered.empty() || scans() != 1; }, 50);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(scans(), 1);

    // Stopping a stopped service does nothing.
    log.clear();
    await(service.stop());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(BackgroundBralixDiscoveryTest, ARunFromBeforeARestartDoesNotReachTheNewCallbacks) {
    await(startService(service));
    await(service.stop());
    await(startService(service));
    ASSERT_EQ(scans(), 2);
    // The stop answered the first run's scan; that run resumes only now, after the restart.
    EXPECT_TRUE(repository->scans[0]->done);
    settle();
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(service.isRunInProgress());  // the new run still owns the mark
    repository->scans[1]->finish({cameraAt("127.0.0.2")});
    settle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0][0].ip(), "127.0.0.2");
}

TEST_F(BackgroundBralixDiscoveryTest, DisposingTheProviderOrTheServiceEndsTheScanStillListening) {
    auto container = std::make_unique<ProviderContainer>();
    container->overrideWith<BralixRepository>(bralixRepositoryProvider, repository);
    BackgroundBralixDiscoveryService& fromProvider =
        container->read(backgroundBralixDiscoveryServiceProvider);
    await(startService(fromProvider));
    ASSERT_EQ(scans(), 1);
    container.reset();
    EXPECT_TRUE(log.find("Service stopped successfully"));
    EXPECT_TRUE(repository->scans[0]->done) << "left pending, its wait outlives everything";
    settle();
    EXPECT_TRUE(delivered.empty());

    // The service deleted without a stop does the same.
    auto own = std::make_unique<BackgroundBralixDiscoveryServiceImpl>(discover);
    await(startService(*own));
    ASSERT_EQ(scans(), 2);
    own.reset();
    EXPECT_TRUE(repository->scans[1]->done);
    settle();
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace zv::test

#include "bralix_background_discovery_test.moc"

namespace zv::test {
namespace {

// A camera is listed as soon as it answers, not when the scan's window ends; the finished run's
// list then replaces the last one whole, and a camera known before is not handed over again.
TEST_F(BackgroundBralixDiscoveryTest, CamerasAreListedAsTheyAnswerAndTheRunsListReplacesThemAtItsEnd) {
    await(startService(service, 20));
    ASSERT_TRUE(repository->heard);
    repository->heard(cameraAt("127.0.0.2"));
    ASSERT_EQ(delivered.size(), 1u) << "listed before the window ends";
    EXPECT_EQ(delivered[0].size(), 1);
    repository->heard(cameraAt("127.0.0.2"));
    EXPECT_EQ(delivered.size(), 1u);
    repository->scans[0]->finish({cameraAt("127.0.0.2"), cameraAt("127.0.0.3")});
    settle();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].size(), 2);

    // The next run: a camera heard again changes nothing, a new one joins those listed.
    ASSERT_TRUE(waitUntil([&] { return scans() == 2; }));
    repository->heard(cameraAt("127.0.0.3"));
    EXPECT_EQ(delivered.size(), 2u);
    repository->heard(cameraAt("127.0.0.4"));
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2].size(), 3);
    repository->scans[1]->finish({cameraAt("127.0.0.4")});
    settle();
    ASSERT_EQ(delivered.size(), 4u);
    ASSERT_EQ(delivered[3].size(), 1) << "the cameras that stopped answering go at the end of the run";
    EXPECT_EQ(delivered[3][0].ip(), "127.0.0.4");

    // After a stop the scan still listening lists nothing.
    await(service.stop());
    repository->heard(cameraAt("127.0.0.5"));
    EXPECT_EQ(delivered.size(), 4u);
}

}  // namespace
}  // namespace zv::test
