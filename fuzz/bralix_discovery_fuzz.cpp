// One UDP reply to the Bralix discovery probe, as the scan handles each datagram: any bytes from
// a host on the network (here 127.0.0.7). Unreadable replies are logged and skipped; a camera found
// must be the sender itself, with a port that can be dialled, and is listed once.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>

#include "features/bralix/data/datasources/bralix_discovery_scan.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);  // the scan's sockets and timer are Qt objects
    zvfuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QHostAddress sender(QStringLiteral("127.0.0.7"));
    zv::BralixDiscoveryScan scan(9999, 1000);
    scan.handleDatagram(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), sender);
    const std::vector<zv::BralixModel> found = scan.takeFound();
    if (found.size() > 1) __builtin_trap();
    for (const zv::BralixModel& camera : found) {
        if (!QHostAddress(camera.ip()).isEqual(sender) || camera.port() < 1 || camera.port() > 65535)
            __builtin_trap();
    }
    return 0;
}
