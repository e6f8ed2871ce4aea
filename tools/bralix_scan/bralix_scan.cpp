// bralix_scan: one discovery scan with the discovery settings (ZV_BRALIX_DISCOVERY_TARGETS,
// ZV_BRALIX_DISCOVERY_PORT), then each camera's system and stream status through the repository,
// one line per camera. With --start or --stop, selects that camera and starts or stops its stream
// through the session use cases instead.
// Usage: bralix_scan [--window-ms 5000] [--start <ip> | --stop <ip>] [--port <http port>] [--model <id>]
#include <algorithm>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"

namespace {

using namespace zv;

// Finds cameras by a discovery scan and lists their state, or starts or stops one camera's stream.
// main checks the options and picks the job: listCameras scans and asks each camera for its system
// and stream status, while runSession selects one camera, scanning first if no port was given, and
// then runs the start or stop use case. Either job is a task whose int becomes the exit code
// through runAndQuit, which also ends the event loop. Bad options end with 2 before any scan.
QString optionalText(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("?"); }

// Values the camera did not report show as "?", so a running stream without a known height reads
// "running 1920x?@30". Codec and URL are left out when absent.
QString streamText(const BralixStreamStatus& s) {
    if (!s.running) return QStringLiteral("stopped");
    QString text = QStringLiteral("running ") + optionalText(s.width) + QLatin1Char('x') +
                   optionalText(s.height) + QLatin1Char('@') + optionalText(s.framerate);
    if (s.codec) text += QLatin1Char(' ') + *s.codec;
    if (s.rtspUrl) text += QLatin1Char(' ') + *s.rtspUrl;
    return text;
}

// Turns a failure into the text for this column instead of passing it on, so one camera that does
// not answer leaves the rest of the list intact. The references must stay valid until the task
// ends; listCameras awaits it while its list is alive.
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

// Handles errors the same way as systemLine, but apart from it, so a camera can show a good system
// status beside a failed stream status.
QCoro::Task<QString> streamLine(BralixRepository& repository, const BralixEntity& camera) {
    try {
        auto call = repository.getStreamStatus(camera.ip(), camera.port());
        const BralixStreamStatus status = co_await std::move(call);
        co_return streamText(status);
    } catch (const std::exception& e) {
        co_return errorText(e);
    }
}

// A configured list is taken as it is, even when it is empty; the broadcast addresses of the
// host's interfaces are worked out when none is configured.
QStringList probeTargets(const BralixDiscoverySettings& settings) {
    return settings.targets ? *settings.targets : bralixBroadcastTargets(hostInterfaceAddresses());
}

// One scan; nullopt (after printing why) when it failed.
QCoro::Task<std::optional<QList<BralixEntity>>> scan(BralixRepository& repository,
                                                     const BralixDiscoverySettings& settings,
                                                     QTextStream& out) {
    // Used for the message below; discoverDevices takes no arguments, so changing this list does
    // not change where the probes go.
    const QStringList targets = probeTargets(settings);
    out << "Probing "
        << (targets.isEmpty() ? QStringLiteral("no target") : targets.join(QStringLiteral(", ")))
        << " on UDP port " << settings.port << "\n";
    // Flushed before the wait, so the line is visible while replies are being collected.
    out.flush();
    QElapsedTimer clock;
    clock.start();
    try {
        auto call = repository.discoverDevices();
        const QList<BralixEntity> cameras = co_await std::move(call);
        out << cameras.size() << (cameras.size() == 1 ? " camera" : " cameras") << " after "
            << clock.elapsed() << " ms\n";
        // A scan without replies returns an empty list, which is a success and differs from the
        // nullopt of a failed scan.
        co_return cameras;
    } catch (const std::exception& e) {
        out << errorText(e) << "\n";
        co_return std::nullopt;
    }
}

QCoro::Task<int> listCameras(BralixRepository& repository, const BralixDiscoverySettings& settings,
                             QTextStream& out) {
    auto found = scan(repository, settings, out);
    const std::optional<QList<BralixEntity>> cameras = co_await std::move(found);
    // A failed scan gives exit code 1. An empty list passes, prints no camera lines and ends with
    // 0.
    if (!cameras) co_return 1;
    for (const BralixEntity& camera : *cameras) {
        // The two queries run one after the other for each camera, so the time taken grows with
        // the number of cameras and their delays.
        auto system = systemLine(repository, camera);
        const QString systemText = co_await std::move(system);
        auto stream = streamLine(repository, camera);
        const QString streamStatus = co_await std::move(stream);
        // Written after both answers are in, so each camera's line comes out in one piece.
        out << camera.ip() << ':' << camera.port() << "  " << camera.displayName() << "  mac " << camera.mac()
            << "  system: " << systemText << "  stream: " << streamStatus << "\n";
    }
    co_return 0;
}

// What --start or --stop asked for; start set to false means stop. modelId is filled just for a
// start, as main rejects --model with --stop.
struct SessionRequest {
    bool start = true;
    QString ip;
    std::optional<int> port;  // none: taken from the camera's discovery reply
    std::optional<QString> modelId;
};

void printStatus(QTextStream& out, const BralixStreamStatus& status) {
    out << "stream: " << streamText(status) << "\n";
    out << "RTSP: " << status.rtspUrl.value_or(QStringLiteral("none")) << "\n";
}

// request is a copy held in the coroutine frame, while container and out are references that must
// outlive the task; main keeps both until the loop has ended.
QCoro::Task<int> runSession(ProviderContainer& container, const BralixDiscoverySettings& settings,
                            SessionRequest request, QTextStream& out) {
    BralixRepository& repository = container.read(bralixRepositoryProvider);
    // The 0 is a placeholder: when no port was given, the scan below either replaces it or ends
    // the function.
    int port = request.port.value_or(0);
    if (!request.port) {
        auto found = scan(repository, settings, out);
        const std::optional<QList<BralixEntity>> cameras = co_await std::move(found);
        if (!cameras) co_return 1;
        // Addresses are compared as text, so the given one must be written just as the camera
        // entry has it.
        const auto it = std::find_if(cameras->begin(), cameras->end(),
                                     [&](const BralixEntity& c) { return c.ip() == request.ip; });
        if (it == cameras->end()) {
            out << "No Bralix camera answered from " << request.ip << "\n";
            co_return 1;
        }
        // Copied out here because the iterator and the list go away at the end of this block.
        port = it->port();
    }
    try {
        // Selecting comes first because the steps below need its config: the initial format and
        // codec for the start, and the running flag for start and stop alike.
        auto select = container.read(selectBralixDeviceUseCaseProvider)(request.ip, port);
        const BralixDeviceConfig config = co_await std::move(select);
        const std::optional<BralixStreamFormat> format = config.getInitialStreamFormat();
        const std::optional<BralixCodec> codec = config.getInitialCodec();
        out << "Selected \"" << config.systemStatus.deviceName << "\" at " << request.ip << ':' << port
            << ", format "
            << (format ? format->format + QLatin1Char(' ') + format->resolutionString() +
                             QStringLiteral(" @") + QString::number(format->framerate)
                       : QStringLiteral("none"))
            << ", codec " << (codec ? codec->name : QStringLiteral("none")) << ", stream "
            << streamText(config.streamStatus) << "\n";
        out.flush();

        // Started after the selection, so the printed time covers the start or stop alone.
        QElapsedTimer clock;
        clock.start();
        // The camera's own answer stands in for an application record of whether it streams.
        const bool streaming = config.streamStatus.running;
        if (request.start) {
            // The model goes in as a flag and an optional value, both taken from modelId, so the
            // two cannot disagree.
            auto start = container.read(startStreamingSessionUseCaseProvider)(
                codec, streaming, request.ip, port, format, request.modelId.has_value(), request.modelId);
            const BralixStreamStatus status = co_await std::move(start);
            out << "Started after " << clock.elapsed() << " ms\n";
            printStatus(out, status);
        } else {
            auto stop = container.read(stopStreamingSessionUseCaseProvider)(streaming, request.ip, port);
            const BralixStreamStatus status = co_await std::move(stop);
            out << "Stopped after " << clock.elapsed() << " ms\n";
            printStatus(out, status);
        }
    } catch (const std::exception& e) {
        // Reached when the selection, the start or the stop throws; lines printed before that,
        // such as the selected camera, stay in the output.
        out << errorText(e) << "\n";
        co_return 1;
    }
    co_return 0;
}

// The work has already started when it arrives here; this adds the ending. code is stored before
// quit, because main returns it once the loop is over.
QCoro::Task<> runAndQuit(QCoro::Task<int> work, QTextStream& out, int& code) {
    code = co_await std::move(work);
    out.flush();
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds Bralix cameras by UDP discovery and prints each one's system and stream status; or starts\n"
        "or stops one camera's RTSP stream.\n"
        "Probe targets and port: ZV_BRALIX_DISCOVERY_TARGETS (comma-separated), ZV_BRALIX_DISCOVERY_PORT."));
    parser.addHelpOption();
    const QCommandLineOption window(QStringLiteral("window-ms"),
                                    QStringLiteral("How long replies are collected."), QStringLiteral("ms"),
                                    QString::number(BralixRepositoryImpl::kDiscoveryWindowMs));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Select the camera at this address and start its stream."),
                                   QStringLiteral("ip"));
    const QCommandLineOption stop(QStringLiteral("stop"),
                                  QStringLiteral("Select the camera at this address and stop its stream."),
                                  QStringLiteral("ip"));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("The camera's HTTP port (default: from its discovery reply)."),
        QStringLiteral("port"));
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("With --start: load this AI model after the start."),
                                   QStringLiteral("id"));
    parser.addOptions({window, start, stop, port, model});
    parser.process(app);
    bool ok = false;
    const int windowMs = parser.value(window).toInt(&ok);
    // Rejects text such as "5s", for which ok is false, as well as 0 and negative numbers.
    if (!ok || windowMs <= 0) {
        QTextStream(stderr) << "--window-ms needs a positive number\n";
        return 2;
    }
    if (parser.isSet(start) && parser.isSet(stop)) {
        QTextStream(stderr) << "--start and --stop exclude each other\n";
        return 2;
    }
    // Empty means list mode. --port and --model are looked at inside the block below, so they play
    // no part in a plain listing.
    std::optional<SessionRequest> session;
    if (parser.isSet(start) || parser.isSet(stop)) {
        session.emplace();
        session->start = parser.isSet(start);
        session->ip = parser.value(session->start ? start : stop);
        if (parser.isSet(port)) {
            const int p = parser.value(port).toInt(&ok);
            // Unlike a free-port option, 0 is refused here: this is the port of a camera to
            // connect to, so the range is 1 to 65535.
            if (!ok || p <= 0 || p > 65535) {
                QTextStream(stderr) << "--port needs a port number\n";
                return 2;
            }
            session->port = p;
        }
        if (parser.isSet(model)) {
            if (!session->start) {
                QTextStream(stderr) << "--model goes with --start\n";
                return 2;
            }
            session->modelId = parser.value(model);
        }
    }

    ProviderContainer container;
    const BralixDiscoverySettings settings = container.read(bralixDiscoverySettingsProvider);
    // Replaces the factory so that the repository is built with the window from --window-ms. It is
    // set before the first read of the repository, which happens in the timer callback below.
    container.overrideFactory<BralixRepositoryImpl>(
        bralixRepositoryImplProvider, [windowMs](ProviderContainer& c) {
            return std::make_shared<BralixRepositoryImpl>(c.read(bralixDataSourceProvider), windowMs);
        });

    QTextStream out(stdout);
    int code = 0;
    // Keeps the task until main returns; as the last local declared, it is destroyed before the
    // stream, the code and the container that the coroutine refers to.
    std::optional<QCoro::Task<>> running;
    // Work starts from a zero timer so that quit is called while exec is running, even if the task
    // finishes without suspending.
    QTimer::singleShot(0, &app, [&] {
        auto work = session ? runSession(container, settings, *session, out)
                            : listCameras(container.read(bralixRepositoryProvider), settings, out);
        running.emplace(runAndQuit(std::move(work), out, code));
    });
    app.exec();
    return code;
}
