// bralix_scan: one discovery scan with the discovery settings (ZV_BRALIX_DISCOVERY_TARGETS,
// ZV_BRALIX_DISCOVERY_PORT), then each camera's system and stream status through the repository,
// one line per camera.
// Usage: bralix_scan [--window-ms 5000]
#include <qcoro/qcorotask.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <optional>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/di/bralix_repository_providers.h"

namespace {

using namespace zv;

QString optionalText(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("?"); }

QString streamText(const BralixStreamStatus& s) {
    if (!s.running) return QStringLiteral("stopped");
    QString text = QStringLiteral("running ") + optionalText(s.width) + QLatin1Char('x') +
                   optionalText(s.height) + QLatin1Char('@') + optionalText(s.framerate);
    if (s.codec) text += QLatin1Char(' ') + *s.codec;
    if (s.rtspUrl) text += QLatin1Char(' ') + *s.rtspUrl;
    return text;
}

QCoro::Task<QString> systemLine(BralixRepository& repository, const BralixEntity& camera) {
    try {
        auto call = repository.getSystemStatus(camera.ip(), camera.port());
        const BralixSystemStatus status = co_await std::move(call);
        co_return (status.initialized ? QStringLiteral("initialized") : QStringLiteral("not initialized")) +
            QStringLiteral(", \"") + status.deviceName + QLatin1Char('"');
    } catch (const std::exception& e) {
        co_return errorText(e);
    }
}

QCoro::Task<QString> streamLine(BralixRepository& repository, const BralixEntity& camera) {
    try {
        auto call = repository.getStreamStatus(camera.ip(), camera.port());
        const BralixStreamStatus status = co_await std::move(call);
        co_return streamText(status);
    } catch (const std::exception& e) {
        co_return errorText(e);
    }
}

QCoro::Task<int> run(BralixRepository& repository, const BralixDiscoverySettings& settings,
                     QTextStream& out) {
    const QStringList targets =
        settings.targets ? *settings.targets : bralixBroadcastTargets(hostInterfaceAddresses());
    out << "Probing "
        << (targets.isEmpty() ? QStringLiteral("no target") : targets.join(QStringLiteral(", ")))
        << " on UDP port " << settings.port << "\n";
    out.flush();
    QElapsedTimer clock;
    clock.start();
    QList<BralixEntity> cameras;
    try {
        auto scan = repository.discoverDevices();
        cameras = co_await std::move(scan);
    } catch (const std::exception& e) {
        out << errorText(e) << "\n";
        co_return 1;
    }
    out << cameras.size() << (cameras.size() == 1 ? " camera" : " cameras") << " after " << clock.elapsed()
        << " ms\n";
    for (const BralixEntity& camera : cameras) {
        auto system = systemLine(repository, camera);
        const QString systemText = co_await std::move(system);
        auto stream = streamLine(repository, camera);
        const QString streamStatus = co_await std::move(stream);
        out << camera.ip() << ':' << camera.port() << "  " << camera.displayName() << "  mac " << camera.mac()
            << "  system: " << systemText << "  stream: " << streamStatus << "\n";
    }
    co_return 0;
}

QCoro::Task<> runAndQuit(BralixRepository& repository, BralixDiscoverySettings settings, QTextStream& out,
                         int& code) {
    auto t = run(repository, settings, out);
    code = co_await std::move(t);
    out.flush();
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds Bralix cameras by UDP discovery and prints each one's system and stream status.\n"
        "Probe targets and port: ZV_BRALIX_DISCOVERY_TARGETS (comma-separated), ZV_BRALIX_DISCOVERY_PORT."));
    parser.addHelpOption();
    const QCommandLineOption window(QStringLiteral("window-ms"),
                                    QStringLiteral("How long replies are collected."), QStringLiteral("ms"),
                                    QString::number(BralixRepositoryImpl::kDiscoveryWindowMs));
    parser.addOption(window);
    parser.process(app);
    bool ok = false;
    const int windowMs = parser.value(window).toInt(&ok);
    if (!ok || windowMs <= 0) {
        QTextStream(stderr) << "--window-ms needs a positive number\n";
        return 2;
    }

    ProviderContainer container;
    const BralixDiscoverySettings settings = container.read(bralixDiscoverySettingsProvider);
    container.overrideFactory<BralixRepositoryImpl>(
        bralixRepositoryImplProvider, [windowMs](ProviderContainer& c) {
            return std::make_shared<BralixRepositoryImpl>(c.readShared(bralixDataSourceProvider), windowMs);
        });
    BralixRepository& repository = container.read(bralixRepositoryProvider);

    QTextStream out(stdout);
    int code = 0;
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &app, [&] { running.emplace(runAndQuit(repository, settings, out, code)); });
    app.exec();
    return code;
}
