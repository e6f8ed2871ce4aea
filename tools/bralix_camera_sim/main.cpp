// bralix_camera_sim: simulated Bralix network cameras on loopback until SIGINT/SIGTERM.
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include "bralix_camera_sim.h"
#include "rtsp_video_server.h"
#include "sim_scenario.h"

namespace {

// Runs simulated cameras until a signal stops it. main turns the options into defaults, applies
// them with an optional scenario to the simulator, starts it, waits until video can be served and
// prints what is on offer; bad input ends the process through die with exit code 2. SIGINT and
// SIGTERM reach the event loop through this descriptor pair: onSignal writes a byte to end 1, and
// a notifier on end 0 quits the loop, after which main stops the simulator.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where async-signal-safe calls such as write are allowed but Qt calls are
// not; quitting is therefore left to the notifier's slot in main.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

void print(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    // Flushed per line so that a reader behind a pipe, where stdout is block-buffered, sees each
    // line at once.
    std::fflush(stdout);
}

[[noreturn]] void die(const QString& message) {
    std::fputs(qPrintable("bralix_camera_sim: " + message + '\n'), stderr);
    std::exit(2);
}

quint16 portOption(const QCommandLineParser& args, const QString& name) {
    bool ok = false;
    const uint value = args.value(name).toUInt(&ok);
    // die does not return, so the cast below sees 0 to 65535: "70000", "-1" and "abc" all end the
    // program here, while 0 passes as the request for a free port.
    if (!ok || value > 65535) die(QString("--%1 needs a port number (0 = a free port)").arg(name));
    return quint16(value);
}

// Keeps one request or probe on one output line: bytes outside 32 to 126 become hex escapes, so a
// newline shows as \x0a. The uchar cast stops a negative char such as 0xff from being widened to a
// longer number.
QString printable(const QByteArray& bytes) {
    QString out;
    for (char c : bytes)
        out += (c >= 32 && c < 127) ? QString(QChar(c)) : QString("\\x%1").arg(uchar(c), 2, 16, QChar('0'));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("bralix_camera_sim");

    QCommandLineParser args;
    args.setApplicationDescription(
        "Simulated Bralix network cameras: HTTP/JSON, server-sent inference events, RTSP video and UDP "
        "discovery replies, on loopback addresses only.");
    args.addHelpOption();
    args.addOption({"cameras", "Number of default cameras (when the scenario lists none).", "N", "1"});
    args.addOption(
        {"first-address", "Address of the first camera; the next ones count up.", "address", "127.0.0.2"});
    args.addOption({"http-port", "HTTP port of each camera (0 = a free port).", "port", "8080"});
    args.addOption({"rtsp-port", "RTSP port of each camera's video (0 = a free port).", "port", "8554"});
    args.addOption(
        {"udp-port", "Port of the discovery responder on 127.0.0.1 (0 = a free port).", "port", "9999"});
    args.addOption({"scenario", "Scenario JSON file (format: tools/bralix_camera_sim/README.md).", "file"});
    args.addOption({"verbose", "Print one line per request and per discovery probe."});
    args.process(app);

    bralixsim::ScenarioDefaults defaults;
    bool ok = false;
    defaults.cameras = args.value("cameras").toInt(&ok);
    if (!ok || defaults.cameras < 1) die("--cameras needs a number of at least 1");
    defaults.firstAddress = args.value("first-address");
    defaults.httpPort = portOption(args, "http-port");
    defaults.rtspPort = portOption(args, "rtsp-port");
    // With a scenario and no explicit --udp-port, the option's 9999 is not copied, and udpPort
    // keeps the value that ScenarioDefaults gives it.
    if (args.isSet("udp-port") || !args.isSet("scenario")) defaults.udpPort = portOption(args, "udp-port");

    // Stays empty without --scenario; applyScenario then gets no scenario text, just the defaults.
    QByteArray scenario;
    if (args.isSet("scenario")) {
        QFile file(args.value("scenario"));
        if (!file.open(QIODevice::ReadOnly))
            die(QString("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        scenario = file.readAll();
    }

    bralixsim::RtspVideoServer::prepare();  // ready before the first stream starts
    bralixsim::BralixCameraSim sim;
    QString error;
    if (!bralixsim::applyScenario(sim, scenario, defaults, &error)) die(error);
    if (!sim.start(&error)) die(error);
    // The cameras are announced once their video can be served, as a camera that answers is booted:
    // until GStreamer is set up (seconds on a machine's first run, longer on a busy one) a started
    // stream's port would refuse.
    while (!bralixsim::RtspVideoServer::isPrepared()) QThread::msleep(20);

    print(QString("Bralix camera simulation: %1 camera(s), loopback only").arg(sim.cameras().size()));
    int n = 0;
    for (bralixsim::SimCamera* camera : sim.cameras()) {
        const QString video = camera->rtspPort() ? camera->rtspUrl() : QString("a free RTSP port");
        // The texts go into one multi-argument arg call, which fills its places in a single pass;
        // a device name containing "%4" is printed as it is.
        print(QString("  camera %1  \"%2\"  %3  mac %4  video %5 while streaming")
                  .arg(++n)
                  .arg(camera->state().deviceName, camera->baseUrl(), camera->state().mac, video));
    }
    print(QString("  discovery  udp %1:%2  (answers the payload %3)")
              .arg(sim.udpAddress())
              .arg(sim.udpPort())
              .arg(bralixsim::BralixCameraSim::kProbe));
    print("Stop with Ctrl+C.");

    if (args.isSet("verbose")) {
        QObject::connect(&sim, &bralixsim::BralixCameraSim::requestHandled,
                         [](bralixsim::SimCamera* camera, const bralixsim::RequestRecord& r) {
                             QString outcome = r.status ? QString::number(r.status) : QString("no answer");
                             if (!r.fault.isEmpty()) outcome += " (fault: " + r.fault + ")";
                             // The path shares one arg call with the outcome for a reason: with
                             // chained calls, the "%2" in a path such as /a%2Fb would be taken as
                             // a place marker and receive the outcome.
                             print(QString("%1:%2 %3 %4 -> %5")
                                       .arg(camera->address())
                                       .arg(camera->httpPort())
                                       .arg(QString::fromLatin1(r.method), printable(r.rawPath), outcome));
                         });
        QObject::connect(
            &sim, &bralixsim::BralixCameraSim::udpProbeHandled, [](const bralixsim::UdpProbe& p) {
                print(
                    QString("udp %1:%2 \"%3\" -> %4")
                        .arg(p.sender)
                        .arg(p.senderPort)
                        .arg(printable(p.payload.left(64)),
                             p.answered ? QString("%1 datagram(s)").arg(p.sent.size()) : QString("ignored")));
            });
    }

    // The pair and its notifier must exist before the handlers are installed, or onSignal would
    // write to descriptor -1. A signal that comes between std::signal and exec is not lost: its
    // byte waits in the socket until the loop runs.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) die("cannot set up signal handling");
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // The byte has to be taken out, because the notifier fires again for as long as the
        // descriptor stays readable.
        [[maybe_unused]] const auto r = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const int rc = app.exec();
    sim.stop();
    print("Stopped.");
    return rc;
}
