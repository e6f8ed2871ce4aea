// firmware_catalogue_peer: the simulated firmware catalogue service, driver registry and version
// document on loopback until SIGINT/SIGTERM.
// The first line printed is the base address.
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include "firmware_catalogue_peer.h"
#include "version_document.h"

namespace {

// Socket pair that carries a signal from its handler into the event loop: onSignal writes to [1],
// the notifier in main reads from [0].
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed, so it does only an async-signal-safe
// write; the quit happens later, in the notifier's slot.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// Flushes each time because stdout is block-buffered when piped: a script waiting for the base
// address would otherwise see nothing.
void print(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

// Exits without unwinding, so main's locals are not destroyed; readFile relies on it not
// returning.
[[noreturn]] void die(const QString& message) {
    std::fputs(qPrintable("firmware_catalogue_peer: " + message + '\n'), stderr);
    std::exit(2);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) die(QString("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("firmware_catalogue_peer");

    QCommandLineParser args;
    args.setApplicationDescription(
        "Simulated firmware catalogue service, driver registry and version document (plain HTTP on loopback "
        "only). Prints its "
        "base address first.");
    args.addHelpOption();
    args.addOption({"address", "Loopback address to listen on.", "address", "127.0.0.1"});
    args.addOption({"port", "Port (0 = a free port).", "N", "0"});
    args.addOption({"fixture", "Catalogue JSON replacing the built-in one (format: README.md).", "file"});
    args.addOption({"driver-fixture",
                    "Driver registry catalogs replacing the built-in ones (format: README.md).", "file"});
    args.addOption({"version-document",
                    "Served verbatim as the application version document (default: README.md).", "file"});
    args.addOption({"faults", "Fault knobs, a JSON list (format: README.md).", "file"});
    args.addOption({"log", "Append one JSON line per request to this file.", "file"});
    args.addOption({"verbose", "Print one line per request."});
    args.process(app);

    bool ok = false;
    const uint port = args.value("port").toUInt(&ok);
    // The range is checked before the cast to quint16 below, which would wrap: 65536 would become
    // 0 and take a free port. Text, a negative number or an empty value leaves ok false.
    if (!ok || port > 65535) die("--port needs a port number (0 = a free port)");

    fwpeer::FirmwareCataloguePeer peer;
    QString error;
    if (args.isSet("fixture") && !peer.loadFixture(readFile(args.value("fixture")), &error)) die(error);
    if (args.isSet("driver-fixture") &&
        !peer.driverRegistry().loadFixture(readFile(args.value("driver-fixture")), &error))
        die(error);
    peer.addRoute(fwpeer::versionDocumentRoute(args.isSet("version-document")
                                                   ? readFile(args.value("version-document"))
                                                   : fwpeer::builtInVersionDocument()));
    if (args.isSet("faults")) {
        const auto faults = fwpeer::parseFaults(readFile(args.value("faults")), &error);
        // parseFaults returns an empty list on error, so the error text, not the list, tells a bad
        // document.
        if (!error.isEmpty()) die("faults: " + error);
        peer.setFaults(faults);
    }
    if (args.isSet("log") && !peer.setLogFile(args.value("log"), &error)) die(error);
    // Listens only after fixtures, routes, faults and log are in place, so the first request
    // already meets them.
    if (!peer.start(args.value("address"), quint16(port), &error)) die(error);

    // Must follow start(): with port 0 the real port is known only once the socket is bound.
    print(peer.baseUrl());
    if (args.isSet("verbose")) {
        QObject::connect(&peer, &fwpeer::FirmwareCataloguePeer::requestHandled,
                         [](const fwpeer::RequestRecord& r) {
                             print(QString("%1 %2 -> %3%4")
                                       .arg(QString::fromLatin1(r.method), QString::fromLatin1(r.rawTarget))
                                       .arg(r.status ? QString::number(r.status) : QString("no answer"),
                                            r.fault.isEmpty() ? QString() : " (fault: " + r.fault + ")"));
                         });
    }

    // Must come before std::signal: a handler run earlier would write to descriptor -1 and the
    // signal would be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) die("cannot set up signal handling");
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const auto r = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // A signal caught just before this call leaves its byte in the socket, so the notifier still
    // fires once the loop runs.
    const int rc = app.exec();
    peer.stop();
    return rc;
}
